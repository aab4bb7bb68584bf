// make-recording: writes a sample recording and its INDEX.CFG, and says what it wrote.
//
//   make-recording OUT [--frames N] [--damage INDEX:KIND]... [--partial BYTES]
//                      [--no-index] [--texture N] [--quality Q]
//
// KIND is one of magic, notjpeg, short, middle, length.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "recording/open_recording.h"
#include "tools/recording_writer.h"

namespace {

// Returns 2 so that a caller can end with its result; a failed write makes main return 1 instead.
int Usage() {
  std::fprintf(stderr,
               "usage: make-recording OUT [--frames N] [--damage INDEX:KIND]... [--partial BYTES]\n"
               "                      [--no-index] [--texture N] [--quality Q]\n"
               "KIND: magic, notjpeg, short, middle, length\n");
  return 2;
}

// Splits at the first colon, so "3:short" stores CutShort under frame 3. A missing colon or an
// unknown kind returns false and leaves the spec unchanged.
bool ParseDamage(const std::string& text, RecordingSpec& spec) {
  const auto colon = text.find(':');
  if (colon == std::string::npos) return false;
  const int index = std::atoi(text.substr(0, colon).c_str());
  const std::string kind = text.substr(colon + 1);
  FrameDamage damage;
  if (kind == "magic") damage = FrameDamage::WrongMagic;
  else if (kind == "notjpeg") damage = FrameDamage::NotJpeg;
  else if (kind == "short") damage = FrameDamage::CutShort;
  else if (kind == "middle") damage = FrameDamage::MiddleDamaged;
  else if (kind == "length") damage = FrameDamage::LengthAboveBuffer;
  else if (kind == "pastblock") damage = FrameDamage::LengthPastBlock;
  else return false;
  // The index is not compared with the frame count here, as --frames may still follow on the
  // command line. A second entry for the same frame replaces the first.
  spec.damaged[index] = damage;
  return true;
}

// The reverse of ParseDamage: the words must stay the same in both, so that the report names a
// kind as it was typed.
const char* DamageName(FrameDamage damage) {
  switch (damage) {
    case FrameDamage::WrongMagic: return "magic";
    case FrameDamage::NotJpeg: return "notjpeg";
    case FrameDamage::CutShort: return "short";
    case FrameDamage::MiddleDamaged: return "middle";
    case FrameDamage::LengthAboveBuffer: return "length";
    case FrameDamage::LengthPastBlock: return "pastblock";
    case FrameDamage::None: break;
  }
  return "none";
}

void PrintWritten(const std::string& out, const RecordingSpec& spec) {
  std::error_code ec;
  // This overload reports failure through ec instead of throwing; the report then shows 0 bytes.
  const auto bytes = std::filesystem::file_size(out, ec);
  std::printf("Wrote %s: %d %s, %llu bytes\n", out.c_str(), spec.frames, spec.frames == 1 ? "frame" : "frames",
              ec ? 0ULL : static_cast<unsigned long long>(bytes));
  for (const auto& [index, damage] : spec.damaged) {
    // An index outside 0 to frames - 1 names no frame and is not listed: with 10 frames,
    // "12:short" prints nothing.
    if (index >= 0 && index < spec.frames) std::printf("  frame %d damaged: %s\n", index, DamageName(damage));
  }
  if (spec.partialBytes > 0) std::printf("  then a partial block of %zu bytes\n", spec.partialBytes);
  if (spec.writeIndex) {
    std::printf("Wrote %s: last frame %d\n", IndexPathFor(out).c_str(), spec.frames - 1);
  } else {
    std::printf("No INDEX.CFG written: the player shows \"----\" for the last frame\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return Usage();
  RecordingSpec spec;
  const std::string out = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last matches no branch below and ends in Usage.
    // Otherwise ++i steps over the value, so the loop does not read it as an option.
    const bool hasValue = i + 1 < argc;
    if (arg == "--frames" && hasValue) spec.frames = std::atoi(argv[++i]);
    else if (arg == "--damage" && hasValue) {
      if (!ParseDamage(argv[++i], spec)) return Usage();
    } else if (arg == "--partial" && hasValue) spec.partialBytes = std::strtoul(argv[++i], nullptr, 10);
    else if (arg == "--texture" && hasValue) spec.texture = std::atoi(argv[++i]);
    else if (arg == "--quality" && hasValue) spec.quality = std::atoi(argv[++i]);
    else if (arg == "--no-index") spec.writeIndex = false;
    else return Usage();
  }
  // Checked after the loop, so the last --frames given counts, and before anything is written. 0
  // and kMaxFrameCount itself are accepted.
  if (spec.frames < 0 || spec.frames > static_cast<int>(kMaxFrameCount)) return Usage();
  if (!WriteRecording(out, spec)) {
    std::fprintf(stderr, "make-recording: cannot write %s\n", out.c_str());
    return 1;
  }
  PrintWritten(out, spec);
  return 0;
}
