// Bookmarks with notes: set with B, listed, kept per recording across openings, and a
// damaged or unwritable bookmarks file that loses nothing.

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "player/bookmark_chooser.h"
#include "player/bookmark_dialogs.h"
#include "player/export_dialog.h"
#include "player/selection_slider.h"
#include "texts/review_texts.h"
#include "tests/window_fixture.h"

namespace {

// Drives the player's window as a user would and checks bookmarks in three places: the flags on
// the slider, the text of bookmarks.csv and the lines of actions.log. Dialogs are answered by a
// runner that each test installs before the key or menu item that opens the dialog; it stays in
// force until another replaces it. File choices are queued in `prompts`, which also gathers the
// messages shown. The last test needs no window and checks only the conversion between entries and
// file text.
std::string ReadText(const std::filesystem::path& path) {
  // Binary, so line ends and quotes are compared exactly as written. A file that cannot be opened
  // reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class BookmarksTest : public ShownWindowTest {
 protected:
  // The action log lies in the same folder, so tests reach it through parent_path().
  std::filesystem::path BookmarksFile() const { return std::filesystem::path(dir.path()) / "capture" / "bookmarks.csv"; }

  // Answers the note dialog by typing `note` and pressing Return, as a user does.
  void AnswerNotesWith(const std::string& note) {
    // `note` is captured by value because the runner is called later, after this function has
    // returned.
    form->setDialogRunner([this, note](QDialog& dialog) {
      dialog.show();
      auto* field = dialog.findChild<QLineEdit*>();
      EXPECT_NE(field, nullptr);
      // ASSERT cannot be used in a lambda that returns a value, so the missing field is reported
      // and the dialog given up. The cast keeps both returns of type int.
      if (!field) return int(QDialog::Rejected);
      QTest::keyClicks(field, QString::fromStdString(note));
      QTest::keyClick(field, Qt::Key_Return);
      // The main window takes the keys again once the dialog is gone.
      form->activateWindow();
      return dialog.result();
    });
  }
  // Moves forward by `frame` clicks from wherever the player stands: StepTo(7) and then StepTo(5)
  // ends at frame 12.
  void StepTo(int frame) {
    for (int i = 0; i < frame; ++i) form->controls().BitBtn5->click();
  }
  // Sent to the window and not to a chosen widget, so the key takes the same route as one typed by
  // a user.
  void Key(int key) { QTest::keyClick(form->windowHandle(), static_cast<Qt::Key>(key)); }
  std::vector<std::uint32_t> Flags() const { return form->controls().TrackBar1->bookmarks(); }
};

// The recording's frame n is stamped 15:30:12 plus n seconds, which gives :19 for frame 7 and :24
// for frame 12.
TEST_F(BookmarksTest, BSetsABookmarkWithItsNoteAndItIsThereAgainWhenTheRecordingIsOpenedAgain) {
  const std::string path = OpenRecordingFile(20);
  StepTo(7);
  AnswerNotesWith("car, plate, 7");
  Key(Qt::Key_B);
  StepTo(5);  // frame 12
  AnswerNotesWith("second \"look\"");
  Key(Qt::Key_B);
  EXPECT_EQ(Flags(), (std::vector<std::uint32_t>{7, 12}));
  const std::string saved = ReadText(BookmarksFile());
  // Position and frame number are both 7 here. The note holds commas and is therefore quoted; in
  // the second note each inner quote is also doubled.
  EXPECT_NE(saved.find(",7,7,2010/04/02 15:30:19,\"car, plate, 7\"\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find(",12,12,2010/04/02 15:30:24,\"second \"\"look\"\"\"\n"), std::string::npos) << saved;
  // Each is in the action log too.
  const std::string log = ReadText(BookmarksFile().parent_path() / "actions.log");
  EXPECT_NE(log.find("\"bookmark\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"change\":\"set\",\"frame\":7,\"frame_number\":7,\"recorded_time\":\"2010/04/02 15:30:19\",\"note\":\"car, plate, 7\""),
            std::string::npos)
      << log;

  // Another recording has none of them; the first one, opened again, has both.
  OpenRecordingFile(5, "OTHER.DAT");
  EXPECT_TRUE(Flags().empty());
  // The answer to the file prompt has to be queued before the click that asks for it.
  prompts.files.push_back(path);
  form->BitBtn1Click();
  EXPECT_EQ(Flags(), (std::vector<std::uint32_t>{7, 12}));

  // A new player started in the same folder keeps them too.
  TestPlayer again(dir.path());
  // The second player shares only the folder with the first, so its flags can have come from
  // nowhere but the disk.
  again.open(path);
  EXPECT_EQ(again.form->controls().TrackBar1->bookmarks(), (std::vector<std::uint32_t>{7, 12}));
  EXPECT_TRUE(prompts.errors.empty());
}

// Bookmarks are set at frames 3 and 9, then one step back shows frame 8, so that going to a
// bookmark is a visible change.
TEST_F(BookmarksTest, TheListGoesToABookmarkEditsItsNoteAndRemovesIt) {
  OpenRecordingFile(20);
  StepTo(3);
  AnswerNotesWith("first");
  Key(Qt::Key_B);
  StepTo(6);
  AnswerNotesWith("second");
  Key(Qt::Key_B);
  form->controls().BitBtn4->click();  // frame 8 shown

  form->setDialogRunner([this](QDialog& dialog) {
    auto* list = dynamic_cast<BookmarksDialog*>(&dialog);
    EXPECT_NE(list, nullptr);
    if (!list) return int(QDialog::Rejected);
    QTableWidget* table = list->table();
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), "3");
    EXPECT_EQ(table->item(0, 2)->text(), "2010/04/02 15:30:15");
    EXPECT_EQ(table->item(1, 3)->text(), "second");
    // A double-click on the first row shows its frame.
    emit table->cellDoubleClicked(0, 0);
    // Checked while the list is still open: the jump happens at the double-click, not when the
    // dialog closes.
    EXPECT_EQ(ShownFrame(), 3);
    EXPECT_EQ(state.CurrentFrame, 3);
    // The second one's note is edited in place; the first is removed.
    table->item(1, 3)->setText("second, edited");
    // Remove acts on the current row, so the first one is made current before the click.
    table->setCurrentCell(0, 0);
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
      if (button->text() == "Remove") button->click();
    }
    EXPECT_EQ(table->rowCount(), 1);
    // Rejected on purpose: the edit and the removal must already be saved, without the dialog
    // being accepted.
    return int(QDialog::Rejected);
  });
  QAction* item = nullptr;
  // The item is found by its exact text, ellipsis character included.
  for (QAction* a : form->controls().N3->menu()->actions()) {
    if (a->text() == "Bookmarks…") item = a;
  }
  ASSERT_NE(item, nullptr);
  item->trigger();
  EXPECT_EQ(Flags(), std::vector<std::uint32_t>{9});
  const std::string saved = ReadText(BookmarksFile());
  // An unreadable file would pass this line as empty text; the next check, which needs a line to
  // be present, rules that out.
  EXPECT_EQ(saved.find(",first"), std::string::npos) << saved;
  EXPECT_NE(saved.find(",9,9,2010/04/02 15:30:21,\"second, edited\"\n"), std::string::npos) << saved;
  const std::string log = ReadText(BookmarksFile().parent_path() / "actions.log");
  EXPECT_NE(log.find("\"change\":\"note\",\"frame\":9"), std::string::npos) << log;
  EXPECT_NE(log.find("\"change\":\"removed\",\"frame\":3"), std::string::npos) << log;
}

TEST_F(BookmarksTest, TheExportDialogOffersTheBookmarksAsFromAndTo) {
  OpenRecordingFile(20);
  // With none set, there is nothing to choose from.
  bool hidden = false;
  // `hidden` starts false, so the test also fails if the dialog never opens. isHidden() asks about
  // the list itself, while isVisible() would be false for any child of a dialog that is not shown.
  form->setDialogRunner([&hidden](QDialog& dialog) {
    auto* d = dynamic_cast<ExportDialog*>(&dialog);
    EXPECT_NE(d, nullptr);
    if (d) hidden = d->fromBookmark->isHidden() && d->toBookmark->isHidden();
    return int(QDialog::Rejected);
  });
  // A menu opened by hand emits this before an item can be chosen; trigger() alone does not, so
  // the test emits it.
  emit form->controls().N3->menu()->aboutToShow();
  form->controls().exportVideoItem->trigger();
  EXPECT_TRUE(hidden);

  StepTo(7);
  AnswerNotesWith("car enters");
  Key(Qt::Key_B);
  StepTo(5);
  AnswerNotesWith("car leaves");
  Key(Qt::Key_B);
  form->controls().BitBtn4->click();  // frame 11 shown

  form->setDialogRunner([](QDialog& dialog) {
    auto* d = dynamic_cast<ExportDialog*>(&dialog);
    EXPECT_NE(d, nullptr);
    if (!d) return int(QDialog::Rejected);
    EXPECT_FALSE(d->fromBookmark->isHidden());
    // Two bookmarks and, at index 0, the entry with which the list names itself.
    EXPECT_EQ(d->fromBookmark->count(), 3);
    EXPECT_EQ(d->fromBookmark->itemText(1), "Frame 7  2010/04/02 15:30:19  car enters");
    // The dialog starts from the frame shown, 11, which is no bookmark, so the change to 7 below
    // must come from the list.
    EXPECT_EQ(d->fromEdit->text(), "11");
    // Arrow keys on each list, as a user picks from it.
    QTest::keyClick(d->fromBookmark, Qt::Key_Down);
    EXPECT_EQ(d->fromEdit->text(), "7");
    EXPECT_EQ(d->fromTimeLabel->text(), "frame number 7, 2010/04/02 15:30:19");
    // The first press reaches frame 7, the second frame 12.
    QTest::keyClick(d->toBookmark, Qt::Key_Down);
    QTest::keyClick(d->toBookmark, Qt::Key_Down);
    EXPECT_EQ(d->toEdit->text(), "12");
    // A frame typed over the chosen one leaves the list naming itself again.
    QTest::keyClick(d->toEdit, Qt::Key_Backspace);
    // Backspace leaves "1" in the field, which no longer matches the chosen bookmark. Typing "2"
    // makes it 12 again for the export.
    EXPECT_EQ(d->toBookmark->currentIndex(), 0);
    QTest::keyClicks(d->toEdit, "2");
    d->exportButton->click();
    return dialog.result();
  });
  emit form->controls().N3->menu()->aboutToShow();
  form->controls().exportVideoItem->trigger();
  // The export goes on after the dialog has closed, so events are run until it is recorded.
  ASSERT_TRUE(RunEventsUntil([&] { return !form->actionRecorder().exports().empty(); })) << "the export did not end";
  EXPECT_EQ(form->actionRecorder().exports().back().first, 7u);
  EXPECT_EQ(form->actionRecorder().exports().back().last, 12u);
}

TEST_F(BookmarksTest, ADamagedBookmarksFileIsKeptAsideAndTheBookmarksItCouldReadStay) {
  const std::string recording = OpenRecordingFile(10);
  EXPECT_TRUE(prompts.notices.empty());
  // Known by its path alone: no identity in the line.
  const std::string damaged = "recording,device,file,position,frame_number,recorded_time,note\n" + recording +
                              ",0,0,4,4,2010/04/02 15:30:16,kept\nnot a bookmark at all\n\"open quote,\n";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the player reads it.
  std::ofstream(BookmarksFile(), std::ios::binary) << damaged;
  prompts.files.push_back(recording);
  form->BitBtn1Click();
  // ASSERT, because the next line reads the first notice.
  ASSERT_EQ(prompts.notices.size(), 1u);
  EXPECT_NE(prompts.notices[0].find("bookmarks_damaged_1.csv"), std::string::npos) << prompts.notices[0];
  // The copy set aside must match byte for byte, including the lines that could not be read.
  EXPECT_EQ(ReadText(BookmarksFile().parent_path() / "bookmarks_damaged_1.csv"), damaged);
  EXPECT_EQ(Flags(), std::vector<std::uint32_t>{4});

  // The next change writes a whole new file with what could be read and the new one.
  StepTo(2);
  AnswerNotesWith("new");
  Key(Qt::Key_B);
  const BookmarkFileRead read = ReadBookmarkFile(BookmarksFile().string());
  EXPECT_TRUE(read.whole);
  ASSERT_EQ(read.entries.size(), 2u);
  // The new bookmark at frame 2 comes before the older one at frame 4.
  EXPECT_EQ(read.entries[0].bookmark.note, "new");
  EXPECT_EQ(read.entries[1].bookmark.note, "kept");
}

TEST_F(BookmarksTest, ABookmarksFileThatCannotBeWrittenSaysSoAndTheRecordingStillPlays) {
  // A folder where the file belongs.
  std::filesystem::create_directories(BookmarksFile());
  OpenRecordingFile(6);
  EXPECT_TRUE(prompts.notices.empty());
  AnswerNotesWith("lost?");
  Key(Qt::Key_B);
  EXPECT_EQ(prompts.errors, std::vector<std::string>{"Can't save the bookmarks!"});
  // A bookmark that could not be saved is not shown either, so the slider never promises more than
  // the file holds.
  EXPECT_TRUE(Flags().empty());
  EXPECT_TRUE(std::filesystem::is_directory(BookmarksFile()));
  // Playing runs through all six frames to its usual closing message.
  Key(Qt::Key_Space);
  EXPECT_EQ(prompts.informations, std::vector<std::string>{"play finished!"});
}

// The entries hold what could break a line apart: commas, quotes and a line break inside a field,
// a path that is not plain ASCII, a negative frame number and an unknown identity. 65534 is the
// highest position accepted; 65535 is refused below.
TEST(BookmarkFileTest, TextAndParseAgreeForAwkwardPathsAndNotes) {
  std::vector<BookmarkEntry> entries = {
      {"/media/card/视频 1,2.DAT", {true, 2049, 77}, {0, -5, "2010/04/02 15:30:12", ""}},
      {"C:\\rec\"x\".DAT", {false, 0, 0}, {65534, 65534, "----/--/-- --:--:--", "line one\nline two, \"quoted\""}},
  };
  const BookmarkFileRead read = ParseBookmarkFile(BookmarkFileText(entries));
  EXPECT_TRUE(read.whole);
  ASSERT_EQ(read.entries.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read.entries[i].recordingPath, entries[i].recordingPath);
    EXPECT_EQ(read.entries[i].identity.known, entries[i].identity.known);
    EXPECT_EQ(read.entries[i].identity.file, entries[i].identity.file);
    EXPECT_EQ(read.entries[i].bookmark.position, entries[i].bookmark.position);
    EXPECT_EQ(read.entries[i].bookmark.frameNumber, entries[i].bookmark.frameNumber);
    EXPECT_EQ(read.entries[i].bookmark.note, entries[i].bookmark.note);
  }
  // Each text has a single fault. The last one has a row of the right seven fields, so only its
  // header can give it away.
  struct Case {
    const char* description;
    const char* text;
  } damaged[] = {
      {"a position past the largest recording", "recording,device,file,position,frame_number,recorded_time,note\nA,1,2,65535,0,t,n\n"},
      {"a number that is not one", "recording,device,file,position,frame_number,recorded_time,note\nA,1,2,x,0,t,n\n"},
      {"too few fields", "recording,device,file,position,frame_number,recorded_time,note\nA,1,2,3\n"},
      {"another file's header", "name,size\nA,1,2,3,4,t,n\n"},
  };
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.description);
    EXPECT_FALSE(ParseBookmarkFile(c.text).whole);
  }
}

}  // namespace
