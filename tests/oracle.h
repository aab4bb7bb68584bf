#pragma once

// The receivers' tools the tests check the program's files with (ffprobe, ffmpeg,
// sha256sum, mediainfo, the PDF and picture tools, tesseract): run straight on Linux;
// under Wine through the Windows test stage's bridge to the Linux side (oracle_spool.h),
// since a Windows program cannot start a Linux one. Never through a shell: each
// argument reaches the tool as it is.

#include <string>
#include <utility>
#include <vector>

struct OracleCall {
  OracleCall() = default;
  OracleCall(std::string program, std::vector<std::string> arguments, std::string folder = "", bool withErrors = true)
      : program(std::move(program)), arguments(std::move(arguments)), folder(std::move(folder)), withErrors(withErrors) {}

  std::string program;                 // the tool's bare name, one of kOracleTools
  std::vector<std::string> arguments;  // each exactly one argument of the tool's
  std::string folder;                  // the folder it runs in; "" for the test's own
  bool withErrors = true;              // its standard error mixed into the text, or dropped
};

struct OracleOutput {
  int status = -1;  // the tool's exit status; -1 when it could not be run or was stopped
  std::string text;
};

// The only tools a call may name.
extern const char* const kOracleTools[10];

// Why the tools cannot be reached from this run, or "" when they can.
std::string OracleUnavailable();

// Runs `call`'s tool and waits for it, up to a few minutes.
OracleOutput RunOracle(const OracleCall& call);

// Leaves the case out when the tools cannot be reached (a Windows test program run by
// hand, away from the test stage), the run listing it as skipped with the reason.
#define SKIP_WITHOUT_ORACLE()                                                   \
  do {                                                                          \
    if (const std::string why_ = OracleUnavailable(); !why_.empty()) {          \
      GTEST_SKIP() << why_;                                                     \
    }                                                                           \
  } while (false)
