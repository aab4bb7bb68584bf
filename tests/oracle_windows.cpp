// Under Wine the tools are Linux programs a Windows one cannot start: each call goes
// through the spool folder the Windows test stage names and its Linux-side responder.
#include "tests/oracle.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/oracle_spool.h"

namespace {

// Longer than the responder gives a tool, so its answer of a stopped tool still comes.
constexpr int kAnswerSeconds = 150;

// The spool folder as UTF-8, or "" when the variable is not set.
std::string SpoolFolder() {
  const std::wstring name(kOracleSpoolVariable, kOracleSpoolVariable + std::strlen(kOracleSpoolVariable));
  const wchar_t* value = _wgetenv(name.c_str());
  if (value == nullptr || *value == L'\0') return "";
  return std::filesystem::path(value).u8string();
}

}  // namespace

std::string OracleUnavailable() {
  const std::string spool = SpoolFolder();
  if (spool.empty()) {
    return std::string("the Linux tools that check this (ffprobe, ffmpeg, sha256sum…) are reached only from the "
                       "Windows test stage, which names its bridge in ") +
           kOracleSpoolVariable + "; it is not set";
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(std::filesystem::u8path(spool), ec)) {
    return std::string(kOracleSpoolVariable) + " names no folder: " + spool;
  }
  return "";
}

OracleOutput RunOracle(const OracleCall& call) {
  const std::string why = OracleUnavailable();
  if (!why.empty()) {
    OracleOutput none;
    none.text = why;
    return none;
  }
  return AskThroughSpool(SpoolFolder(), call, kAnswerSeconds);
}
