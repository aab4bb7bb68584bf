#include "look/qt_path.h"

#include <QDir>

// Windows names are Unicode, so UTF-8 carries every one of them.
std::string PathFromQt(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

std::string PathFromUrl(const QUrl& url) { return PathFromQt(url.toLocalFile()); }

QString PathToQt(const std::string& path) { return QString::fromStdString(path); }

QUrl FolderUrl(const std::string& folder) { return QUrl::fromLocalFile(QString::fromStdString(folder)); }
