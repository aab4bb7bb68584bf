// Files dropped on the main window, as real drag-enter and drop events.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QUrl>
#include <QWindow>
#include <filesystem>
#include <functional>

#include "look/qt_path.h"
#include "player/dropped_file.h"
#include "tests/window_fixture.h"

namespace {

QUrl FileUrl(const std::string& path) { return QUrl::fromLocalFile(PathToQt(path)); }

// Drags `data` over the window and drops it; true when the window took the drop.
bool SendDrop(TForm1& form, QMimeData& data) {
  const QPoint at(320, 240);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &enter);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &drop);
  EXPECT_EQ(enter.isAccepted(), drop.isAccepted());
  return drop.isAccepted();
}

// The same, then the events the drop left pending: the opening runs once the drop has
// returned.
bool DropOn(TForm1& form, QMimeData& data) {
  const bool taken = SendDrop(form, data);
  QCoreApplication::processEvents();
  return taken;
}

bool DropUrls(TForm1& form, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  return DropOn(form, data);
}

// What an opening leaves behind, to compare a drop with Load File.
struct Outcome {
  FileState fileState;
  std::vector<QString> texts;
  int sliderMaximum, sliderPosition;
  std::int64_t currentFrame, lastShownFrame;
  bool indexOpen, recordingOn;
  std::vector<std::string> errors;
  std::uintmax_t recordBytes;

  bool operator==(const Outcome& o) const {
    return fileState == o.fileState && texts == o.texts && sliderMaximum == o.sliderMaximum &&
           sliderPosition == o.sliderPosition && currentFrame == o.currentFrame && lastShownFrame == o.lastShownFrame &&
           indexOpen == o.indexOpen && recordingOn == o.recordingOn && errors == o.errors &&
           recordBytes == o.recordBytes;
  }
};

// A second, independent player to open the same files through Load File.
// Its start folder is a base of its own, made before the window and removed after it.
struct Player : TempDir, TestPlayer {
  Player() : TestPlayer(path()) {}
  Outcome outcome() const {
    std::error_code ec;
    const auto record = std::filesystem::file_size(state.paths.RecordPath, ec);
    return {state.fileState,
            {form->controls().Label1->text(), form->controls().Label2->text(), form->controls().Label3->text(), form->controls().Label4->text(),
             form->controls().Label5->text(), form->controls().BitBtn7->text()},
            form->controls().TrackBar1->maximum(),
            form->controls().TrackBar1->value(),
            state.CurrentFrame,
            state.LastShownFrame,
            state.index.isOpen(),
            state.RecordingOn,
            prompts.errors,
            ec ? 0 : record};
  }
};

TEST(DroppedFileTest, OneLocalFileOpensAsLoadFileDoes) {
  struct Case {
    const char* description;
    RecordingSpec first;    // opened first through Load File; frames 0: nothing opened
    RecordingSpec second;   // the dropped file
    bool recordFirst;       // Record pressed before the drop
    bool removeBeforeOpen;  // the dropped file vanishes before it is opened
    FileState expected;
    const char* totalText;
  };
  RecordingSpec none;
  none.frames = 0;
  RecordingSpec ten;
  RecordingSpec noIndex;
  noIndex.frames = 7;
  noIndex.writeIndex = false;
  RecordingSpec shorter;
  shorter.frames = 3;
  RecordingSpec partial;
  partial.frames = 0;
  partial.partialBytes = 1000;
  const Case cases[] = {
      {"first recording, with its index", none, ten, false, false, FileState::Loaded, "10"},
      {"no index beside it", none, noIndex, false, false, FileState::Loaded, "7"},
      {"a shorter one after a longer one pulls the slider down", ten, shorter, false, false, FileState::Loaded, "3"},
      {"while recording: the record file ends first", ten, shorter, true, false, FileState::Loaded, "3"},
      {"shorter than one block", none, partial, false, false, FileState::Loaded, "0"},
      {"gone before it opens: file error", ten, shorter, false, true, FileState::FileError, "10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    Player byDialog, byDrop;
    TempDir files;
    const std::string first = files.file("FIRST.DAT");
    const std::string second = files.file("REC/SECOND.DAT");
    std::filesystem::create_directory(files.file("REC"));
    ASSERT_TRUE(WriteRecording(first, c.first));
    ASSERT_TRUE(WriteRecording(second, c.second));
    for (Player* p : {&byDialog, &byDrop}) {
      if (c.first.frames > 0) {
        p->prompts.files.push_back(first);
        p->form->BitBtn1Click();
        p->form->BitBtn5Click();
        p->form->BitBtn5Click();
        p->form->BitBtn5Click();
        p->form->BitBtn5Click();
      }
      if (c.recordFirst) p->form->BitBtn7Click();
    }

    if (c.removeBeforeOpen) {
      // The drop is taken while the file is there; it is gone when the opening runs.
      QMimeData data;
      data.setUrls({FileUrl(second)});
      EXPECT_TRUE(SendDrop(*byDrop.form, data));
      std::filesystem::remove(second);
      QCoreApplication::processEvents();
    } else {
      EXPECT_TRUE(DropUrls(*byDrop.form, {FileUrl(second)}));
    }
    byDialog.prompts.files.push_back(second);
    byDialog.form->BitBtn1Click();

    EXPECT_EQ(byDrop.state.recordingPath, second);
    EXPECT_EQ(byDrop.state.indexPath, files.file("REC/INDEX.CFG"));
    EXPECT_EQ(byDrop.state.fileState, c.expected);
    EXPECT_EQ(byDrop.form->controls().Label5->text(), c.totalText);
    EXPECT_TRUE(byDrop.outcome() == byDialog.outcome());
    EXPECT_TRUE(byDrop.prompts.files.empty());
  }
}

TEST_F(WindowTest, DropsThatAreNotOneLocalFileDoNothing) {
  const std::string first = OpenRecordingFile(6);
  const std::string other = PathApart("OTHER.DAT");
  RecordingSpec spec;
  spec.frames = 12;
  ASSERT_TRUE(WriteRecording(other, spec));
  std::filesystem::create_directory(dir.file("FOLDER"));
  struct Case {
    const char* description;
    std::function<void(QMimeData&)> fill;
  } cases[] = {
      {"two files",
       [&](QMimeData& d) {
         d.setUrls({FileUrl(other), FileUrl(first)});
       }},
      {"a folder", [&](QMimeData& d) { d.setUrls({FileUrl(dir.file("FOLDER"))}); }},
      {"a web address", [](QMimeData& d) { d.setUrls({QUrl("https://example.org/OTHER.DAT")}); }},
      {"a file that does not exist", [&](QMimeData& d) { d.setUrls({FileUrl(dir.file("MISSING.DAT"))}); }},
      {"plain text naming a file", [&](QMimeData& d) { d.setText(QString::fromStdString(other)); }},
      {"no urls at all", [](QMimeData&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    QMimeData data;
    c.fill(data);
    EXPECT_FALSE(DropOn(*form, data));
    // Not even the opening's first step ran: the index file is still held.
    EXPECT_TRUE(state.index.isOpen());
    EXPECT_EQ(state.recordingPath, first);
    EXPECT_EQ(form->controls().Label5->text(), "6");
    EXPECT_TRUE(Errors().empty());
  }
}

TEST_F(WindowTest, DropIsRefusedWhileLoadFileIsDisabled) {
  const std::string first = OpenRecordingFile(8);
  const std::string other = PathApart("OTHER.DAT");
  ASSERT_TRUE(WriteRecording(other, RecordingSpec{}));
  bool taken = true;
  duringDelay = [&](int n) {
    if (n != 2) return;
    ASSERT_FALSE(form->controls().BitBtn1->isEnabled());
    taken = DropUrls(*form, {FileUrl(other)});
  };
  form->BitBtn2Click();
  EXPECT_FALSE(taken);
  EXPECT_EQ(state.recordingPath, first);
  EXPECT_EQ(prompts.informations, std::vector<std::string>{"play finished!"});
  // Once playback is over, the same drop opens.
  EXPECT_TRUE(DropUrls(*form, {FileUrl(other)}));
  EXPECT_EQ(state.recordingPath, other);
  EXPECT_EQ(form->controls().Label5->text(), "10");
}

// Drags `data` onto the shown window at `at` the way the platform hands a drag to Qt:
// enter, move and drop on the window itself, which passes each on to the control under
// the point that takes drops. True when the drop was taken.
bool DropThroughWindowAt(TForm1& form, QMimeData& data, QPoint at) {
  QWindow* window = form.windowHandle();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &move);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);
  QCoreApplication::processEvents();
  return drop.isAccepted();
}

TEST_F(WindowTest, FileDroppedOnAnyControlOpens) {
  form->show();
  QCoreApplication::processEvents();
  ASSERT_NE(form->windowHandle(), nullptr);
  struct Case {
    const char* description;
    QWidget* target;
  } cases[] = {
      {"the picture area", form->controls().Image1},
      {"the jump field, which would otherwise take the name as text", form->controls().MaskEdit1},
      {"the Play button", form->controls().BitBtn2},
      {"the position slider", form->controls().TrackBar1},
      {"the total text in its panel", form->controls().Label5},
      {"the frame-number text", form->controls().Label1},
  };
  int frames = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    ++frames;
    const std::string path = PathApart("DROP" + std::to_string(frames) + ".DAT");
    RecordingSpec spec;
    spec.frames = frames;
    ASSERT_TRUE(WriteRecording(path, spec));
    // As a file manager sends a file: its address, and its path as text.
    QMimeData data;
    data.setUrls({FileUrl(path)});
    data.setText(PathToQt(path));
    const QString jumpText = form->controls().MaskEdit1->text();
    EXPECT_TRUE(DropThroughWindowAt(*form, data, c.target->mapTo(form.get(), c.target->rect().center())));
    EXPECT_EQ(state.recordingPath, path);
    EXPECT_EQ(form->controls().Label5->text(), QString::number(frames));
    EXPECT_EQ(form->controls().MaskEdit1->text(), jumpText);
    EXPECT_TRUE(Errors().empty());
  }
}

TEST_F(WindowTest, DroppedFileWithANonAsciiNameOpens) {
  const std::string path = dir.file("录像 01.DAT");
  ASSERT_TRUE(WriteRecording(path, RecordingSpec{}));
  EXPECT_TRUE(DropUrls(*form, {FileUrl(path)}));
  EXPECT_EQ(state.recordingPath, path);
  EXPECT_EQ(state.fileState, FileState::Loaded);
}

TEST_F(WindowTest, DroppedFileWhoseNameIsNotUtf8OpensByItsBytes) {
  SKIP_ON_WINDOWS("a file name that is not UTF-8");
  // As a file manager sends it: the bytes percent-encoded, one by one.
  const auto urlOf = [](const std::string& path) {
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
  };
  struct Row {
    const char* description;
    const char* folder;
    const char* name;
  } rows[] = {
      {"a Latin-1 name", "", "caf\xE9.DAT"},
      {"a byte that is never UTF-8 in the folder's name", "rec-\xFF", "VIDEO01.DAT"},
      {"both, with a blank and a percent sign", "\xC0 100%", "\xFE\xFF 50%.DAT"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.description);
    const std::string folder = r.folder[0] == '\0' ? dir.path() : dir.file(r.folder);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + r.name;
    RecordingSpec spec;
    spec.frames = 3;
    ASSERT_TRUE(WriteRecording(path, spec));
    QMimeData data;
    data.setUrls({urlOf(path)});
    EXPECT_EQ(DroppedFilePath(&data), path);
    EXPECT_TRUE(DropUrls(*form, {urlOf(path)}));
    EXPECT_EQ(state.recordingPath, path);
    EXPECT_EQ(state.fileState, FileState::Loaded);
    EXPECT_EQ(form->controls().Label5->text(), "3");
    EXPECT_TRUE(Errors().empty());
  }
}

}  // namespace
