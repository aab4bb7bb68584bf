// Recent recordings: the list kept in the user's settings (here a private settings
// folder), and Other functions › Recent recordings in the window.

#include <QAction>
#include <QRegularExpression>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QStyleOptionMenuItem>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "look/qt_path.h"
#include "player/recent_recordings.h"
#include "player/recent_recordings_menu.h"
#include "tests/window_fixture.h"

namespace {

namespace fs = std::filesystem;

class RecentRecordingsTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string settingsFolder;

  void SetUp() override {
#ifndef _WIN32
    // The user's settings, at the platform's normal place, moved into this test's folder.
    settingsFolder = dir.file("settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, PathToQt(settingsFolder));
#endif
    ForgetSettings();
  }
  // No settings kept yet, as for a new user. On Windows the user's settings are the
  // registry, which cannot be moved: the program's key is emptied, and the cases take
  // turns (RESOURCE_LOCK in tests/CMakeLists.txt).
  void ForgetSettings() {
#ifdef _WIN32
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Vantrel", "Vantrel Player").clear();
#else
    fs::remove_all(fs::u8path(settingsFolder));
#endif
  }
  std::string SettingsFile() const { return settingsFolder + "/Vantrel/Vantrel Player.conf"; }

  // What the settings hold, read straight from where the platform keeps them: the
  // settings file on Linux, the program's registry key on Windows.
  static std::unique_ptr<QSettings> Stored(const std::string& settingsFile) {
#ifdef _WIN32
    (void)settingsFile;
    return std::make_unique<QSettings>("HKEY_CURRENT_USER\\Software\\Vantrel\\Vantrel Player",
                                       QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(PathToQt(settingsFile), QSettings::IniFormat);
#endif
  }

  // A recording of three frames named `name` in the test's folder.
  std::string Recording(const std::string& name) {
    const std::string path = dir.file(name);
    fs::create_directories(fs::u8path(path).parent_path());
    RecordingSpec spec;
    spec.frames = 3;
    EXPECT_TRUE(WriteRecording(path, spec));
    return path;
  }

  std::vector<QAction*> RecordingItems(RecentRecordingsMenu& menu) {
    emit menu.aboutToShow();
    std::vector<QAction*> items;
    for (QAction* a : menu.actions()) {
      if (a->isSeparator()) break;
      items.push_back(a);
    }
    return items;
  }
};

TEST_F(RecentRecordingsTest, TheLastTenMostRecentFirstEachOnceKeptForTheNextRun) {
  struct Row {
    const char* description;
    std::vector<int> opened;  // recording numbers, in the order opened
    std::vector<int> listed;  // what the list then holds, first to last
  } rows[] = {
      {"three: the most recent first", {1, 2, 3}, {3, 2, 1}},
      {"one opened again goes to the front, once", {1, 2, 3, 1}, {1, 3, 2}},
      {"the same twice running: once", {4, 4}, {4}},
      {"twelve: the ten most recent", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {12, 11, 10, 9, 8, 7, 6, 5, 4, 3}},
      {"an old one again after ten others", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1}, {1, 11, 10, 9, 8, 7, 6, 5, 4, 3}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.description);
    ForgetSettings();
    std::vector<std::string> want;
    for (const int n : r.listed) want.push_back(dir.file("REC" + std::to_string(n) + ".DAT"));
    {
      const auto recent = RecentRecordings::OfUser();
      EXPECT_TRUE(recent->paths().empty());
      for (const int n : r.opened) recent->add(dir.file("REC" + std::to_string(n) + ".DAT"));
      EXPECT_EQ(recent->paths(), want);
      EXPECT_EQ(recent->lastFolder(), dir.path());
    }
    // The next run reads the same list back.
    EXPECT_EQ(RecentRecordings::OfUser()->paths(), want);
  }
  // The settings hold nothing but the paths (the last row's ten and their count).
  const auto stored = Stored(SettingsFile());
  const QStringList keys = stored->allKeys();
  EXPECT_EQ(keys.size(), 11);
  const QRegularExpression pathKey("^recentRecordings/([1-9]|10)/path$");
  for (const QString& key : keys) {
    const QString value = stored->value(key).toString();
    EXPECT_TRUE(key == "recentRecordings/size" ||
                (pathKey.match(key).hasMatch() && value.startsWith(PathToQt(dir.path()))))
        << key.toStdString() << "=" << value.toStdString();
  }
}

TEST_F(RecentRecordingsTest, ANameThatIsNotUtf8IsKeptByItsBytes) {
  SKIP_ON_WINDOWS("every name is Unicode");
  const std::string odd = dir.file("caf\xE9 \xFF.DAT");
  const std::string plain = dir.file("录像.DAT");
  {
    const auto recent = RecentRecordings::OfUser();
    recent->add(odd);
    recent->add(plain);
  }
  EXPECT_EQ(RecentRecordings::OfUser()->paths(), (std::vector<std::string>{plain, odd}));
}

TEST_F(RecentRecordingsTest, SettingsThatCannotBeReadOrWrittenNeverStopTheProgram) {
  SKIP_ON_WINDOWS("the settings are the registry, with no file to put a folder at");
  // A folder where the settings file belongs: it can be neither read nor written.
  fs::create_directories(SettingsFile());
  const auto recent = RecentRecordings::OfUser();
  EXPECT_TRUE(recent->paths().empty());
  const std::string a = Recording("A.DAT");
  // The list still works for this run, and the window with it.
  TestPlayer player(dir.path());
  player.form->setRecentRecordings(recent.get());
  player.open(a);
  EXPECT_EQ(player.state.fileState, FileState::Loaded);
  EXPECT_EQ(recent->paths(), std::vector<std::string>{a});
  EXPECT_TRUE(fs::is_directory(SettingsFile())) << "nothing was written";
}

// Settings edited by hand: what is not a path is left out.
TEST_F(RecentRecordingsTest, SettingsOfRubbishGiveNoPaths) {
#ifdef _WIN32
  // Registry values of kinds the list never writes.
  {
    const auto stored = Stored("");
    stored->setValue("recentRecordings/size", 99);
    stored->setValue("recentRecordings/1/path", 7);
    stored->setValue("recentRecordings/2/path", QStringList{"a", "b"});
    stored->setValue("recentRecordings/3/path", "");
  }
#else
  // A file of rubbish.
  fs::create_directories(fs::u8path(SettingsFile()).parent_path());
  ASSERT_TRUE(WriteFileBytes(SettingsFile(), {'[', 'r', 'e', 'c', 'e', 'n', 't', 'R', 'e', 'c', 'o', 'r', 'd', 'i', 'n',
                                              'g', 's', ']', '\n', 's', 'i', 'z', 'e', '=', '9', '9', '\n', 0xFF, 0x00}));
#endif
  EXPECT_TRUE(RecentRecordings::OfUser()->paths().empty());
}

TEST_F(RecentRecordingsTest, TheMenuListsNamesWithTheirFoldersAndOpensTheChosen) {
  const std::string a = Recording("one/A & B.DAT");
  const std::string b = Recording("two/B.DAT");
  const auto recent = RecentRecordings::OfUser();
  TestPlayer player(dir.path());
  player.form->setRecentRecordings(recent.get());
  RecentRecordingsMenu& menu = *player.form->controls().recentRecordingsMenu;
  EXPECT_EQ(menu.title(), "Recent recordings");
  EXPECT_FALSE(menu.menuAction()->isEnabled()) << "off while the list is empty";
  EXPECT_TRUE(player.form->controls().N3->menu()->actions().contains(menu.menuAction()));

  // Only what opened goes in: not a cancel, not a file that cannot be opened.
  player.open(a);
  player.open(b);
  player.open("");
  player.open(dir.file("GONE.DAT"));
  EXPECT_EQ(player.prompts.errors, std::vector<std::string>{"file error!"});
  EXPECT_EQ(recent->paths(), (std::vector<std::string>{b, a}));
  EXPECT_EQ(recent->lastFolder(), dir.file("two"));

  std::vector<QAction*> items = RecordingItems(menu);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(menu.menuAction()->isEnabled());
  EXPECT_EQ(items[0]->text(), "B.DAT");
  EXPECT_EQ(items[0]->toolTip().toStdString(), dir.file("two"));
  EXPECT_EQ(items[1]->text(), "A && B.DAT") << "the '&' is a letter of the name";
  EXPECT_EQ(items[1]->toolTip().toStdString(), dir.file("one"));
  EXPECT_EQ(menu.actions().back()->text(), "Clear the list");

  // Choosing one opens it as Load File does, and puts it first.
  items[1]->trigger();
  EXPECT_EQ(player.state.fileState, FileState::Loaded);
  EXPECT_EQ(player.state.recordingPath, a);
  EXPECT_EQ(player.form->controls().Label5->text(), "3");
  EXPECT_EQ(recent->paths(), (std::vector<std::string>{a, b}));

  menu.actions().back()->trigger();
  EXPECT_TRUE(recent->paths().empty());
  EXPECT_TRUE(RecentRecordings::OfUser()->paths().empty()) << "the cleared list is kept";
  emit menu.aboutToShow();
  EXPECT_FALSE(menu.menuAction()->isEnabled());
}

TEST_F(RecentRecordingsTest, AMissingRecordingIsGreyedAndChoosingItTakesItOffWithALine) {
  // All three written first: they share the folder's INDEX.CFG, which the player holds
  // while a recording is open.
  const std::string kept = Recording("KEPT.DAT");
  const std::string gone = Recording("GONE.DAT");
  const std::string third = Recording("THIRD.DAT");
  const auto recent = RecentRecordings::OfUser();
  TestPlayer player(dir.path());
  player.form->setRecentRecordings(recent.get());
  player.open(gone);
  player.open(kept);
  ASSERT_EQ(recent->paths(), (std::vector<std::string>{kept, gone}));
  player.open(third);
  fs::remove(gone);

  RecentRecordingsMenu& menu = *player.form->controls().recentRecordingsMenu;
  std::vector<QAction*> items = RecordingItems(menu);
  ASSERT_EQ(items.size(), 3u);
  ASSERT_EQ(items[2]->text(), "GONE.DAT");
  ASSERT_TRUE(RunEventsUntil([&] { return !menu.lookingUp(); })) << "the lookup did not answer";
  EXPECT_FALSE(RecentRecordingsMenu::isMissing(items[1]));
  EXPECT_TRUE(RecentRecordingsMenu::isMissing(items[2]));
  // Drawn in the colour of an item that is off, yet it can be chosen.
  const QStyleOptionMenuItem present = menu.itemLook(items[1]);
  const QStyleOptionMenuItem missing = menu.itemLook(items[2]);
  EXPECT_EQ(missing.palette.color(QPalette::Active, QPalette::Text),
            present.palette.color(QPalette::Disabled, QPalette::Text));
  EXPECT_NE(present.palette.color(QPalette::Active, QPalette::Text),
            present.palette.color(QPalette::Disabled, QPalette::Text));
  EXPECT_TRUE(items[2]->isEnabled());

  items[2]->trigger();
  EXPECT_EQ(player.prompts.errors,
            std::vector<std::string>{"The recording is no longer there: " + gone + "\nIt is taken off the list."});
  EXPECT_EQ(recent->paths(), (std::vector<std::string>{third, kept}));
  EXPECT_EQ(player.state.recordingPath, third) << "the recording shown stays";
  EXPECT_EQ(RecordingItems(menu).size(), 2u);
  EXPECT_EQ(RecentRecordings::OfUser()->paths(), recent->paths());
}

TEST_F(RecentRecordingsTest, ALookupThatDoesNotAnswerNeverHoldsTheMenuAndOnlyOneRuns) {
  const std::string one = Recording("ONE.DAT");
  const std::string two = Recording("TWO.DAT");
  const auto recent = RecentRecordings::OfUser();
  TestPlayer player(dir.path());
  player.form->setRecentRecordings(recent.get());
  player.open(one);
  player.open(two);
  fs::remove(one);

  // A share that does not answer until released; what it shares with the worker outlives
  // this test.
  struct Held {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    std::atomic<int> asked{0};
  };
  const auto held = std::make_shared<Held>();
  RecentRecordingsMenu& menu = *player.form->controls().recentRecordingsMenu;
  ASSERT_TRUE(RunEventsUntil([&] { return !menu.lookingUp(); }));
  menu.setPathCheck([held](const std::string& path) {
    ++held->asked;
    std::unique_lock<std::mutex> lock(held->mutex);
    held->released.wait(lock, [&] { return held->open; });
    return fs::exists(fs::u8path(path));
  });
  // The items are there at once, none greyed yet, and opening the menu again starts no
  // second lookup beside the held one.
  for (int i = 0; i < 3; ++i) {
    const std::vector<QAction*> items = RecordingItems(menu);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(RecentRecordingsMenu::isMissing(items[0]));
    EXPECT_FALSE(RecentRecordingsMenu::isMissing(items[1]));
  }
  EXPECT_TRUE(RunEventsUntil([&] { return held->asked.load() == 1; }));
  EXPECT_TRUE(menu.lookingUp());
  EXPECT_EQ(held->asked.load(), 1);

  {
    std::lock_guard<std::mutex> lock(held->mutex);
    held->open = true;
  }
  held->released.notify_all();
  ASSERT_TRUE(RunEventsUntil([&] { return !menu.lookingUp(); })) << "the lookup did not answer";
  std::vector<QAction*> items;
  for (QAction* a : menu.actions()) {
    if (a->isSeparator()) break;
    items.push_back(a);
  }
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1]->text(), "ONE.DAT");
  EXPECT_FALSE(RecentRecordingsMenu::isMissing(items[0]));
  EXPECT_TRUE(RecentRecordingsMenu::isMissing(items[1])) << "greyed once the answer came";
  EXPECT_EQ(held->asked.load(), 2);
}

}  // namespace
