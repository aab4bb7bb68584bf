#pragma once

#include <QStringList>
#include <string>
#include <vector>

// What the player's command line asks for: start (with a recording to open, or none),
// print the help or the version, or refuse the command line with its usage.
struct PlayerCommandLine {
  enum class Action { Start, Help, Version, Refused };
  Action action = Action::Start;
  // The recording to open once the window shows, in the program's path form; empty for none.
  std::string file;
  // What to print: the help or the version for standard output, the reason and the usage
  // for standard error.
  QString text;
};

// The positional arguments of `arguments` in the program's path form (`paths[i]` is
// `arguments[i]`), read as QCommandLineParser reads them: everything after "--", and
// every argument not an option nor the value of one of `valueOptions` (long names).
std::vector<std::string> PositionalPaths(const QStringList& arguments, const std::vector<std::string>& paths,
                                         const QStringList& valueOptions);

// Reads `arguments` (the program's name first, Qt's own options already taken out);
// `paths[i]` is `arguments[i]` in the program's path form (a file system's own bytes).
PlayerCommandLine ReadPlayerCommandLine(const QStringList& arguments, const std::vector<std::string>& paths);

// Prints the answer to a command line that runs nothing: the help or the version on
// standard output, or a refusal (the reason and the usage) on standard error. Answers
// the exit status, 0 or 2 for a refusal.
int PrintCommandLineAnswer(const QString& text, bool refused);
