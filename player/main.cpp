// Start-up: module state, the application object, the main window, then the hidden
// time-sync window, and the message loop.

#include <QFile>
#include <QIcon>
#include <QTimer>
#include <filesystem>
#include <string>
#include <thread>

#include "jpeg_decoder.h"
#include "player_application.h"
#include "player_state.h"
#include "qt_prompts.h"
#include "qt_text.h"
#include "text_table.h"
#include "unit1.h"
#include "unit2.h"

namespace {

// The player state lives for the whole run; its paths are fixed here, from the
// directory the program was started in, before any window exists.
PlayerState g_player;

std::string CurrentDirectory() {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::current_path(ec);
  return ec ? std::string(".") : dir.string();
}

}  // namespace

int main(int argc, char** argv) {
  MainTexts();
  TimeSyncTexts();
  g_player.paths = PathsFromStartDir(CurrentDirectory());

  // The splash picture decodes on a thread of its own while the application object
  // connects to the display and the window is built; its bytes are compiled in.
  QFile splashFile(":/resources/splash.jpg");
  const QByteArray splash = splashFile.open(QIODevice::ReadOnly) ? splashFile.readAll() : QByteArray();
  Picture splashPicture;
  std::thread splashDecode([&] {
    if (!DecodeJpeg(reinterpret_cast<const std::uint8_t*>(splash.constData()),
                    static_cast<std::size_t>(splash.size()), splashPicture)) {
      splashPicture = Picture();
    }
  });

  // The menu stays inside the window; asking the desktop for a global menu bar costs
  // a round trip on the message bus before the window can show.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  PlayerApplication app(argc, argv);

  QtPrompts mainPrompts(nullptr, Text(MainTexts().title));
  splashDecode.join();
  TForm1 form1(g_player, mainPrompts, std::move(splashPicture));
  mainPrompts.setOwner(&form1);

  QtPrompts syncPrompts(nullptr, Text(TimeSyncTexts().title));
  TForm2 form2(QString::fromStdString(g_player.paths.StartDir), syncPrompts);
  syncPrompts.setOwner(&form2);
  QObject::connect(&form1, &TForm1::syncTimeRequested, &form2, &TForm2::N4Click);

  form1.show();
  // The icon's first image read sets up Qt's image readers, which the window need not
  // wait for: it is set as soon as the loop runs, before any box can show.
  QTimer::singleShot(0, &app, [&app] { app.setWindowIcon(QIcon(":/resources/icon.png")); });
  return app.exec();
}
