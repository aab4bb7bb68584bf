#include "player/player_application.h"

#include <exception>

#include "player/qt_prompts.h"
#include "look/window_look.h"

PlayerApplication::PlayerApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The name the task bar shows.
  setApplicationName(QStringLiteral(VANTREL_APP_NAME));
  // The menu entry's name, so the desktop ties the window to its entry and icon (on
  // Wayland it is the window's application ID).
  setDesktopFileName(QStringLiteral(VANTREL_APP_ID));
  // Where the families the windows name are not the system's own (the Windows zip),
  // they come in a fonts folder beside the program.
  AddFontsBesideProgram();
  // Dialogs and message boxes too: file and folder names are often Chinese.
  setFont(WithWindowFamilies(font()));
  reportException = ShowExceptionBox;
}

bool PlayerApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    reportException(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    reportException(QStringLiteral("Unknown error"));
  }
  return false;
}
