/*
 * Composes the progress line for the phase: while reading, amounts in bytes, with rate and time
 * left once they can be estimated; otherwise plain counts.
 */
#include "salvage/progress_text.h"

#include <cstdio>

#include "salvage/recovery_texts.h"

namespace {

std::string Bytes(double bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  // 1536 becomes 1.5 KiB; past the last unit the number just grows.
  while (bytes >= 1024 && unit < 4) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
  return text;
}

std::string Duration(double seconds) {
  // Rounds before splitting, so 59.6 seconds gives 1:00 and not 0:60.
  const auto s = static_cast<long long>(seconds + 0.5);
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  }
  return text;
}

}  // namespace

std::string ProgressText(const RecoveryProgress& p, double secondsSoFar) {
  const RecoveryTextTable& t = RecoveryTexts();
  const double total = static_cast<double>(p.total);
  const double done = static_cast<double>(p.done);
  // Nothing to do counts as 100, which avoids dividing by zero. The fraction is cut off: 999 of
  // 1000 shows 99.
  const int percent = p.total > 0 ? static_cast<int>(done * 100 / total) : 100;
  std::string text;
  if (p.phase == RecoveryPhase::Reading) {
    text = Bytes(done) + " / " + Bytes(total) + " " + t.progressRead.shown() + " (" + std::to_string(percent) +
           "%), " + std::to_string(p.framesFound) + " " + t.progressFrames.shown();
    // Both conditions keep the divisions below from zero; the half second also holds back a rate
    // drawn from too little time.
    if (secondsSoFar > 0.5 && done > 0) {
      const double rate = done / secondsSoFar;
      text += ", " + Bytes(rate) + "/s, " + Duration((total - done) / rate) + " " + t.progressLeft.shown();
    }
  } else {
    text = std::to_string(p.done) + " / " + std::to_string(p.total) + " " + t.progressWriting.shown() + " (" +
           std::to_string(percent) + "%)";
  }
  return text;
}
