// The player's start-up and shutdown as the program does them, driven over its standard
// input so a test can time how long the process takes to end after its window closes.
//   player_probe RECORDING
// opens RECORDING through Load File and prints "scanned" once its header scan is over
// (or at once, if the scan is held); then reads commands, one a line:
//   play   presses Play and prints "playing" once the play loop runs
//   export VIDEO  exports the whole recording to VIDEO through the Export video dialog and
//          prints "exporting" once its worker runs
//   go N   opens Go to time and presses Go N times, each for another time; prints
//          "going" when the last one waits for its lookup
//   close  closes the main window as the user does; asked whether to cancel an export,
//          it answers Yes
// and ends as the program does once its message loop returns.

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <QLineEdit>
#include <QPushButton>

#include "player/export_dialog.h"
#include "player/go_to_time_dialog.h"
#include "player/player_application.h"
#include "player/program_end.h"
#include "recording/player_state.h"
#include "recording/prompts.h"
#include "texts/text_table.h"
#include "player/unit1.h"
#include "timesync/unit2.h"

namespace {

PlayerState g_player;

// Answers the file dialog with the one recording; every box is written to stderr.
class ProbePrompts : public Prompts {
 public:
  explicit ProbePrompts(std::string file) : m_file(std::move(file)) {}
  std::string chooseFile() override { return std::exchange(m_file, std::string()); }
  void showError(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
  void showInformation(const std::string& text) override { std::fprintf(stderr, "information: %s\n", text.c_str()); }
  void showNotice(const std::string& text) override { std::fprintf(stderr, "notice: %s\n", text.c_str()); }
  bool askYesNo(const std::string& text) override {
    std::fprintf(stderr, "question: %s\n", text.c_str());
    return true;
  }

 private:
  std::string m_file;
};

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s RECORDING\n", argv[0]);
    return 2;
  }
  MainTexts();
  TimeSyncTexts();
  char cwd[4096];
  g_player.paths = PathsFromStartDir(::getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".");

  PlayerApplication app(argc, argv);
  ProbePrompts prompts(argv[1]);
  TForm1 form1(g_player, prompts, QByteArray());
  ProbePrompts syncPrompts("");
  TForm2 form2(QString::fromStdString(g_player.paths.StartDir), syncPrompts);
  form1.show();

  form1.BitBtn1Click();
  if (!form1.headerScanner().scanning()) Say("scanned");
  QObject::connect(&form1.headerScanner(), &HeaderScanner::finished, [] { Say("scanned"); });

  QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&commands, &QSocketNotifier::activated, [&] {
    char line[64] = {};
    const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
    if (n <= 0) {
      commands.setEnabled(false);
      return;
    }
    const std::string command(line, static_cast<std::size_t>(n));
    if (command.rfind("play", 0) == 0) {
      // Pressed from the event loop, as a click would be.
      QTimer::singleShot(0, &form1, [&form1] { form1.BitBtn2Click(); });
      QTimer::singleShot(50, &form1, [&form1] {
        if (form1.playing()) Say("playing");
      });
    } else if (command.rfind("export ", 0) == 0) {
      const std::string video = command.substr(7, command.find('\n') - 7);
      form1.setDialogRunner([video](QDialog& dialog) {
        auto& exportDialog = dynamic_cast<ExportDialog&>(dialog);
        exportDialog.fromEdit->setText("0");
        exportDialog.toEdit->setText(QString::number(g_player.FrameCount() - 1));
        exportDialog.nameEdit->setText(QString::fromStdString(video));
        exportDialog.exportButton->click();
        return dialog.result();
      });
      form1.controls().exportVideoItem->trigger();
      if (form1.exportRunning()) Say("exporting");
    } else if (command.rfind("go ", 0) == 0) {
      form1.timeJump().open();
      GoToTimeDialog* dialog = form1.timeJump().dialog();
      const int presses = std::atoi(command.c_str() + 3);
      for (int i = 0; i < presses; ++i) {
        dialog->setTyped("2010/04/02", QString("15:%1:%2").arg(32 + i / 60, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')));
        dialog->goButton->click();
      }
      if (form1.timeJump().waiting()) Say("going");
    } else if (command.rfind("close", 0) == 0) {
      form1.close();
    }
  });
  EndProgram(g_player, app.exec());
}
