#include "dropped_file.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

std::optional<std::string> DroppedFilePath(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return std::nullopt;
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
  const QString path = urls.front().toLocalFile();
  const QFileInfo info(path);
  if (!info.exists() || info.isDir()) return std::nullopt;
  return QFile::encodeName(path).toStdString();
}
