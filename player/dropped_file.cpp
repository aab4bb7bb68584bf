#include "dropped_file.h"

#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <system_error>

std::optional<std::string> DroppedFilePath(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return std::nullopt;
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
  // The path's own bytes, taken from its percent-encoded form: a name that is not UTF-8
  // stays encoded byte for byte there, where a decoded string would lose it.
  const QByteArray encoded = urls.front().path(QUrl::FullyEncoded).toLatin1();
  const std::string path = QByteArray::fromPercentEncoding(encoded).toStdString();
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) return std::nullopt;
  return path;
}
