/*
 * Reads the player's command line into one answer: start, print help or version, or refuse. Qt's
 * parser decides what the options mean, while PositionalPaths walks the same arguments again to
 * find the file's path in its original bytes. Text for an answer that starts nothing is printed by
 * PrintCommandLineAnswer, which also gives the exit status.
 */
#include "player/command_line.h"

#include <QCommandLineParser>
#include <cstdio>

#include "look/qt_path.h"
#include "look/qt_text.h"
#include "texts/text_table.h"

namespace {

// The usage line, after what went wrong.
QString Refusal(const QString& reason) { return reason + '\n' + Text(CommandLineTexts().playerUsage); }

}  // namespace

PlayerCommandLine ReadPlayerCommandLine(const QStringList& arguments, const std::vector<std::string>& paths) {
  const CommandLineTextTable& t = CommandLineTexts();
  QCommandLineParser parser;
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
  parser.addOption(help);
  parser.addOption(version);
  parser.addPositionalArgument(QStringLiteral("file"), QString());

  PlayerCommandLine answer;
  // The result is kept rather than acted on at once, so that help or version still wins over an
  // unknown option on the same line.
  const bool parsed = parser.parse(arguments);
  // Asked for help or the version, that is the answer, whatever else the line holds.
  if (parser.isSet(help)) {
    answer.action = PlayerCommandLine::Action::Help;
    answer.text = Text(t.playerUsage) + '\n' + Text(t.playerHelp);
    return answer;
  }
  if (parser.isSet(version)) {
    answer.action = PlayerCommandLine::Action::Version;
    answer.text = Text(MainTexts().title) + ' ' + Text(MainTexts().version);
    return answer;
  }
  if (!parsed) {
    answer.action = PlayerCommandLine::Action::Refused;
    answer.text = Refusal(Text(t.unknownOption).arg(parser.unknownOptionNames().join(QStringLiteral(", "))));
    return answer;
  }
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) {
    answer.action = PlayerCommandLine::Action::Refused;
    answer.text = Refusal(Text(t.oneFileAtMost));
    return answer;
  }
  if (files.size() == 1) {
    // The file's own bytes, where the parser has only its decoded name.
    const std::vector<std::string> named = PositionalPaths(arguments, paths, {});
    // If the walk doesn't find exactly one path, for instance because `paths` is shorter than
    // `arguments`, the decoded name is converted back instead.
    answer.file = named.size() == 1 ? named.front() : PathFromQt(files.front());
  }
  return answer;
}

std::vector<std::string> PositionalPaths(const QStringList& arguments, const std::vector<std::string>& paths,
                                         const QStringList& valueOptions) {
  std::vector<std::string> positional;
  bool namesOnly = false;
  // Starts at 1 to skip the program's name. With "out" in valueOptions, "--out a b" gives only b,
  // since the value a is skipped; "--out=a b" also gives only b, but there the value is part of
  // the option and nothing more is skipped. A lone "-" counts as positional, and after "--" so
  // does everything, even names that begin with a dash.
  for (int i = 1; i < arguments.size() && static_cast<std::size_t>(i) < paths.size(); ++i) {
    const QString& a = arguments[i];
    if (namesOnly || a == QLatin1String("-") || !a.startsWith('-')) {
      positional.push_back(paths[static_cast<std::size_t>(i)]);
    } else if (a == QLatin1String("--")) {
      namesOnly = true;
    } else if (a.startsWith(QLatin1String("--")) && !a.contains('=') && valueOptions.contains(a.mid(2))) {
      ++i;  // its value
    }
  }
  return positional;
}

int PrintCommandLineAnswer(const QString& answer, bool refused) {
  const QByteArray text = ConsoleBytes(answer) + '\n';
  std::FILE* out = refused ? stderr : stdout;
  std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), out);
  std::fflush(out);
  return refused ? 2 : 0;
}
