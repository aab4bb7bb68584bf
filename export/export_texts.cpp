#include "export/export_texts.h"

#include <cstdio>

#include "picture/jpeg_encoder.h"
#include "recording/recording_format.h"
#include "texts/text_table.h"

namespace {

// "frame number 42, recorded 2010/04/02 15:30:12": the number the frame's header
// carries, or what a damaged header gives.
std::string FrameAndTime(const BlockRecord& block) {
  if (!block.stamp.hasPicture) return "damaged header, " + StampText(nullptr);
  return "frame number " + std::to_string(block.stamp.frameNumber) + ", recorded " + StampText(&block.stamp);
}

std::string RateText(const AviStreamInfo& stream) {
  char text[96];
  std::snprintf(text, sizeof text, "%u/%u frames a second (%.3f)", stream.rate, stream.scale,
                static_cast<double>(stream.rate) / stream.scale);
  return text;
}

// `text` as a PowerShell literal string: in single quotes, each quote doubled.
std::string QuotedForPowerShell(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

// A field of a comma-separated line: in double quotes, each quote doubled, when it holds
// a comma, a quote or a line break.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::string OutcomeText(BlockOutcome outcome) {
  // The frame list is read by tools and by receivers anywhere: its words stay English,
  // as the manifest's do, whatever language the windows show.
  switch (outcome) {
    case BlockOutcome::Exported: return FrameListTexts().exported.english;
    case BlockOutcome::SkippedDamagedHeader: return FrameListTexts().skippedDamagedHeader.english;
    case BlockOutcome::ExportedNotDecoding: return FrameListTexts().pictureDoesNotDecode.english;
    case BlockOutcome::ExportedDecodesInPart: return FrameListTexts().pictureDecodesInPart.english;
  }
  return "";
}

std::string SubtitleTime(std::uint64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu,%03llu", static_cast<unsigned long long>(ms / 3600000),
                static_cast<unsigned long long>(ms / 60000 % 60), static_cast<unsigned long long>(ms / 1000 % 60),
                static_cast<unsigned long long>(ms % 1000));
  return text;
}

std::string SubtitleText(const std::vector<BlockRecord>& blocks, const AviStreamInfo& stream) {
  std::string text;
  std::uint64_t cue = 0;
  // Frame n is on screen from n * scale / rate seconds to the next frame's start.
  const auto startOf = [&](std::uint64_t n) { return n * 1000 * stream.scale / stream.rate; };
  for (const BlockRecord& block : blocks) {
    if (block.outcome == BlockOutcome::SkippedDamagedHeader) continue;
    text += std::to_string(cue + 1) + "\n";
    text += SubtitleTime(startOf(cue)) + " --> " + SubtitleTime(startOf(cue + 1)) + "\n";
    // The number the frame's header carries, as the player shows it over its date and time.
    text += "Frame number " + std::to_string(block.stamp.frameNumber) + "  " + StampText(&block.stamp) + "\n\n";
    ++cue;
  }
  return text;
}

std::string FrameListText(const std::vector<BlockRecord>& blocks) {
  std::string text = "index,frame_number,date,time,block_offset,picture_length,picture_sha256,outcome\n";
  for (const BlockRecord& block : blocks) {
    const bool valid = block.outcome != BlockOutcome::SkippedDamagedHeader;
    text += std::to_string(block.index) + ",";
    text += valid ? std::to_string(block.stamp.frameNumber) : std::string();
    text += ",";
    text += valid ? DateText(block.stamp) : std::string(kDatePlaceholder);
    text += ",";
    text += valid ? TimeText(block.stamp) : std::string(kTimePlaceholder);
    text += "," + std::to_string(FrameBlockOffset(block.index)) + ",";
    text += valid ? std::to_string(block.stamp.jpegLength) : std::string();
    text += ",";
    text += valid ? HexOf(block.pictureDigest) : std::string();
    text += "," + CsvField(OutcomeText(block.outcome)) + "\n";
  }
  return text;
}

std::string AnnotatedChecksumsHeading(const std::string& videoName, const std::string& annotatedName) {
  return "# " + videoName + " is the original: the recording's pictures unchanged.\n# " + annotatedName +
         " is derived from it, not an original: " + AnnotatedCopyHowMade() + ".\n";
}

std::string AnnotatedCopyHowMade() {
  return "each picture decoded, its frame number and recorded date and time drawn on a dark band at its foot, "
         "and encoded again as JPEG at quality " +
         std::to_string(kEncodeQuality) + ", at the video's frame rate and frame count";
}

std::string ChecksumLine(const Sha256Digest& digest, const std::string& fileName) {
  std::string name;
  bool escaped = false;
  for (const char c : fileName) {
    if (c == '\\') {
      name += "\\\\";
      escaped = true;
    } else if (c == '\n') {
      name += "\\n";
      escaped = true;
    } else if (c == '\r') {
      name += "\\r";
      escaped = true;
    } else {
      name += c;
    }
  }
  return (escaped ? "\\" : "") + HexOf(digest) + "  " + name + "\n";
}

std::string ManifestText(const ManifestFacts& f) {
  std::string text;
  const auto line = [&text](const std::string& label, const std::string& value) {
    text += label + ": " + value + "\n";
  };
  line("Video", f.videoName);
  if (!f.annotatedName.empty()) {
    line("Original", f.videoName + " (the recording's pictures unchanged)");
    line("Derived copy", f.annotatedName + " (not an original: " + AnnotatedCopyHowMade() + ")");
  }
  line("Source recording", f.sourceName);
  line("Source size", std::to_string(f.sourceSize) + " bytes");
  line("Source SHA-256", HexOf(f.sourceDigest));
  line("INDEX.CFG SHA-256",
       f.hasIndexFile ? HexOf(f.indexDigest) : std::string("none (no INDEX.CFG beside the recording)"));
  // Frames by their place in the recording, from 0, as the player's GoTo field and the
  // export's From and To count them; the frame number is the header's own.
  line("First frame", std::to_string(f.first.index) + " in the recording, counted from 0 (" + FrameAndTime(f.first) + ")");
  line("Last frame", std::to_string(f.last.index) + " in the recording, counted from 0 (" + FrameAndTime(f.last) + ")");
  line("Frames exported", std::to_string(f.exported));
  line("Blocks skipped", std::to_string(f.skipped));
  line("Frame rate", RateText(f.stream));
  line("Exported by", f.program);
  line("Exported at", f.exportedAt);
  text +=
      "The picture bytes of every exported frame are in the video unchanged; the .frames.csv lists\n"
      "each block with the SHA-256 of its picture, and the .sha256 file checks the video, its\n"
      "subtitles and the frame list";
  text += f.annotatedName.empty() ? std::string() : " (and the derived copy)";
  text += " with: sha256sum -c\n";
  // Windows has no sha256sum: the same check in PowerShell, and the digest of one file
  // with the tool every Windows has.
  const std::string sums = QuotedForPowerShell(f.checksumsName);
  text +=
      "On Windows, in PowerShell in the video's folder:\n"
      "  Get-Content -Encoding UTF8 -LiteralPath " +
      sums +
      " | ForEach-Object { if ($_ -like '#*') { return }; $sum, $file = $_ -split '  ', 2; "
      "if ((Get-FileHash -Algorithm SHA256 -LiteralPath $file).Hash -eq $sum) { \"${file}: OK\" } "
      "else { \"${file}: FAILED\" } }\n"
      "or one file at a time with: certutil -hashfile FILE SHA256 (the digest it prints must be the\n"
      "one the .sha256 file gives for FILE).\n";
  return text;
}
