// Start-up: module state, the command line, the application object, the main window,
// then the hidden time-sync window, the recording named on the command line, and the
// message loop.

#include <QFile>
#include <QIcon>
#include <filesystem>
#include <string>

#include "player/command_line.h"
#include "player/player_application.h"
#include "player/program_end.h"
#include "player/qt_translation.h"
#include "recording/player_state.h"
#include "player/qt_prompts.h"
#include "player/recent_recordings.h"
#include "look/qt_path.h"
#include "look/qt_text.h"
#include "texts/text_language.h"
#include "texts/text_table.h"
#include "player/unit1.h"
#include "player/window_placement.h"
#include "timesync/unit2.h"

namespace {

// The player state lives for the whole run; its paths are fixed here, from the
// directory the program was started in, before any window exists.
PlayerState g_player;

std::string CurrentDirectory() {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::current_path(ec);
  // UTF-8 on every platform; on Linux the file system's own bytes, as they are.
  return ec ? std::string(".") : dir.u8string();
}

}  // namespace

int main(int argc, char** argv) {
  // The column of the text tables every window shows, before anything uses one.
  SetShownLanguage(SystemTextLanguage());
  // Module state first, before the application object: each call fills a text table
  // (built on first use) and its result is not needed here, so no window, handler or
  // nested loop is ever the first to build one.
  MainTexts();
  TimeSyncTexts();
  KeyTexts();
  SliderHintTexts();
  g_player.paths = PathsFromStartDir(CurrentDirectory());

  // The help and the version need no display: answered before the application object,
  // from the arguments as given. A line refused here may only hold Qt's own options,
  // which the application object takes out; it is read again below.
  {
    QStringList given;
    for (int i = 0; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
    const PlayerCommandLine early = ReadPlayerCommandLine(given, {});
    if (early.action == PlayerCommandLine::Action::Help || early.action == PlayerCommandLine::Action::Version) {
      return PrintCommandLineAnswer(early.text, false);
    }
  }

  // The menu stays inside the window; asking the desktop for a global menu bar costs
  // a round trip on the message bus before the window can show.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  PlayerApplication app(argc, argv);
  InstallQtTranslation(app, ShownLanguage());
  app.setWindowIcon(QIcon(":/resources/icon.png"));
  const QStringList arguments = QCoreApplication::arguments();
  const PlayerCommandLine commandLine = ReadPlayerCommandLine(arguments, ArgumentPaths(arguments, argc, argv));
  if (commandLine.action != PlayerCommandLine::Action::Start) {
    return PrintCommandLineAnswer(commandLine.text, commandLine.action == PlayerCommandLine::Action::Refused);
  }

  QFile splashFile(":/resources/splash.jpg");
  const QByteArray splash = splashFile.open(QIODevice::ReadOnly) ? splashFile.readAll() : QByteArray();

  QtPrompts mainPrompts(nullptr, Text(MainTexts().title));
  TForm1 form1(g_player, mainPrompts, splash);
  mainPrompts.setOwner(&form1);
  const std::unique_ptr<RecentRecordings> recent = RecentRecordings::OfUser();
  form1.setRecentRecordings(recent.get());
  mainPrompts.setStartFolder([&recent] { return recent->lastFolder(); });

  QtPrompts syncPrompts(nullptr, Text(TimeSyncTexts().title));
  TForm2 form2(PathToQt(g_player.paths.StartDir), syncPrompts);
  syncPrompts.setOwner(&form2);
  form1.placement().alsoBeside(form2);
  QObject::connect(&form1, &TForm1::syncTimeRequested, &form2, &TForm2::N4Click);
  QObject::connect(&form2, &TForm2::clockFileWritten, &form1, &TForm1::clockFileWritten);

  form1.show();
  // Opened from the message loop, once the window is up: its boxes then belong to it.
  if (!commandLine.file.empty()) {
    QMetaObject::invokeMethod(
        &form1, [&form1, &commandLine] { form1.openFile(commandLine.file); }, Qt::QueuedConnection);
  }
  EndProgram(g_player, app.exec());
}
