/*
 * Accepts a drop by its URLs, then asks the file system what the path leads to before handing it
 * out.
 */
#include "player/dropped_file.h"

#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <system_error>

#include "look/qt_path.h"

std::optional<std::string> DroppedFilePath(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return std::nullopt;
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
  const std::string path = PathFromUrl(urls.front());
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(std::filesystem::u8path(path), error);
  // A link is judged by its target, so one leading to a folder is refused.
  if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) return std::nullopt;
  return path;
}
