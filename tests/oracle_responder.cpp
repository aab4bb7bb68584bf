// The Linux side of the Windows test stage's bridge to the receivers' tools: it answers
// the requests Windows test programs under Wine leave in the spool folder, running only
// the tools on the tests' list, each argument as given (no shell), with the Windows
// paths in them turned into the Linux paths Wine's drives lead to.
//   Usage: oracle-responder SPOOL-FOLDER WINE-PREFIX STARTER-PID
// It ends when the spool folder goes or its starter (STARTER-PID, its parent) ends.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/oracle.h"
#include "tests/oracle_spool.h"

namespace {

namespace fs = std::filesystem;

// More than the Windows test stage runs programs at once; more requests wait their turn.
constexpr int kAtOnce = 8;

std::atomic<int> g_running{0};

// `text` as the Linux path it names when it is a Windows path on one of the prefix's
// drives ("C:\users\…", "Z:\work\…"); anything else as it is. False when it names a
// drive the prefix does not have.
bool ToLinuxPath(const fs::path& prefix, std::string& text) {
  std::string path = text;
  if (path.rfind("\\\\?\\", 0) == 0) path.erase(0, 4);
  if (path.size() < 3 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' ||
      (path[2] != '\\' && path[2] != '/')) {
    return true;
  }
  const std::string drive(1, static_cast<char>(std::tolower(static_cast<unsigned char>(path[0]))));
  std::error_code ec;
  const fs::path root = fs::canonical(prefix / "dosdevices" / (drive + ":"), ec);
  if (ec) return false;
  std::string rest = path.substr(3);
  std::replace(rest.begin(), rest.end(), '\\', '/');
  text = rest.empty() ? root.string() : (root / rest).string();
  return true;
}

OracleOutput Answer(const fs::path& prefix, const std::string& request) {
  std::optional<OracleCall> call = DecodeOracleCall(request);
  OracleOutput refused;
  if (!call) {
    refused.text = "not a whole request";
    return refused;
  }
  for (std::string* text : [&] {
         std::vector<std::string*> texts{&call->folder};
         for (std::string& argument : call->arguments) texts.push_back(&argument);
         return texts;
       }()) {
    if (!ToLinuxPath(prefix, *text)) {
      refused.text = "a path on a drive Wine does not have: " + *text;
      return refused;
    }
  }
  return RunOracle(*call);  // refuses any program not on the list
}

void Serve(fs::path prefix, fs::path taken, fs::path answer) {
  LeaveSpoolFile(answer, EncodeOracleOutput(Answer(prefix, ReadSpoolFile(taken))));
  std::error_code ec;
  fs::remove(taken, ec);
  --g_running;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: oracle-responder SPOOL-FOLDER WINE-PREFIX STARTER-PID\n");
    return 2;
  }
  const fs::path spool = argv[1];
  const fs::path prefix = argv[2];
  // Its own process group, so the stage can end it with every tool it has running; and
  // it goes when the stage does, however that ends.
  ::setpgid(0, 0);
  const pid_t stage = static_cast<pid_t>(std::atol(argv[3]));
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != stage) return 0;  // gone before the signal was asked for
  // The tools Debian installs, not whatever a PATH puts first.
  ::setenv("PATH", "/usr/bin:/bin", 1);
  std::error_code ec;
  while (fs::is_directory(spool, ec) && ::getppid() == stage) {
    for (const auto& entry : fs::directory_iterator(spool, ec)) {
      if (g_running.load() >= kAtOnce) break;
      const fs::path request = entry.path();
      if (request.extension() != ".request") continue;
      fs::path taken = request, answer = request;
      taken.replace_extension(".taken");
      answer.replace_extension(".answer");
      std::error_code claim;
      fs::rename(request, taken, claim);  // the asker may have taken it back
      if (claim) continue;
      ++g_running;
      std::thread(Serve, prefix, taken, answer).detach();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 0;
}
