#include "look/qt_path.h"

#include <QByteArray>
#include <QFile>

std::string PathFromQt(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The path's own bytes, taken from its percent-encoded form: a name that is not UTF-8
// stays encoded byte for byte there, where a decoded string would lose it.
std::string PathFromUrl(const QUrl& url) {
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

QString PathToQt(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// Built from the folder's own bytes: a name that is not UTF-8 stays percent-encoded
// byte for byte, where a detour through a QString would lose it.
QUrl FolderUrl(const std::string& folder) {
  const QByteArray path = QByteArray::fromStdString(folder);
  return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"));
}

QByteArray ConsoleBytes(const QString& text) { return text.toLocal8Bit(); }

std::vector<std::string> ArgumentPaths(const QStringList& arguments, int argc, char** argv) {
  std::vector<std::string> paths;
  // Qt takes its own options out of argv as it does out of its list, so the two match
  // one for one; should they not, the decoded names are the best there is.
  const bool matching = argv != nullptr && argc == arguments.size();
  for (int i = 0; i < arguments.size(); ++i) paths.push_back(matching ? std::string(argv[i]) : PathFromQt(arguments[i]));
  return paths;
}
