#include "look/qt_path.h"

#include <QDir>

// Windows names are Unicode, so UTF-8 carries every one of them.
std::string PathFromQt(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

std::string PathFromUrl(const QUrl& url) { return PathFromQt(url.toLocalFile()); }

QString PathToQt(const std::string& path) { return QString::fromStdString(path); }

QUrl FolderUrl(const std::string& folder) { return QUrl::fromLocalFile(QString::fromStdString(folder)); }

QByteArray ConsoleBytes(const QString& text) { return text.toLocal8Bit(); }

// argv holds the names in the system's code page, which cannot carry every name: Qt's
// list comes from the wide-character command line.
std::vector<std::string> ArgumentPaths(const QStringList& arguments, int, char**) {
  std::vector<std::string> paths;
  for (const QString& argument : arguments) paths.push_back(PathFromQt(argument));
  return paths;
}
