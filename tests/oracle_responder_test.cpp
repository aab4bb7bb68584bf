// The Windows test stage's responder, driven as a Windows test program under Wine drives
// it: requests in its spool folder naming Windows paths on the prefix's drives.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/oracle.h"
#include "tests/oracle_spool.h"
#include "tests/test_support.h"

// posix_spawn takes the child's environment as an argument, so the responder and the shell below
// are handed this process's own.
extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kAbcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// True once `pid` has ended (reaped, or a zombie nobody reaps yet), waiting up to ten
// seconds for it.
bool EndsSoon(pid_t pid) {
  // A thousand rounds with a pause of 10 ms make up the ten seconds.
  for (int i = 0; i < 1000; ++i) {
    int status = 0;
    // waitpid can only answer for a direct child, and a match reaps it. For a process started by
    // the shell in the last test it fails, and the look into /proc below decides instead.
    if (::waitpid(pid, &status, WNOHANG) == pid) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    // The state is the third blank-separated word of the line, after the number and the command
    // name in parentheses, which holds as long as that name has no blank in it. The loop leaves
    // the last word read in `field`.
    for (int k = 0; k < 3 && stat >> field; ++k) {
    }
    // A stream that failed means there is no such entry in /proc any more, so the process has
    // ended and been reaped.
    if (!stat || field == "Z" || field == "X") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Starts a fresh responder for each test on its own spool folder and prefix, and ends it by taking
// the spool folder away. `dir` has to stay the first member, because the paths after it are
// initialised from it.
class OracleResponderTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string spool = dir.file("spool");
  std::string prefix = dir.file("prefix");
  std::string driveC = dir.file("drive_c");
  pid_t responder = -1;

  void SetUp() override {
    fs::create_directories(spool);
    fs::create_directories(prefix + "/dosdevices");
    fs::create_directories(driveC + "/files");
    // A relative link is resolved from the folder that holds it: from prefix/dosdevices, two
    // levels up is `dir`, where drive_c lies beside the prefix.
    fs::create_directory_symlink("../../drive_c", prefix + "/dosdevices/c:");
    // The responder compares this number with its parent's and leaves at once when they differ, so
    // it must be this process, which spawns it.
    const std::string self = std::to_string(::getpid());
    const char* argv[] = {VANTREL_ORACLE_RESPONDER, spool.c_str(), prefix.c_str(), self.c_str(), nullptr};
    ASSERT_EQ(posix_spawn(&responder, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  }

  void TearDown() override {
    if (responder < 0) return;
    // This has to come before the wait: the responder looks for the folder on each pass of its
    // loop, and its absence is what ends it.
    fs::remove_all(spool);
    if (!EndsSoon(responder)) {
      ADD_FAILURE() << "the responder did not end when its spool folder went";
      ::kill(responder, SIGKILL);
      ::waitpid(responder, nullptr, 0);
    }
  }

  OracleOutput Ask(const OracleCall& call) { return AskThroughSpool(spool, call, 30); }
};

TEST_F(OracleResponderTest, WindowsPathsOnThePrefixsDrivesAreTheFilesTheyLeadTo) {
  ASSERT_TRUE(WriteFileBytes(driveC + "/files/视频 a.txt", {'a', 'b', 'c'}));
  // The responder resolves the drive's link with fs::canonical, so the tool prints the resolved
  // path. A temporary folder reached through a link would otherwise make the two differ.
  const std::string linux = fs::canonical(driveC).string() + "/files/视频 a.txt";
  const struct {
    const char* description;
    std::string folder, argument, printed;
  } rows[] = {
      {"a name in a folder given as a Windows path", "C:\\files", "视频 a.txt", "视频 a.txt"},
      {"a Windows path", "", "C:\\files\\视频 a.txt", linux},
      {"a lower-case drive and forward slashes", "", "c:/files/视频 a.txt", linux},
      {"a mix of separators, as the tests join names", "", "C:\\files/视频 a.txt", linux},
      {"a long-path prefix", "", "\\\\?\\C:\\files\\视频 a.txt", linux},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    const OracleOutput out = Ask({"sha256sum", {row.argument}, row.folder});
    EXPECT_EQ(out.status, 0) << out.text;
    // sha256sum prints the digest, two blanks and the name as it was given, so the name shows
    // which path the responder passed on. The first row's argument is no Windows path and comes
    // back unchanged.
    EXPECT_EQ(out.text, kAbcDigest + "  " + row.printed + "\n");
  }
}

TEST_F(OracleResponderTest, WhatItMayNotRunIsRefusedWithTheReason) {
  // The first two rows are turned down by RunOracle after the paths are translated, the last two
  // already in the translation, one for an argument and one for the folder.
  const struct {
    const char* description;
    OracleCall call;
    std::string reason;
  } rows[] = {
      {"a program not on the list", {"sh", {"-c", "touch " + driveC + "/made"}}, "not one of the tools"},
      {"a listed tool by a path of its own", {"/bin/sha256sum", {"C:\\files"}}, "not one of the tools"},
      {"a drive the prefix does not have", {"sha256sum", {"D:\\files\\a"}}, "a drive Wine does not have"},
      {"a folder on a drive the prefix does not have", {"sha256sum", {"a"}, "Q:\\"}, "a drive Wine does not have"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    const OracleOutput out = Ask(row.call);
    EXPECT_EQ(out.status, -1);
    EXPECT_NE(out.text.find(row.reason), std::string::npos) << out.text;
  }
  // A request not whole, left under a request's name.
  ASSERT_TRUE(WriteFileBytes(spool + "/broken.request", {'s', 'h', 0}));
  // The three bytes end in a NUL, as a request must, but hold one field where at least four are
  // needed.
  bool answered = false;
  for (int i = 0; i < 1000 && !answered; ++i) {
    // The answer gets its name by a rename once it is written, so as soon as it exists it can be
    // read in full.
    answered = fs::exists(spool + "/broken.answer");
    if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(answered);
  const std::optional<OracleOutput> out = DecodeOracleOutput(FileText(spool + "/broken.answer"));
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->status, -1);
  EXPECT_EQ(out->text, "not a whole request");
  // The path given to touch was a Linux one already, so a shell that had run would have made this
  // file.
  EXPECT_FALSE(fs::exists(driveC + "/made"));
}

// Test programs run side by side, each asking while the others do.
TEST_F(OracleResponderTest, RequestsAskedAtOnceAreEachAnsweredTheirOwn) {
  // Three times the eight requests the responder serves at once, so some have to stay in the spool
  // folder for a later pass.
  constexpr int kAskers = 24;
  for (int i = 0; i < kAskers; ++i) {
    // File number i holds i bytes, the first none, so each digest differs and an answer given to
    // the wrong asker shows.
    ASSERT_TRUE(WriteFileBytes(driveC + "/files/" + std::to_string(i), std::vector<std::uint8_t>(i, 'x')));
  }
  std::vector<OracleOutput> outs(kAskers);
  std::vector<std::thread> askers;
  for (int i = 0; i < kAskers; ++i) {
    // The vector has its full size before the first thread starts and each thread writes only its
    // own element, so no lock is needed; `i` is copied because the loop goes on changing it.
    askers.emplace_back([&, i] { outs[i] = Ask({"sha256sum", {"C:\\files\\" + std::to_string(i)}}); });
  }
  for (std::thread& asker : askers) asker.join();
  const OracleOutput expected = RunOracle({"sha256sum", {"--", "0"}, driveC + "/files"});
  ASSERT_EQ(expected.status, 0);
  for (int i = 0; i < kAskers; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(outs[i].status, 0) << outs[i].text;
    const OracleOutput own = RunOracle({"sha256sum", {driveC + "/files/" + std::to_string(i)}});
    // Only the 64 hex digits are compared, since the responder's resolved path may be spelled
    // differently from the one used here.
    EXPECT_EQ(outs[i].text.substr(0, 64), own.text.substr(0, 64));
  }
  EXPECT_TRUE(fs::is_empty(spool)) << "every request and answer is gone once read";
}

// However the stage ends, the responder does not outlive it.
TEST(OracleResponderEndTest, ItEndsWithTheProgramThatStartedIt) {
  TempDir dir;
  const std::string spool = dir.file("spool");
  fs::create_directories(spool);
  // A shell that starts it, says its number and ends when its input closes.
  int input[2], output[2];
  // The shell's `read line` waits for as long as the writing end of this pipe is open, which lets
  // the test choose when the shell ends.
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(output), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  // Without this the shell would hold a writing end of its own input and never see it close.
  posix_spawn_file_actions_addclose(&actions, input[1]);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  // The strings after the script become $0, $1 and $2. $$ is the shell's own number, which the
  // responder expects as its parent's, and $! is the responder's, echoed for the test to read.
  const char* argv[] = {"/bin/sh", "-c", "\"$0\" \"$1\" \"$2\" $$ </dev/null >/dev/null & echo $!; read line",
                        VANTREL_ORACLE_RESPONDER, spool.c_str(), dir.path().c_str(), nullptr};
  pid_t shell = -1;
  ASSERT_EQ(posix_spawn(&shell, argv[0], &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  char text[32] = {};
  // One byte less than the buffer is read, so the zero that ends the text stays in place for stol.
  ASSERT_GT(::read(output[0], text, sizeof text - 1), 0);
  ::close(output[0]);
  const pid_t responder = static_cast<pid_t>(std::stol(text));
  ::close(input[1]);
  ASSERT_TRUE(EndsSoon(shell));
  // Not a child of this process, so EndsSoon finds its end through /proc.
  EXPECT_TRUE(EndsSoon(responder)) << "the responder outlived the program that started it";
}

}  // namespace
