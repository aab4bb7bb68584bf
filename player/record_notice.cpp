#include "player/record_notice.h"

#include "look/qt_path.h"
#include "look/qt_text.h"
#include "recording/text_table.h"

std::string RecordStoppedNotice(const RecordFile& record, const std::string& recordPath) {
  const TextTable& t = MainTexts();
  QString notice =
      Text(t.recordStopped).arg(QString::number(record.blocksWritten()), PathToQt(recordPath));
  if (!record.previousKeptAs().empty()) {
    notice += QStringLiteral("\n") + Text(t.previousRecordKept)
                                         .arg(QString::number(record.previousFrames()), PathToQt(record.previousKeptAs()));
  }
  return notice.toStdString();
}
