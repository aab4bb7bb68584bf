// The spool bridge's file formats and the asking side, the same on both platforms so the
// Linux tests can drive the real responder with them.
#include "tests/oracle_spool.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>
#include <thread>

namespace {

namespace fs = std::filesystem;

// DecodeOracleCall compares the tag as a whole, so a request with another number at its end is
// refused.
constexpr char kRequestTag[] = "vantrel-oracle-request 1";

// A name no other request of any test program has: a random part drawn once a process,
// and a count.
std::string NewRequestName() {
  // A static local is initialised once even when several threads ask first together. Two values of
  // eight hex digits give 16 characters, well within the buffer.
  static const std::string process = [] {
    std::random_device seed;
    char text[32];
    std::snprintf(text, sizeof text, "%08x%08x", seed(), seed());
    return std::string(text);
  }();
  // Atomic, because threads of one program may ask at the same time; the names end in -0, -1 and
  // so on.
  static std::atomic<unsigned> count{0};
  return process + "-" + std::to_string(count++);
}

}  // namespace

const char* const kOracleSpoolVariable = "VANTREL_ORACLE_SPOOL";

// A file that cannot be opened gives an empty string, which both decoders refuse.
std::string ReadSpoolFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool LeaveSpoolFile(const fs::path& path, const std::string& bytes) {
  fs::path partial = path;
  // Appended to the whole name: x.request becomes x.request.partial, whose extension is .partial,
  // so the responder passes over it.
  partial += ".partial";
  std::ofstream out(partial, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing writes out what is still buffered, so the stream is tested only afterwards; a write
  // that fails this late still counts.
  out.close();
  std::error_code ec;
  if (out) fs::rename(partial, path, ec);
  if (!out || ec) {
    fs::remove(partial, ec);
    return false;
  }
  return true;
}

std::string EncodeOracleCall(const OracleCall& call) {
  std::string bytes;
  // An empty folder still gets its NUL, which keeps the program third and the flag fourth. The
  // call {"sha256sum", {"a"}, "", true} becomes the tag, "", "sha256sum", "1" and "a", each with a
  // NUL after it.
  for (const std::string& field : {std::string(kRequestTag), call.folder, call.program,
                                   std::string(call.withErrors ? "1" : "0")}) {
    bytes += field;
    bytes += '\0';
  }
  for (const std::string& argument : call.arguments) {
    bytes += argument;
    bytes += '\0';
  }
  return bytes;
}

std::optional<OracleCall> DecodeOracleCall(const std::string& bytes) {
  // With a NUL known to be the last byte, the find below always succeeds and `at` ends exactly at
  // the size.
  if (bytes.empty() || bytes.back() != '\0') return std::nullopt;
  std::vector<std::string> fields;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find('\0', at);
    fields.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  // The count is tested first because the other tests index the fields. Four is a call without
  // arguments.
  if (fields.size() < 4 || fields[0] != kRequestTag || (fields[3] != "0" && fields[3] != "1")) return std::nullopt;
  OracleCall call;
  call.folder = fields[1];
  call.program = fields[2];
  call.withErrors = fields[3] == "1";
  call.arguments.assign(fields.begin() + 4, fields.end());
  return call;
}

std::string EncodeOracleOutput(const OracleOutput& output) { return std::to_string(output.status) + "\n" + output.text; }

std::optional<OracleOutput> DecodeOracleOutput(const std::string& bytes) {
  const std::size_t end = bytes.find('\n');
  // The longest int in decimal, -2147483648, has 11 characters, so a longer first line than this
  // allows cannot be a status.
  if (end == std::string::npos || end == 0 || end > 12) return std::nullopt;
  OracleOutput output;
  try {
    std::size_t used = 0;
    output.status = std::stoi(bytes.substr(0, end), &used);
    // stoi stops at the first character that is no digit: for "12 " it uses 2 of 3, and the answer
    // is refused. No number at all, or one too large, throws instead.
    if (used != end) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  output.text = bytes.substr(end + 1);
  return output;
}

OracleOutput AskThroughSpool(const std::string& spool, const OracleCall& call, int seconds) {
  const fs::path folder = fs::u8path(spool);
  const std::string name = NewRequestName();
  const fs::path request = folder / (name + ".request");
  const fs::path answer = folder / (name + ".answer");
  OracleOutput none;
  std::error_code ec;
  if (!LeaveSpoolFile(request, EncodeOracleCall(call))) {
    none.text = "the request could not be left in " + spool;
    return none;
  }
  // A steady clock, so setting the system's time neither shortens nor stretches the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  auto pause = std::chrono::milliseconds(2);
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(answer, ec)) {
      const std::optional<OracleOutput> output = DecodeOracleOutput(ReadSpoolFile(answer));
      // Removed whether it decodes or not, so no answer that was read stays behind in the folder.
      fs::remove(answer, ec);
      if (output) return *output;
      none.text = "the answer in " + spool + " was not whole";
      return none;
    }
    std::this_thread::sleep_for(pause);
    // The pauses run 2, 4, 8, 16, 32 and then 50 ms: quick for short tools, sparing for long ones.
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  // Taken back, unless the responder has it already; an answer coming later is its to leave.
  fs::remove(request, ec);
  none.text = "no answer from the Linux side within " + std::to_string(seconds) + " s (" + spool + ")";
  return none;
}
