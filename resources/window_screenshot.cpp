// Makes the picture the AppStream description shows: the player's main window with a
// sample recording open, read back from the X server it is shown on.
//   window-screenshot OUT.png   (with DISPLAY naming an X server)

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <cstdio>
#include <string>

#include "player/player_application.h"
#include "recording/player_state.h"
#include "tools/recording_writer.h"
#include "player/unit1.h"

namespace {

// Answers the open dialog with the sample recording; no box is expected.
class SampleFilePrompts : public Prompts {
 public:
  explicit SampleFilePrompts(std::string path) : m_path(std::move(path)) {}
  std::string chooseFile() override { return m_path; }
  void showError(const std::string& text) override { std::fprintf(stderr, "error box: %s\n", text.c_str()); }
  void showInformation(const std::string&) override {}
  void showNotice(const std::string&) override {}

 private:
  std::string m_path;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window-screenshot OUT.png\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  PlayerApplication app(argc, argv);

  QTemporaryDir dir;
  const std::string recording = dir.filePath("VIDEO01.DAT").toStdString();
  RecordingSpec spec;
  spec.frames = 60;
  if (!dir.isValid() || !WriteRecording(recording, spec)) {
    std::fprintf(stderr, "window-screenshot: cannot write the sample recording\n");
    return 1;
  }

  PlayerState state;
  state.paths = PathsFromStartDir(dir.path().toStdString());
  SampleFilePrompts prompts(recording);
  TForm1 form(state, prompts, QByteArray());
  form.show();
  form.BitBtn1Click();
  while (form.headerScanner().scanning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  while (!form.windowHandle()->isExposed()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  form.repaint();
  QCoreApplication::processEvents();

  const QPixmap shot = form.windowHandle()->screen()->grabWindow(form.winId());
  if (shot.isNull() || !shot.toImage().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "window-screenshot: cannot grab the window or write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
