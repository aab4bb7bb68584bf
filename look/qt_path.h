#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <string>
#include <vector>

// The program's paths and Qt's, converted in one place. A path in the program is the
// file system's own bytes on Linux and UTF-8 with the platform's separators on Windows.

// The program's form of a path Qt gave (a chosen, dropped or listed file).
std::string PathFromQt(const QString& path);

// The program's form of the local file a URL names (a dropped file).
std::string PathFromUrl(const QUrl& url);

// Qt's form of one of the program's paths.
QString PathToQt(const std::string& path);

// The address that opens the folder `folder` in the desktop's file browser.
QUrl FolderUrl(const std::string& folder);

// `text` in the system's own 8-bit encoding, as a console shows what a program prints:
// the one conversion to it, the way no path ever goes.
QByteArray ConsoleBytes(const QString& text);

// The program's form of each argument of the program, `arguments` as Qt has them and
// `argv` as the system passed them: on Linux the arguments' own bytes, so a name that is
// not UTF-8 stays whole; on Windows the wide-character command line Qt read.
std::vector<std::string> ArgumentPaths(const QStringList& arguments, int argc, char** argv);
