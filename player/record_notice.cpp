#include "player/record_notice.h"

#include "texts/text_table.h"

namespace {

// `text` with each %1 and %2 replaced by `one` and `two`. Done on bytes, not through a
// QString, so a path that is not valid UTF-8 is named as it is.
std::string Fill(const char* text, const std::string& one, const std::string& two = {}) {
  std::string out(text);
  for (std::size_t at = out.find('%'); at != std::string::npos && at + 1 < out.size(); at = out.find('%', at)) {
    const char which = out[at + 1];
    if (which != '1' && which != '2') {
      ++at;
      continue;
    }
    const std::string& with = which == '1' ? one : two;
    out.replace(at, 2, with);
    at += with.size();
  }
  return out;
}

std::string FramesText(std::uint64_t frames) {
  return frames == 1 ? MainTexts().oneFrame.shown() : Fill(MainTexts().frames.shown(), std::to_string(frames));
}

}  // namespace

std::string RecordStoppedNotice(const RecordFile& record, const std::string& recordPath) {
  const TextTable& t = MainTexts();
  std::string notice = Fill(t.recordStopped.shown(), FramesText(record.blocksWritten()), recordPath);
  if (!record.previousKeptAs().empty()) {
    notice += "\n" + Fill(t.previousRecordKept.shown(), FramesText(record.previousFrames()), record.previousKeptAs());
  }
  return notice;
}
