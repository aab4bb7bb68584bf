// A card the user may not read, opened read-only by udisks2 over the system bus: the
// command line run as an unprivileged user on a root-only block node, against a private
// bus with a stand-in udisks2 (tests/fake_udisks2.py) that hands over the device, or
// refuses as polkit does, or hands over the wrong thing. Needs root (to make the node and
// to become another user) and a loop device for the cases that read through the
// descriptor; the others need only the node.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "salvage/recovery_texts.h"
#include "tests/test_support.h"
#include "tools/recording_writer.h"

extern char** environ;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

std::string Text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// A program run as a process of its own, killed if still running when this goes. Its
// standard output is piped here, line by line, unless it goes to `outputFile`.
class Child {
 public:
  Child(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
        const std::string& outputFile = {}, const std::string& errorFile = {}) {
    std::vector<std::string> environment(extraEnvironment);
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      const int stdoutFd = outputFile.empty() ? out[1] : ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(stdoutFd, STDOUT_FILENO);
      if (!errorFile.empty()) ::dup2(::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    m_out = out[0];
  }
  ~Child() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0) ::close(m_out);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The next line the program prints; false when it ends first, or after a minute of
  // silence (a hung helper, not a timing).
  bool readLine(std::string& line) {
    for (;;) {
      const std::size_t end = m_pending.find('\n');
      if (end != std::string::npos) {
        line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        return true;
      }
      pollfd p{m_out, POLLIN, 0};
      if (::poll(&p, 1, 60'000) <= 0) return false;
      char buffer[512];
      const ssize_t n = ::read(m_out, buffer, sizeof buffer);
      if (n <= 0) return false;
      m_pending.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // Reads lines until `wanted`; false when the program ends or falls silent first.
  bool readUntil(const std::string& wanted, std::vector<std::string>& seen) {
    for (std::string line; readLine(line);) {
      seen.push_back(line);
      if (line == wanted) return true;
    }
    return false;
  }
  void signal(int number) const { ::kill(m_pid, number); }
  // Waits for the end; the exit status, or -1 when it did not exit by itself.
  int exitStatus() {
    int status = 0;
    const pid_t pid = m_pid;
    m_pid = -1;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

 private:
  pid_t m_pid = -1;
  int m_out = -1;
  std::string m_pending;
};

// A card image attached to a loop device, detached when this goes.
class LoopDevice {
 public:
  LoopDevice(const std::string& image, bool readOnly, const TempDir& dir) {
    const std::string listed = dir.file("loop.txt");
    const std::string command = std::string("losetup --find --show ") + (readOnly ? "--read-only " : "") + "'" +
                                image + "' >'" + listed + "' 2>&1";
    const int status = std::system(command.c_str());
    std::string text = Text(listed);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    struct stat st {};
    if (status != 0 || ::stat(text.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) {
      m_why = "no loop device to attach the card image to: " + text;
      return;
    }
    m_path = text;
    m_number = st.st_rdev;
  }
  ~LoopDevice() {
    if (!m_path.empty()) {
      EXPECT_EQ(std::system(("losetup --detach '" + m_path + "'").c_str()), 0);
    }
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  const std::string& unavailable() const { return m_why; }
  dev_t number() const { return m_number; }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
  std::string m_why;
  dev_t m_number = 0;
};

enum class Bus { None, Empty, WithUdisks };
enum class Loop { None, ReadOnly, ReadWrite };

struct UdisksCase {
  const char* description;
  Bus bus;
  const char* mode;  // the stand-in's mode (tests/fake_udisks2.py)
  Loop loop;
  int status;
  std::vector<const char*> standardError;  // pieces it holds
};

void PrintTo(const UdisksCase& c, std::ostream* out) { *out << c.description; }

class UdisksFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: to make a root-only device node and to run as another user";
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
      GTEST_SKIP() << "needs dbus-daemon and setpriv";
    }
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0755), 0);
    RecordingSpec spec;
    spec.frames = 12;
    spec.writeIndex = false;
    ASSERT_TRUE(WriteRecording(m_dir.file("card.img"), spec));
    // Run from a copy any user may reach, wherever the build tree is.
    std::filesystem::copy_file(VANTREL_RECOVER, m_program);
    ASSERT_EQ(::chmod(m_program.c_str(), 0755), 0);
    std::filesystem::create_directory(m_output);
    ASSERT_EQ(::chown(m_output.c_str(), kNobody, kNoGroup), 0);
  }

  // The root-only block node the user is refused: a node of the loop device's number,
  // or of any where the case reads nothing through it. Where device nodes may not be made
  // (a container may forbid them), the loop device's own node stands for it.
  void MakeNode(const LoopDevice* loop) {
    if (::mknod(m_node.c_str(), S_IFBLK | 0600, loop != nullptr ? loop->number() : makedev(7, 200)) == 0) return;
    const std::string why = std::string("mknod: ") + std::strerror(errno);
    if (loop == nullptr) {
      m_spareLoop = std::make_unique<LoopDevice>(m_dir.file("card.img"), true, m_dir);
      if (!m_spareLoop->unavailable().empty()) GTEST_SKIP() << why << "; " << m_spareLoop->unavailable();
      loop = m_spareLoop.get();
    }
    struct stat st {};
    if (::stat(loop->path().c_str(), &st) != 0 || (st.st_mode & 0007) != 0) {
      GTEST_SKIP() << why << ", and the loop device's node is not one only root may read";
    }
    m_node = loop->path();
  }

  // Starts a private bus in the test's folder; its address.
  std::string StartBus() {
    const std::string config = m_dir.file("bus.conf");
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <listen>unix:path="
                          << m_dir.file("system_bus_socket")
                          << "</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow user=\"*\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "    <allow send_destination=\"*\"/>\n"
                             "    <allow receive_sender=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n";
    m_bus = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork", "--print-address"},
        std::vector<std::string>{}, std::string{}, m_dir.file("bus.log"));
    std::string address;
    EXPECT_TRUE(m_bus->readLine(address)) << "dbus-daemon did not start";
    return address;
  }

  void StartUdisks(const std::string& address, const std::string& mode) {
    m_udisks = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/python3", VANTREL_FAKE_UDISKS, address, mode, m_node, m_dir.file("card.img")},
        std::vector<std::string>{});
    std::vector<std::string> seen;
    ASSERT_TRUE(m_udisks->readUntil("ready", seen)) << "the stand-in udisks2 did not start";
  }

  // vantrel-recover on the node as the user nobody, with `address` as the system bus.
  std::unique_ptr<Child> RecoverAsNobody(const std::string& address) {
    return std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody),
                                 "--regid=" + std::to_string(kNoGroup), "--clear-groups", "--", m_program, m_node,
                                 m_output},
        std::vector<std::string>{"DBUS_SYSTEM_BUS_ADDRESS=" + address}, m_dir.file("stdout"), m_dir.file("stderr"));
  }

  // Every line the stand-in printed after "ready".
  std::vector<std::string> UdisksCalls() {
    m_udisks->signal(SIGTERM);
    std::vector<std::string> calls;
    for (std::string line; m_udisks->readLine(line);) calls.push_back(line);
    return calls;
  }

  std::vector<std::string> OutputNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_output)) {
      names.push_back(std::filesystem::relative(entry.path(), m_output).string());
    }
    return names;
  }

  TempDir m_dir;
  const std::string m_program = m_dir.file("vantrel-recover");
  std::string m_node = m_dir.file("card");
  const std::string m_output = m_dir.file("out");
  std::unique_ptr<LoopDevice> m_spareLoop;
  std::unique_ptr<Child> m_bus;
  std::unique_ptr<Child> m_udisks;
};

class UdisksOpenTest : public UdisksFixture, public ::testing::WithParamInterface<UdisksCase> {};

TEST_P(UdisksOpenTest, RecoversThroughUdisksOrSaysWhyNot) {
  const UdisksCase& c = GetParam();
  std::unique_ptr<LoopDevice> loop;
  if (c.loop != Loop::None) {
    loop = std::make_unique<LoopDevice>(m_dir.file("card.img"), c.loop == Loop::ReadOnly, m_dir);
    if (!loop->unavailable().empty()) GTEST_SKIP() << loop->unavailable();
  }
  MakeNode(loop.get());
  if (IsSkipped()) return;
  const std::string address = c.bus == Bus::None ? "unix:path=" + m_dir.file("no_bus_here") : StartBus();
  if (c.bus == Bus::WithUdisks) StartUdisks(address, c.mode);

  const int status = RecoverAsNobody(address)->exitStatus();
  const std::string standardError = Text(m_dir.file("stderr"));
  EXPECT_EQ(status, c.status) << c.description << "\n" << standardError;
  for (const char* piece : c.standardError) {
    EXPECT_NE(standardError.find(piece), std::string::npos) << c.description << ": lacks «" << piece << "»\n"
                                                            << standardError;
  }
  if (c.status == 0) {
    EXPECT_TRUE(ReadFileBytes(m_dir.file("out/RECOVERED_01/RECOVERED_01.DAT")) == ReadFileBytes(m_dir.file("card.img")))
        << "the frames read through udisks2's descriptor are not the card's";
  } else {
    EXPECT_TRUE(OutputNames().empty()) << c.description;
  }
  if (c.bus == Bus::WithUdisks && std::strcmp(c.mode, "unknown") != 0) {
    const std::vector<std::string> calls = UdisksCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "OpenDevice r interactive=True"), calls.end())
        << c.description << ": udisks2 was not asked for the device read-only, with a prompt allowed";
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "WRONG MODE"), calls.end()) << c.description;
  }
}

const RecoveryTextTable& T = RecoveryTexts();

INSTANTIATE_TEST_SUITE_P(
    Cases, UdisksOpenTest,
    ::testing::Values(
        UdisksCase{"udisks2 hands over the device read-only: every frame comes back through its descriptor",
                   Bus::WithUdisks, "opens", Loop::ReadOnly, 0, {"12 frames found"}},
        UdisksCase{"a udisks2 without ResolveDevice: the device found among its objects by its number",
                   Bus::WithUdisks, "old", Loop::ReadOnly, 0, {"12 frames found"}},
        UdisksCase{"its authority refuses, as polkit does: the refusal, the reason and udisks2's own words",
                   Bus::WithUdisks,
                   "refuses",
                   Loop::None,
                   2,
                   {T.sourceNotPermitted.shown(), T.udisksLead.shown(), T.udisksNotAuthorised.shown(),
                    "org.freedesktop.UDisks2.Error.NotAuthorized: Not authorized to perform operation"}},
        UdisksCase{"udisks2 fails to open it: the refusal with udisks2's own error", Bus::WithUdisks, "fails",
                   Loop::None, 2,
                   {T.sourceNotPermitted.shown(), T.udisksLead.shown(), T.udisksSaid.shown(),
                    "org.freedesktop.UDisks2.Error.Failed: Error opening device: No medium found"}},
        UdisksCase{"no system bus: the refusal as before, with that reason", Bus::None, "", Loop::None, 2,
                   {T.sourceNotPermitted.shown(), T.udisksNoBus.shown()}},
        UdisksCase{"a bus without udisks2", Bus::Empty, "", Loop::None, 2,
                   {T.sourceNotPermitted.shown(), T.udisksNoService.shown()}},
        UdisksCase{"udisks2 knows no device of that number", Bus::WithUdisks, "unknown", Loop::None, 2,
                   {T.sourceNotPermitted.shown(), T.udisksUnknownDevice.shown()}},
        UdisksCase{"udisks2 hands over another file: not used", Bus::WithUdisks, "hands-other", Loop::None, 2,
                   {T.sourceNotPermitted.shown(), T.udisksWrongDevice.shown()}},
        UdisksCase{"udisks2 hands over the device open for writing: not used", Bus::WithUdisks, "hands-rw",
                   Loop::ReadWrite, 2, {T.sourceNotPermitted.shown(), T.udisksWrongDevice.shown()}}));

TEST_F(UdisksFixture, AnInterruptWhileThePromptWaitsEndsWithNothingWritten) {
  MakeNode(nullptr);
  if (IsSkipped()) return;
  const std::string address = StartBus();
  StartUdisks(address, "holds");
  const std::unique_ptr<Child> recover = RecoverAsNobody(address);
  std::vector<std::string> seen;
  ASSERT_TRUE(m_udisks->readUntil("OpenDevice r interactive=True", seen)) << "udisks2 was not asked";
  recover->signal(SIGINT);
  EXPECT_EQ(recover->exitStatus(), 130) << Text(m_dir.file("stderr"));
  EXPECT_NE(Text(m_dir.file("stderr")).find(T.cancelled.shown()), std::string::npos) << Text(m_dir.file("stderr"));
  EXPECT_TRUE(OutputNames().empty());
}

}  // namespace
