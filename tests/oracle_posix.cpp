// Linux runs the tools itself: spawned straight, with no shell between.
#include "tests/oracle.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

// A tool that has not ended by then is stopped: a test waits on nothing without bound.
constexpr auto kToolTime = std::chrono::seconds(120);

// Compares the text, not the pointers, and the whole of it: a path such as "/usr/bin/convert" is
// refused even though "convert" is listed.
bool IsOracleTool(const std::string& program) {
  return std::find(std::begin(kOracleTools), std::end(kOracleTools), program) != std::end(kOracleTools);
}

// The tools' environment: this process's, with OpenMP held to one thread. Text
// recognition's OpenMP threads each spin on a core; with the suite on every core, one
// reading took minutes instead of a second.
std::vector<std::string> ToolEnvironment() {
  // The "=" belongs to the match, so a longer name that merely starts the same way is kept. sizeof
  // counts the closing zero too, hence the - 1 below.
  static const char kLimit[] = "OMP_THREAD_LIMIT=";
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, kLimit, sizeof kLimit - 1) != 0) variables.emplace_back(*variable);
  }
  // Any inherited setting was left out above, so the tool finds one entry and not two that
  // disagree.
  variables.emplace_back(std::string(kLimit) + "1");
  return variables;
}

}  // namespace

// Always reachable here, so SKIP_WITHOUT_ORACLE never skips; a tool that is not installed shows up
// as a failed RunOracle instead.
std::string OracleUnavailable() { return ""; }

// Status stays -1 unless the tool exits by itself; a refusal, a failed start or a timeout is
// explained in the text.
OracleOutput RunOracle(const OracleCall& call) {
  OracleOutput out;
  if (!IsOracleTool(call.program)) {
    out.text = "not one of the tools the tests may run: " + call.program;
    return out;
  }
  int pipe[2];
  // Close-on-exec keeps both ends out of other programs started meanwhile, where a stray write end
  // would hold back the end of the output. The copies made by dup2 below do not carry the flag.
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    out.text = "no pipe for the tool's output";
    return out;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A tool that reads its input meets the end at once instead of waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
  if (call.withErrors) {
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // Changes the folder in the child only; the test process stays where it is.
  if (!call.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, call.folder.c_str());
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(call.program.c_str()));
  for (const std::string& argument : call.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> variables = ToolEnvironment();
  std::vector<char*> environment;
  // These pointers lead into `variables`, which must neither change nor go away before the spawn.
  for (std::string& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  pid_t pid = -1;
  // Returns the error number itself and does not report through errno.
  const int spawned = posix_spawnp(&pid, call.program.c_str(), &actions, nullptr, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  if (spawned != 0) {
    ::close(pipe[0]);
    out.text = call.program + " could not be started";
    return out;
  }
  // One limit for the whole reading, not for each wait: output that keeps trickling does not
  // extend it.
  const auto deadline = std::chrono::steady_clock::now() + kToolTime;
  bool stopped = false;
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      stopped = true;
      break;
    }
    pollfd ready{pipe[0], POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) {
      // Zero means the time ran out; a negative result is a failed poll and does not count as a
      // timeout.
      stopped = polled == 0;
      break;
    }
    const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the output, reached once no process holds the write end; this one closed
    // its own after the spawn.
    if (n <= 0) break;
    out.text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe[0]);
  // Before waitpid, while the pid still belongs to this child.
  if (stopped) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (stopped) {
    out.text += "\n(" + call.program + " was stopped: it ran past its time)";
  } else if (WIFEXITED(status)) {
    // A tool ended by a signal does not get here and keeps -1.
    out.status = WEXITSTATUS(status);
  }
  return out;
}
