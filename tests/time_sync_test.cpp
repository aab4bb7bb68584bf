/*
 * Checks the window that writes the PC's date and time to a card, along with the parts it relies
 * on: the eleven-byte record, the clock text in the user's locale and the captions of the drive
 * list. Temporary folders play the cards, and the fixture supplies the clock, the volume list and
 * the mount check, so the bytes are known beforehand and a card can vanish at will. The drive list
 * arrives through the event loop after the first showing, so tests wait for it before they click.
 * The outcome is read from the files on the card and from the queued prompts.
 */
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

#include "tests/fake_frame_view.h"
#include "tests/test_support.h"
#include "timesync/clock_text.h"
#include "timesync/time_sync_record.h"
#include "timesync/unit2.h"
#include "timesync/volume_caption.h"

namespace {

namespace fs = std::filesystem;

TEST(TimeSyncRecordTest, HoldsTheDateAndTimeWithoutSeconds) {
  const TimeSyncBytes r = TimeSyncRecord(2010, 4, 2, 15, 30);
  // Bytes 2 to 6 carry the values, one byte each: year 0x0A for 2010, month 4, day 2, hour 0x0F
  // for 15 and minute 0x1E for 30. The bytes around them do not depend on the time.
  EXPECT_EQ(r, (TimeSyncBytes{0x54, 0x3A, 0x0A, 0x04, 0x02, 0x0F, 0x1E, 0x3A, 0x54, 0x3B, 0x00}));
}

TEST(TimeSyncRecordTest, YearByteIsTheLowByteOfTheYearPlus48) {
  struct Case {
    int year;
    std::uint8_t byte;
  } cases[] = {{2000, 0x00}, {2010, 0x0A}, {2026, 0x1A}, {2255, 0xFF}, {2256, 0x00}, {1999, 0xFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(TimeSyncRecord(c.year, 1, 1, 0, 0)[2], c.byte);
  }
}

TEST(ClockTextTest, FollowsTheLocaleAndDropsMidnight) {
  const QDateTime afternoon(QDate(2010, 4, 2), QTime(15, 30, 12));
  const QDateTime midnight(QDate(2010, 4, 2), QTime(0, 0, 0));
  // Just 00:00:00 is dropped; a second later the whole time has to show.
  const QDateTime justAfter(QDate(2010, 4, 2), QTime(0, 0, 1));
  const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  EXPECT_EQ(ClockText(afternoon, uk), "02/04/2010 15:30:12");
  EXPECT_EQ(ClockText(afternoon, us), "4/2/10 3:30:12 PM");
  EXPECT_EQ(ClockText(midnight, uk), "02/04/2010");
  EXPECT_EQ(ClockText(midnight, us), "4/2/10");
  EXPECT_EQ(ClockText(justAfter, uk), "02/04/2010 00:00:01");
}

// Taking the zone out of a locale's time pattern must also take the brackets, commas and blanks
// that belonged to it, but not a dot or word belonging to another field. The expected texts rest
// on the locale data built into Qt, so another Qt may need other texts here.
TEST(ClockTextTest, TheTimeZoneLeavesNothingOfItsOwnBehind) {
  const QDateTime afternoon(QDate(2010, 4, 2), QTime(15, 30, 12));
  struct Case {
    const char* description;
    const char* locale;
    const char* text;
  } cases[] = {
      {"the C locale", "C", "2 Apr 2010 15:30:12"},
      {"brackets around the zone go with it", "es_ES", "2/4/10 15:30:12"},
      {"the same in Basque", "eu_ES", "10/4/2 15:30:12"},
      {"a comma before the zone", "be_BY", "2.04.10 15:30:12"},
      {"a comma after the AM/PM marker", "sq_AL", "2.4.10 3:30:12 E PASDITES"},
      {"the zone first", "zh_CN", "2010/4/2 15:30:12"},
      {"square brackets, and the day period shown as the AM/PM marker", "zh_TW", "2010/4/2 下午3:30:12"},
      {"square brackets after the AM/PM marker", "zh_HK", "2/4/2010 下午3:30:12"},
      {"the dot of an abbreviation before the zone stays", "bg_BG", "2.04.10 г. 15:30:12 ч."},
      {"quoted words stay", "fr_CA", "2010-04-02 15 h 30 min 12 s"},
      {"characters between the fields", "ja_JP", "2010/04/02 15時30分12秒"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const QLocale locale = std::string(c.locale) == "C" ? QLocale::c() : QLocale(c.locale);
    EXPECT_EQ(ClockText(afternoon, locale), QString::fromUtf8(c.text));
  }
}

// The pattern letters the date and time formatter knows, outside quoted text.
QString UnknownPatternLetters(const QString& format, const QString& known) {
  // Collects the letters outside quotes that are not in `known`: the pattern "h 'h' mm t" with
  // "hHmsAP" gives "t". Case counts, so a lowercase a is reported when only A is known. A doubled
  // quote switches the state twice and so leaves it as it was.
  QString unknown;
  bool quoted = false;
  for (const QChar c : format) {
    if (c == '\'') quoted = !quoted;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!quoted && letter && !known.contains(c)) unknown += c;
  }
  return unknown;
}

TEST(ClockTextTest, IsCleanInEveryLocale) {
  // One time in the afternoon and one in the early morning, to cover both day halves; neither is
  // midnight, where the text would lack its time.
  const QDateTime times[] = {QDateTime(QDate(2010, 4, 2), QTime(15, 30, 12)),
                             QDateTime(QDate(2026, 12, 28), QTime(4, 5, 6))};
  // An opening bracket followed by a closing one with nothing but blanks between, in the ASCII and
  // the full-width forms.
  const QRegularExpression emptyBrackets(QString::fromUtf8("[(\\[（［]\\s*[)\\]）］]"));
  const QRegularExpression doubledBlank("\\s\\s");
  const QString separators = QString::fromUtf8(",،、，");
  const auto locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
  // With only a few locales found, the loop would pass while proving little.
  ASSERT_GT(locales.size(), 300);
  for (const QLocale& locale : locales) {
    SCOPED_TRACE(locale.name().toStdString() + " " + QLocale::languageToCode(locale.language()).toStdString());
    EXPECT_EQ(UnknownPatternLetters(ClockDateFormat(locale), "dMy"), "");
    EXPECT_EQ(UnknownPatternLetters(ClockTimeFormat(locale), "hHmsAP"), "") << ClockTimeFormat(locale).toStdString();
    for (const QDateTime& at : times) {
      const QString text = ClockText(at, locale);
      SCOPED_TRACE(text.toStdString());
      EXPECT_EQ(text, text.trimmed());
      EXPECT_FALSE(text.contains(doubledBlank));
      EXPECT_FALSE(text.contains(emptyBrackets));
      EXPECT_EQ(text.count('('), text.count(')'));
      EXPECT_EQ(text.count('['), text.count(']'));
      EXPECT_FALSE(separators.contains(text.back()));
      // Still the whole date and time.
      EXPECT_TRUE(text.contains(locale.toString(at.date(), "yy")));
      // Unpadded patterns match either way of writing: minute 5 gives "5", which is found in "5"
      // and in "05". Going through the locale also gives the digits it uses.
      EXPECT_TRUE(text.contains(locale.toString(at.time(), "m")));
      EXPECT_TRUE(text.contains(locale.toString(at.time(), "s")));
      // The date must come first with one blank after it, since a doubled blank has been ruled out
      // above.
      EXPECT_TRUE(text.startsWith(locale.toString(at.date(), ClockDateFormat(locale)) + ' '));
    }
  }
}

// Runs the window's events until the drive list gathered at its first showing is in, for
// at most five seconds.
void WaitForDriverList(TForm2& form) {
  // A steady clock keeps the limit at five seconds even if the system's time is changed meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!form.driverListBuilt() && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // A failed assert leaves this helper only; the calling test is marked as failed but runs on.
  ASSERT_TRUE(form.driverListBuilt());
}

// The window under test with everything it would take from the PC replaced. `cardsIn` decides
// which cards count as mounted, independently of whether their folders exist.
class TimeSyncWindowTest : public ::testing::Test {
 protected:
  TempDir card;
  TempDir otherCard;
  QueuedPrompts prompts;
  // At 59 seconds a record that rounded would hold minute 31, where one that drops the seconds
  // holds 30.
  QDateTime clock{QDate(2010, 4, 2), QTime(15, 30, 59)};
  int volumeReads = 0;
  // Declared after the folders, the prompts and the clock, so it is destroyed before them.
  std::unique_ptr<TForm2> form;

  void SetUp() override {
    form = std::make_unique<TForm2>(QString::fromStdString(card.file("work")), prompts);
    form->setClock([this] { return clock; });
    // Has to be set before the first showing, when the list is gathered. The card with the start
    // directory comes second, so its selection cannot be due to its being first in the list.
    form->setVolumeGatherer([this] {
      ++volumeReads;
      return std::vector<Volume>{{QString::fromStdString(otherCard.path()), "OTHER", true},
                                 {QString::fromStdString(card.path()), "CARD", true}};
    });
    // The two folders stand in for mounted cards until a test takes one out.
    form->setMountCheck([this](const std::string& root) { return cardsIn.count(root) > 0; });
  }
  // Erasing a path takes the card out but leaves its folder, like the empty mount point of a
  // removed card.
  std::set<std::string> cardsIn{card.path(), otherCard.path()};
  std::string Target() const { return card.file("timesync.bin"); }
  // "Sync time", and the window's events until its drive list has come in.
  void ShowWindow() {
    form->N4Click();
    WaitForDriverList(*form);
  }
};

TEST_F(TimeSyncWindowTest, StartsHiddenWithItsTextsAndARunningClock) {
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->windowTitle(), "Vantrel Player");
  EXPECT_EQ(form->controls().Button1->text(), "Express time");
  EXPECT_EQ(form->controls().Button1->toolTip(),
            "Writes the PC's date and time to timesync.bin at the root of the chosen drive, for the Vantrel to take");
  // The label keeps its initial text until the timer first fires. The test calls the handler
  // itself further down and does not wait out the second.
  EXPECT_EQ(form->controls().Label1->text(), "Label1");
  EXPECT_EQ(form->size(), QSize(381, 192));
  EXPECT_EQ(form->pos(), QPoint(192, 131));
  EXPECT_TRUE(form->controls().Timer1->isActive());
  EXPECT_EQ(form->controls().Timer1->interval(), 1000);
  form->Timer1Timer();
  EXPECT_EQ(form->controls().Label1->text(), ClockText(clock, QLocale::system()));
}

TEST_F(TimeSyncWindowTest, ShowsNotModallyOnceAndClosingOnlyHides) {
  ShowWindow();
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->isModal());
  // Shown again while still open, and later once more after closing: neither may gather the
  // volumes a second time.
  ShowWindow();
  EXPECT_EQ(volumeReads, 1);
  form->close();
  EXPECT_FALSE(form->isVisible());
  ShowWindow();
  EXPECT_EQ(volumeReads, 1);  // the list is not refreshed
  EXPECT_EQ(form->controls().DriverList->count(), 2);
  EXPECT_TRUE(form->controls().DriverList->itemText(1).startsWith("CARD  "))
      << form->controls().DriverList->itemText(1).toStdString();
  EXPECT_EQ(form->controls().DriverList->itemData(1, Qt::ToolTipRole).toString(), QString::fromStdString(card.path()));
  // The volume of the start directory is selected first.
  EXPECT_EQ(form->selectedRoot(), QString::fromStdString(card.path()));
}

TEST_F(TimeSyncWindowTest, ExpressTimeWritesTheElevenBytesAndNamesThePath) {
  ShowWindow();
  // Written over in place without being cut, the old file would keep 89 bytes after the eleven new
  // ones.
  WriteFileBytes(Target(), std::vector<std::uint8_t>(100, 0xEE));  // a longer old file
  form->Button1Click();
  EXPECT_EQ(ReadFileBytes(Target()),
            (std::vector<std::uint8_t>{0x54, 0x3A, 0x0A, 0x04, 0x02, 0x0F, 0x1E, 0x3A, 0x54, 0x3B, 0x00}));
  EXPECT_EQ(prompts.notices, std::vector<std::string>{"Time sync to: " + Target() +
                                                      ", Insert the SD Card into the Vantrel for time sync up!"});
  // Adds 5 hours, 1 minute and 1 second to 15:30:59, which makes 20:32:00. Bytes 5 and 6 must
  // follow, so the clock has to be read anew at each click.
  clock = clock.addSecs(3600 * 5 + 61);
  form->Button1Click();
  const auto bytes = ReadFileBytes(Target());
  ASSERT_EQ(bytes.size(), 11u);
  EXPECT_EQ(bytes[5], 20);
  EXPECT_EQ(bytes[6], 32);
  EXPECT_TRUE(prompts.errors.empty());
}

// The card stays in `cardsIn` throughout, so the mount check goes on answering yes and the error
// has to come from the attempt to write.
TEST_F(TimeSyncWindowTest, ATargetThatCannotBeWrittenGivesTheErrorBox) {
  struct Case {
    const char* description;
    std::function<void()> breakIt;
  } cases[] = {
      {"the volume's folder is gone", [this] { fs::remove_all(card.path()); }},
      {"a plain file stands where the folder was",
       [this] {
         fs::remove_all(card.path());
         WriteFileBytes(card.path(), {1});
       }},
      {"a folder stands where the file would go",
       [this] {
         fs::create_directories(card.path());
         fs::create_directory(Target());
       }},
  };
  ShowWindow();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    prompts.errors.clear();
    c.breakIt();
    form->Button1Click();
    EXPECT_EQ(prompts.errors, std::vector<std::string>{"Can't create the file, please check your disc!"});
    EXPECT_TRUE(prompts.notices.empty());
    // Clears away whatever the case left, folder or plain file, so that the next one starts with
    // nothing at the card's path.
    fs::remove_all(card.path());
  }
  fs::create_directories(card.path());
}

}  // namespace

namespace {

TEST_F(TimeSyncWindowTest, AWriteCutShortByAFullCardIsNotReportedAsDone) {
  SKIP_ON_WINDOWS("no file-size limit to fill the card with");
  ShowWindow();
  {
    // The inner block ends the limit before the results are looked at, so it covers the click
    // alone.
    FileSizeLimit full(5);  // room for 5 of the 11 bytes
    form->Button1Click();
  }
  EXPECT_EQ(prompts.errors, std::vector<std::string>{"Can't create the file, please check your disc!"});
  EXPECT_TRUE(prompts.notices.empty());
}

// Express time where the card, or what is on it, is not what the window thinks: what
// is on the card afterwards, and which box the user saw.
class ClockFileTest : public TimeSyncWindowTest {
 protected:
  // The old and new records differ in each of bytes 2 to 6, so a mixture of the two would equal
  // neither.
  const std::vector<std::uint8_t> kNew{0x54, 0x3A, 0x0A, 0x04, 0x02, 0x0F, 0x1E, 0x3A, 0x54, 0x3B, 0x00};
  const std::vector<std::uint8_t> kOld{0x54, 0x3A, 0x09, 0x01, 0x01, 0x00, 0x00, 0x3A, 0x54, 0x3B, 0x00};
  const std::string kError = "Can't create the file, please check your disc!";
  // Target() can be called here because the base class, with its card folder, is constructed
  // before this member.
  const std::string kNotice = "Time sync to: " + Target() + ", Insert the SD Card into the Vantrel for time sync up!";
  struct Case {
    const char* description;
    std::function<void()> arrange;
    std::function<void()> act;
    std::vector<std::string> told;         // "error: ..." or "notice: ..."
    std::vector<std::uint8_t> afterwards;  // timesync.bin, empty when there is none
    std::vector<std::string> cardHolds;    // every name on the card afterwards
  };

  // Starts each case from an empty, mounted card and empty prompts, so the order of the cases does
  // not matter. Errors are listed ahead of notices, whichever came first.
  void Check(const Case& c) {
    SCOPED_TRACE(c.description);
    fs::remove_all(card.path());
    fs::create_directories(card.path());
    cardsIn = {card.path(), otherCard.path()};
    prompts.errors.clear();
    prompts.notices.clear();
    c.arrange();
    c.act();
    std::vector<std::string> told;
    for (const auto& e : prompts.errors) told.push_back("error: " + e);
    for (const auto& n : prompts.notices) told.push_back("notice: " + n);
    EXPECT_EQ(told, c.told);
    if (c.afterwards.empty()) {
      // symlink_status looks at the name itself, so a link that leads nowhere would still count as
      // something left behind.
      EXPECT_FALSE(fs::exists(fs::symlink_status(Target())));
    } else {
      // Reading follows a link and could find the right bytes elsewhere, so the name must be known
      // to be no link.
      EXPECT_FALSE(fs::is_symlink(Target()));
      EXPECT_EQ(ReadFileBytes(Target()), c.afterwards);
    }
    std::vector<std::string> names;
    // Every name is gathered, so a temporary file left by a failed write would show. A directory
    // is listed in no fixed order, hence the sorting.
    for (const auto& e : fs::directory_iterator(card.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.cardHolds);
  }
};

TEST_F(ClockFileTest, TheClockFileIsReplacedWholeOrNotAtAll) {
  // Two hard-linked names share one file, so writing into timesync.bin in place would change
  // photo.jpg too. The picture keeps its bytes only if the name is given a new file.
  const Case cases[] = {
      {"timesync.bin a second name of another file on the card: that file untouched",
       [&] {
         WriteFileBytes(card.file("photo.jpg"), kOld);
         fs::create_hard_link(card.file("photo.jpg"), Target());
       },
       [&] {
         form->Button1Click();
         // Checked inside the step because the next case empties the card first.
         EXPECT_EQ(ReadFileBytes(card.file("photo.jpg")), kOld);
       },
       {"notice: " + kNotice},
       kNew,
       {"photo.jpg", "timesync.bin"}},
      {"the card was taken out after the list was read: its empty mount point gets nothing",
       [&] { cardsIn.erase(card.path()); },
       [&] { form->Button1Click(); },
       {"error: " + kError},
       {},
       {}},
      {"an older file is replaced by a whole new one",
       [&] { WriteFileBytes(Target(), kOld); },
       [&] { form->Button1Click(); },
       {"notice: " + kNotice},
       kNew,
       {"timesync.bin"}},
  };
  // The list is read while both cards are in, so the case that takes the card out clicks with a
  // drive still selected that is no longer there.
  ShowWindow();
  for (const auto& c : cases) Check(c);
}

TEST_F(ClockFileTest, ALinkIsReplacedAndAFullCardKeepsTheOlderFileExactly) {
  SKIP_ON_WINDOWS("symbolic links need a right users do not have, and there is no file-size limit");
  TempDir outside;
  const std::string elsewhere = outside.file("notes.txt");
  // A write that opened the link would change the file outside the card. A write into the older
  // file would have destroyed it by the time the space ran out, so the new bytes must be complete
  // before they take its name.
  const Case cases[] = {
      {"timesync.bin a symbolic link out of the card: the link is replaced, its target untouched",
       [&] {
         WriteFileBytes(elsewhere, {'k', 'e', 'e', 'p'});
         fs::create_symlink(elsewhere, Target());
       },
       [&] { form->Button1Click(); },
       {"notice: " + kNotice},
       kNew,
       {"timesync.bin"}},
      {"the card fills up part-way: the older file stays exactly, no debris",
       [&] { WriteFileBytes(Target(), kOld); },
       [&] {
         FileSizeLimit full(5);  // room for 5 of the 11 bytes
         form->Button1Click();
       },
       {"error: " + kError},
       kOld,
       {"timesync.bin"}},
      {"the card is full with no older file: nothing left behind",
       [] {},
       [&] {
         // Not even the first byte fits here, while with the limit of 5 above the write fails
         // part-way.
         FileSizeLimit full(0);
         form->Button1Click();
       },
       {"error: " + kError},
       {},
       {}},
  };
  ShowWindow();
  for (const auto& c : cases) Check(c);
  // The outside folder is not emptied between the cases, so the link's target can still be read
  // after the last of them.
  EXPECT_EQ(ReadFileBytes(elsewhere), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
}

TEST(VolumeCaptionTest, ShowsTheLabelAndTheEndOfThePath) {
  // Where the captions are cut depends on the widths of this font, so another font or size may
  // need other expected ends.
  const QFontMetrics metrics(QFont("DejaVu Sans", 9));
  const int width = 110;
  const QString ellipsis(QChar(0x2026));
  struct Case {
    const char* description;
    Volume volume;
    QString starts, ends;  // of the caption
    bool whole;            // the caption is label, gap and root as they are
  } cases[] = {
      {"a short root with a label shows whole", {"/mnt/sd", "SD", true}, "SD  /mnt/sd", "/mnt/sd", true},
      {"a short root without a label is the root", {"/mnt/sd", "", true}, "/mnt/sd", "/mnt/sd", true},
      {"a long root without a label keeps its end",
       {"/media/alexandra-longname/CARD_0001", "", true},
       ellipsis,
       "CARD_0001",
       false},
      {"a long root with a label: the label, then the root's end",
       {"/media/alexandra-longname/CARD_0001", "REC", true},
       "REC  " + ellipsis,
       "0001",
       false},
      {"a long label takes at most half",
       {"/media/alexandra-longname/CARD_0002", "A VERY LONG VOLUME LABEL", true},
       "A V",
       "0002",
       false},
      {"a card mounted under its label shows the label once, at the path's end",
       {"/media/alexandra-longname/NO NAME", "NO NAME", true},
       ellipsis,
       "/NO NAME",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const QString caption = VolumeCaption(c.volume, metrics, width);
    SCOPED_TRACE(caption.toStdString());
    EXPECT_LE(metrics.horizontalAdvance(caption), width);
    EXPECT_TRUE(caption.startsWith(c.starts));
    EXPECT_TRUE(caption.endsWith(c.ends));
    // A whole caption is either the bare root or the label, two blanks and the root. A shortened
    // one must equal neither, which catches a case that no longer needs shortening.
    EXPECT_EQ(caption == c.volume.root || caption == c.volume.label + "  " + c.volume.root, c.whole);
  }
}

TEST_F(TimeSyncWindowTest, TheDriveListTellsCardsOnLongPathsApart) {
  const QString base = "/media/a-user-with-a-rather-long-name/";
  const std::vector<Volume> cards = {
      {base + "REC_0001", "", true}, {base + "REC_0002", "", true}, {base + "disk", "NO NAME", true}};
  // Takes the place of the fixture's gatherer and refers to `cards`, which must therefore exist
  // until the list has been built.
  form->setVolumeGatherer([&cards] { return cards; });
  ShowWindow();
  ASSERT_EQ(form->controls().DriverList->count(), 3);
  const QFontMetrics metrics(form->controls().DriverList->font());
  // A set keeps equal texts once, so two cards with the same caption would bring its size below 3.
  std::set<QString> shown;
  for (int i = 0; i < 3; ++i) {
    const QString text = form->controls().DriverList->itemText(i);
    SCOPED_TRACE(text.toStdString());
    shown.insert(text);
    EXPECT_TRUE(text.endsWith(cards[static_cast<std::size_t>(i)].root.section('/', -1)));
    // Strictly less than the control's full width, as the frame and the arrow of the box need room
    // as well.
    EXPECT_LT(metrics.horizontalAdvance(text), form->controls().DriverList->width());
    EXPECT_EQ(form->controls().DriverList->itemData(i, Qt::ToolTipRole).toString(),
              cards[static_cast<std::size_t>(i)].root);
  }
  EXPECT_EQ(shown.size(), 3u) << "two cards look alike";
  EXPECT_TRUE(form->controls().DriverList->itemText(2).startsWith("NO N")) << "the label first";
  // The list itself tells the whole path of the entry chosen.
  form->controls().DriverList->setCurrentIndex(1);
  // Choosing an entry that is already current changes nothing in a combo box, so going to 1 and
  // then back to 0 makes the second choice a real change.
  EXPECT_EQ(form->controls().DriverList->toolTip(), cards[1].root);
  form->controls().DriverList->setCurrentIndex(0);
  EXPECT_EQ(form->controls().DriverList->toolTip(), cards[0].root);
}

}  // namespace
