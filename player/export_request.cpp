/*
 * Gathers all that an export needs into one request, without starting anything.
 */
#include "player/export_request.h"

#include <QDateTime>

#include "picture/jpeg_decoder.h"
#include "player/time_band.h"
#include "texts/text_table.h"

ExportRequest MakeExportRequest(const std::string& recordingPath, const FileIdentity& identity, std::uint32_t first,
                                std::uint32_t last, const std::string& videoPath, bool annotated) {
  ExportRequest request;
  request.recordingPath = recordingPath;
  request.identity = identity;
  request.first = first;
  request.last = last;
  request.videoPath = videoPath;
  request.program = std::string(MainTexts().title.shown()) + " " + MainTexts().version.shown();
  const QDateTime now = QDateTime::currentDateTime();
  // A plain local time would be written without its offset; converted like this, the text ends in
  // one, such as +02:00.
  request.exportedAt = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toStdString();
  request.probe = CheckPicture;
  if (annotated) request.band = std::make_shared<TimeBand>();
  return request;
}
