/*
 * Turns facts the caller has already gathered into log members, each function chaining key and
 * value calls on a fresh JsonLine. Nothing is kept between calls, and no hash, time or count is
 * worked out or checked here. The key strings are the log's format, so renaming one changes what
 * its readers must look for.
 */
#include "handover/action_lines.h"

JsonLine OpenedLine(const std::string& source, std::int64_t size, const FileIdentity& identity,
                    std::uint32_t frameCount) {
  JsonLine line;
  line.text("source", source).number("size", size);
  // With an unknown identity both members are left out, rather than written as numbers that
  // identify no file.
  if (identity.known) {
    // Unsigned 64-bit numbers as text: JSON readers lose precision past 2^53.
    line.text("device", std::to_string(identity.device)).text("file_id", std::to_string(identity.file));
  }
  return line.number("frames", frameCount);
}

// The frame number goes in as text, just as it was shown, while BookmarkLine writes the same key
// as a number.
JsonLine CaptureLine(const CaptureFacts& facts) {
  return JsonLine()
      .text("source", facts.source)
      .number("frame", facts.frame)
      .text("frame_number", facts.frameNumber)
      .text("date", facts.date)
      .text("recorded_time", facts.time)
      .text("file", facts.file)
      .text("sha256", facts.sha256);
}

JsonLine RecordStartLine(const std::string& source, const std::string& file, std::int64_t frame) {
  return JsonLine().text("source", source).text("file", file).number("frame", frame);
}

// The cast to signed keeps counts up to 2^63 - 1 exact.
JsonLine RecordStopLine(const std::string& source, const std::string& file, std::uint64_t frames,
                        const std::string& sha256) {
  return JsonLine()
      .text("source", source)
      .text("file", file)
      .number("frames", static_cast<std::int64_t>(frames))
      .text("sha256", sha256);
}

JsonLine ExportLine(const ExportFacts& facts) {
  // Each file becomes an object of its own, in the order given, and the finished array goes in
  // through raw as JSON already built.
  std::vector<JsonLine> files;
  for (const WrittenFile& f : facts.files) {
    files.push_back(JsonLine().text("role", f.role).text("path", f.path).text("sha256", f.sha256));
  }
  return JsonLine()
      .text("source", facts.source)
      .number("first", facts.first)
      .number("last", facts.last)
      .number("exported", facts.exported)
      .number("skipped", facts.skipped)
      .raw("files", JsonArray(files));
}

JsonLine TimeSyncLine(const std::string& file, const std::string& pcTime) {
  return JsonLine().text("file", file).text("pc_time", pcTime);
}

JsonLine ReportLine(const std::string& source, const std::string& file, const std::string& sha256) {
  return JsonLine().text("source", source).text("file", file).text("sha256", sha256);
}

// The members are the same whatever the change, so a removal passes its note too.
JsonLine BookmarkLine(const std::string& source, const std::string& change, std::uint32_t frame,
                      std::int32_t frameNumber, const std::string& recordedTime, const std::string& note) {
  return JsonLine()
      .text("source", source)
      .text("change", change)
      .number("frame", frame)
      .number("frame_number", frameNumber)
      .text("recorded_time", recordedTime)
      .text("note", note);
}
