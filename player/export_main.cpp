// vantrel-export: a stretch of a recording exported without the window, the same files
// as the Export video dialog writes.

#include <QGuiApplication>
#include <csignal>

#include "look/qt_path.h"
#include "look/window_look.h"
#include "player/command_line.h"
#include "player/export_command.h"
#include "texts/text_language.h"

namespace {

ExportControl g_control;

// Ctrl+C cancels as the dialog's Cancel does: the export removes what it has begun.
extern "C" void OnInterrupt(int) { g_control.cancel.store(true); }

}  // namespace

int main(int argc, char** argv) {
  // The same words as the Export video dialog, in the system's language.
  SetShownLanguage(SystemTextLanguage());
  // The annotated copy's band is drawn with the windows' font, which needs Qt's GUI
  // side; the program shows nothing, so on Linux it needs no display either.
#ifndef _WIN32
  qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
  QGuiApplication app(argc, argv);
  AddFontsBesideProgram();
  const QStringList arguments = QCoreApplication::arguments();
  const ExportCommandLine commandLine = ReadExportCommandLine(arguments, ArgumentPaths(arguments, argc, argv));
  if (commandLine.action != ExportCommandLine::Action::Export) {
    return PrintCommandLineAnswer(commandLine.text, commandLine.action == ExportCommandLine::Action::Refused);
  }
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  return RunExportCommand(commandLine, stdout, stderr, g_control);
}
