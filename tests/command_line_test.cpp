// The player's command line: what each kind of argument gives, in the window (a file
// opened as Load File opens it) or as the program's output and exit status.

#include <QLabel>
#include <QProcess>
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>

#include "look/qt_path.h"
#include "player/command_line.h"
#include "tests/window_fixture.h"

namespace {

using Action = PlayerCommandLine::Action;

// The arguments as the system hands them over: the program's own form of each path, and
// Qt's list of them as it builds it.
PlayerCommandLine Read(const std::vector<std::string>& given) {
  std::vector<std::string> bytes{"vantrel-player"};
  bytes.insert(bytes.end(), given.begin(), given.end());
  std::vector<char*> argv;
  QStringList arguments;
  for (std::string& b : bytes) {
    argv.push_back(b.data());
    arguments << PathToQt(b);
  }
  return ReadPlayerCommandLine(arguments, ArgumentPaths(arguments, static_cast<int>(argv.size()), argv.data()));
}

class CommandLineTest : public ::testing::Test {
 protected:
  TempDir dir;
  // `name` in the test's folder; "" stays "".
  std::string at(const std::string& name) const { return name.empty() ? name : dir.file(name); }

  void SetUp() override {
    RecordingSpec spec;
    spec.frames = 4;
    for (const char* name : {"VIDEO01.DAT", "录像 Überwachung.DAT", "-dash.DAT"}) ASSERT_TRUE(WriteRecording(at(name), spec));
    ASSERT_TRUE(std::filesystem::create_directory(at("FOLDER.DAT")));
  }

  struct Row {
    const char* description;
    std::vector<std::string> arguments;  // a leading '@' is a name in the test's folder
    Action action;
    std::string opened;  // the file the window is to open, "" for none
    FileState state;     // after the opening
    std::vector<std::string> errors;
    const char* text;  // what the output starts with, for the rows that print
    const char* total = "";  // the total text once opened; "4" is a recording's frame 0 shown
  };
  // Reads the row's command line and, where it starts the window, opens what it names.
  void Check(const Row& r) const;
};

TEST_F(CommandLineTest, EachArgumentOpensAsLoadFileWouldOrTellsWhatItIs) {
  const Row rows[] = {
      {"no argument: the window starts empty", {}, Action::Start, "", FileState::NoFile, {}, ""},
      {"a good recording: its frame 0 shows", {"@VIDEO01.DAT"}, Action::Start, "VIDEO01.DAT", FileState::Loaded, {}, "", "4"},
      {"a missing file: \"file error!\"", {"@GONE.DAT"}, Action::Start, "GONE.DAT", FileState::FileError,
       {"file error!"}, ""},
      {"a folder: \"file error!\"", {"@FOLDER.DAT"}, Action::Start, "FOLDER.DAT", FileState::FileError,
       {"file error!"}, ""},
      {"a name in Chinese and German with blanks", {"@录像 Überwachung.DAT"}, Action::Start,
       "录像 Überwachung.DAT", FileState::Loaded, {}, "", "4"},
      {"a name starting with '-' after \"--\"", {"--", "@-dash.DAT"}, Action::Start, "-dash.DAT", FileState::Loaded,
       {}, "", "4"},
      {"--help", {"--help"}, Action::Help, "", FileState::NoFile, {}, "Usage: vantrel-player [FILE]\n"},
      {"-h, with a file as well", {"-h", "@VIDEO01.DAT"}, Action::Help, "", FileState::NoFile, {},
       "Usage: vantrel-player [FILE]\n"},
      {"--version", {"--version"}, Action::Version, "", FileState::NoFile, {}, "Vantrel Player Version:V2.8"},
      {"an unknown option: named, then the usage", {"--frame=3", "@VIDEO01.DAT"}, Action::Refused, "",
       FileState::NoFile, {}, "Unknown option: frame\nUsage: vantrel-player [FILE]"},
      {"two files", {"@VIDEO01.DAT", "@-dash.DAT"}, Action::Refused, "", FileState::NoFile, {},
       "One file at most.\nUsage: vantrel-player [FILE]"},
  };
  for (const Row& r : rows) Check(r);
}

// Names only Linux can have: a FIFO, and bytes that are not UTF-8 (Windows names are
// Unicode).
TEST_F(CommandLineTest, AFifoOrANameThatIsNotUtf8OpensAsLoadFileWould) {
  SKIP_ON_WINDOWS("no FIFOs, and every name is Unicode");
  ASSERT_TRUE(MakeFifo(at("PIPE.DAT")));
  RecordingSpec spec;
  spec.frames = 4;
  ASSERT_TRUE(WriteRecording(at("caf\xE9 \xFF.DAT"), spec));
  const Row rows[] = {
      {"a FIFO: opened as Load File opens one, no frame and no wait for a writer", {"@PIPE.DAT"}, Action::Start,
       "PIPE.DAT", FileState::Loaded, {}, "", "0"},
      {"a name that is not UTF-8: opened by its bytes", {"@caf\xE9 \xFF.DAT"}, Action::Start, "caf\xE9 \xFF.DAT",
       FileState::Loaded, {}, "", "4"},
  };
  for (const Row& r : rows) Check(r);
}

void CommandLineTest::Check(const Row& r) const {
  SCOPED_TRACE(r.description);
  std::vector<std::string> given;
  for (const std::string& a : r.arguments) given.push_back(a.rfind('@', 0) == 0 ? at(a.substr(1)) : a);
  const PlayerCommandLine commandLine = Read(given);
  EXPECT_EQ(commandLine.action, r.action);
  EXPECT_EQ(commandLine.file, at(r.opened));
  if (r.text[0] == '\0') {
    EXPECT_TRUE(commandLine.text.isEmpty()) << commandLine.text.toStdString();
  } else {
    EXPECT_TRUE(commandLine.text.startsWith(QString::fromUtf8(r.text))) << commandLine.text.toStdString();
  }
  if (r.action != Action::Start) return;

  // As the program does once its window shows.
  TestPlayer player(dir.path());
  if (!commandLine.file.empty()) player.form->openFile(commandLine.file);
  EXPECT_EQ(player.state.fileState, r.state);
  EXPECT_EQ(player.prompts.errors, r.errors);
  if (r.state == FileState::Loaded) {
    EXPECT_EQ(player.state.recordingPath, at(r.opened));
    EXPECT_EQ(player.form->controls().Label5->text(), r.total);
  }
  if (std::string(r.total) == "4") {
    // Frame 0 is what shows: its picture is the one the loader wrote out.
    EXPECT_EQ(player.state.LastShownFrame, 0);
    EXPECT_EQ(ReadFileBytes(player.state.paths.TempPicturePath), PictureBytes(ReadFileBytes(at(r.opened)), 0));
  }
  // Whatever the argument gave, Load File works on.
  player.open(at("VIDEO01.DAT"));
  EXPECT_EQ(player.state.fileState, FileState::Loaded);
  EXPECT_EQ(player.prompts.errors, r.errors);
}

// The real program: what it prints where, and its exit status, for the command lines
// that never show the window.
TEST(PlayerProgramTest, HelpVersionAndRefusalsPrintWhereTheyBelongAndExitAsSaid) {
  struct Row {
    const char* description;
    QStringList arguments;
    int status;
    const char* out;  // what standard output starts with ("" for nothing at all)
    const char* err;  // what standard error holds
  } rows[] = {
      {"--help", {"--help"}, 0, "Usage: vantrel-player [FILE]\n", ""},
      {"--version", {"--version"}, 0, "Vantrel Player Version:V2.8 (2010/04/02)\n", ""},
      {"an unknown option", {"--bogus"}, 2, "", "Unknown option: bogus\nUsage: vantrel-player [FILE]\n"},
      {"an unknown option beside Qt's own", {"-platform", "offscreen", "-x"}, 2, "",
       "Unknown option: x\nUsage: vantrel-player [FILE]\n"},
      {"two files", {"A.DAT", "B.DAT"}, 2, "", "One file at most.\nUsage: vantrel-player [FILE]\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.description);
    QProcess program;
    // Only the program's own lines: Qt's notes on a missing runtime folder stay out.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_LOGGING_RULES", "*=false");
    program.setProcessEnvironment(env);
    program.start(VANTREL_PLAYER_PROGRAM, r.arguments);
    ASSERT_TRUE(program.waitForFinished(-1));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), r.status);
    const QByteArray out = program.readAllStandardOutput();
    if (r.out[0] == '\0') {
      EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    } else {
      EXPECT_TRUE(out.startsWith(AsPrinted(r.out).c_str())) << out.toStdString();
    }
    EXPECT_EQ(program.readAllStandardError().toStdString(), AsPrinted(r.err));
  }
}

// The real program speaks the language of the system's locale settings: its usage in the
// Chinese column where messages are Chinese, in English everywhere else.
TEST(PlayerProgramTest, TheLocaleSettingsChooseTheLanguageOfItsWords) {
  SKIP_ON_WINDOWS("there the display language of Windows chooses, not the environment");
  const struct {
    const char* description;
    QStringList settings;
    const char* usage;
  } rows[] = {
      {"LANG Chinese", {"LANG=zh_CN.UTF-8"}, "用法：vantrel-player [文件]\n"},
      {"LC_MESSAGES Chinese of Taiwan", {"LANG=en_US.UTF-8", "LC_MESSAGES=zh_TW.UTF-8"}, "用法：vantrel-player [文件]\n"},
      {"LC_ALL C over a Chinese LANG", {"LANG=zh_CN.UTF-8", "LC_ALL=C.UTF-8"}, "Usage: vantrel-player [FILE]\n"},
      {"LANG German", {"LANG=de_DE.UTF-8"}, "Usage: vantrel-player [FILE]\n"},
      {"nothing set", {}, "Usage: vantrel-player [FILE]\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.description);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"}) env.remove(name);
    for (const QString& setting : r.settings) env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    env.insert("QT_LOGGING_RULES", "*=false");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(VANTREL_PLAYER_PROGRAM, {"--help"});
    ASSERT_TRUE(program.waitForFinished(-1));
    EXPECT_EQ(program.exitCode(), 0);
    const QByteArray out = program.readAllStandardOutput();
    EXPECT_TRUE(out.startsWith(r.usage)) << out.toStdString();
  }
}

}  // namespace
