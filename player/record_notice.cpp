/*
 * Builds the Stop box's text from the record's counters: the first line is always there, the
 * second only when previousKeptAs() is not empty.
 */
#include "player/record_notice.h"

#include "texts/fill_text.h"
#include "texts/text_table.h"

std::string RecordStoppedNotice(const RecordFile& record, const std::string& recordPath) {
  const TextTable& t = MainTexts();
  std::string notice = FillText(t.recordStopped.shown(), {FrameCountText(record.blocksWritten()), recordPath});
  if (!record.previousKeptAs().empty()) {
    notice += "\n" + FillText(t.previousRecordKept.shown(), {FrameCountText(record.previousFrames()), record.previousKeptAs()});
  }
  return notice;
}
