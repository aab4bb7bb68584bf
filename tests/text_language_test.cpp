// The column of the text tables the windows show: chosen from the system's language, and
// in either language every caption of the windows whole in its control.

#include <QAction>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "player/go_to_time_dialog.h"
#include "player/qt_translation.h"
#include "tests/window_fixture.h"
#include "texts/text_language.h"
#include "texts/text_table.h"
#include "timesync/unit2.h"

namespace {

TEST(TextLanguageTest, TheLocaleSettingForMessagesChoosesTheColumn) {
  const struct {
    const char* description;
    const char *lcAll, *lcMessages, *lang;
    TextLanguage expected;
  } cases[] = {
      {"LANG Chinese", nullptr, nullptr, "zh_CN.UTF-8", TextLanguage::Chinese},
      {"LANG Chinese of Taiwan", nullptr, nullptr, "zh_TW.UTF-8", TextLanguage::Chinese},
      {"LANG the bare language", nullptr, nullptr, "zh", TextLanguage::Chinese},
      {"LC_MESSAGES Chinese, LANG English", nullptr, "zh_CN.GB2312", "en_US.UTF-8", TextLanguage::Chinese},
      {"LC_ALL Chinese over the others", "zh_CN.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8", TextLanguage::Chinese},
      {"LC_ALL C over a Chinese LANG", "C.UTF-8", nullptr, "zh_CN.UTF-8", TextLanguage::English},
      {"LC_MESSAGES German over a Chinese LANG", nullptr, "de_DE.UTF-8", "zh_CN.UTF-8", TextLanguage::English},
      {"an empty LC_ALL is not set", "", nullptr, "zh_CN.UTF-8", TextLanguage::Chinese},
      {"LANG German", nullptr, nullptr, "de_DE.UTF-8", TextLanguage::English},
      {"LANG Japanese", nullptr, nullptr, "ja_JP.UTF-8", TextLanguage::English},
      {"nothing set", nullptr, nullptr, nullptr, TextLanguage::English},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(LanguageOfLocaleNames(c.lcAll, c.lcMessages, c.lang), c.expected);
  }
}

// The texts as the column of the parameter gives them.
struct Column {
  const char* name;
  TextLanguage language;
  const char* title;
  const char* loadFile;
  const char* play;
  const char* otherFunctions;
  const char* goToTime;
  const char* expressTime;
};

void PrintTo(const Column& column, std::ostream* os) { *os << column.name; }

const Column kColumns[] = {
    {"English", TextLanguage::English, "Vantrel Player", "Load File", "Play", "Other functions", "Go to time",
     "Express time"},
    {"Chinese", TextLanguage::Chinese, "Vantrel播放器", "加载文件", "播      放", "其他功能", "转到时间", "时间传递"},
};

// A window built with the parameter's column shown.
class ShownColumnTest : public WindowTest, public ::testing::WithParamInterface<Column> {
 protected:
  void SetUp() override {
    SetShownLanguage(GetParam().language);
    WindowTest::SetUp();
  }
  void TearDown() override {
    WindowTest::TearDown();
    SetShownLanguage(TextLanguage::English);
  }
};

// Every caption of `window`'s buttons and labels, drawn in its own font, within its
// control: nothing cut off at an edge.
void ExpectEveryCaptionWhole(const QWidget& window) {
  int looked = 0;
  const auto whole = [&](const QWidget* w, const QString& text, int spare) {
    if (text.isEmpty() || !w->isVisibleTo(&window)) return;
    ++looked;
    const QRect room = w->contentsRect();
    const QFontMetrics metrics(w->font());
    const QRect needed = metrics.boundingRect(QRect(0, 0, 4000, 4000), Qt::AlignLeft | Qt::AlignTop, text);
    EXPECT_LE(needed.width() + spare, room.width()) << text.toStdString() << " is cut at the side";
    // One line needs the height of its ink; several, their line spacing.
    const int height = text.contains('\n') ? needed.height() : metrics.tightBoundingRect(text).height();
    EXPECT_LE(height, room.height()) << text.toStdString() << " is cut at the top or bottom";
  };
  // A button's frame and margins take a few pixels on each side.
  for (const QPushButton* b : window.findChildren<QPushButton*>()) whole(b, b->text(), 8);
  for (const QLabel* l : window.findChildren<QLabel*>()) {
    if (!l->wordWrap()) whole(l, l->text(), 0);
  }
  EXPECT_GT(looked, 0) << "no captions looked at";
}

TEST_P(ShownColumnTest, EveryWindowShowsTheColumnWithEveryCaptionWhole) {
  const Column& c = GetParam();
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.title));
  EXPECT_EQ(form->controls().BitBtn1->text(), QString::fromUtf8(c.loadFile));
  EXPECT_EQ(form->controls().BitBtn2->text(), QString::fromUtf8(c.play));
  EXPECT_EQ(form->controls().N3->text(), QString::fromUtf8(c.otherFunctions));
  ExpectEveryCaptionWhole(*form);

  OpenRecordingFile(SmallRecordingSpec(3));
  emit form->controls().N3->menu()->aboutToShow();
  form->controls().GoToTimeItem->trigger();
  GoToTimeDialog* goTo = form->timeJump().dialog();
  ASSERT_NE(goTo, nullptr);
  EXPECT_EQ(goTo->windowTitle(), QString::fromUtf8(c.goToTime));
  ExpectEveryCaptionWhole(*goTo);
  goTo->hide();

  QueuedPrompts syncPrompts;
  TForm2 sync(QString::fromStdString(dir.path()), syncPrompts);
  EXPECT_EQ(sync.windowTitle(), QString::fromUtf8(c.title));
  EXPECT_EQ(sync.controls().Button1->text(), QString::fromUtf8(c.expressTime));
  ExpectEveryCaptionWhole(sync);
}

INSTANTIATE_TEST_SUITE_P(Languages, ShownColumnTest, ::testing::ValuesIn(kColumns),
                         [](const ::testing::TestParamInfo<Column>& info) { return std::string(info.param.name); });

// Qt's own words, the boxes' and dialogs' standard buttons, follow the Chinese column.
TEST(QtTranslationTest, TheStandardButtonsSpeakChineseWithTheChineseColumn) {
  ASSERT_TRUE(InstallQtTranslation(*QCoreApplication::instance(), TextLanguage::English));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
  ASSERT_TRUE(InstallQtTranslation(*QCoreApplication::instance(), TextLanguage::Chinese))
      << "Qt's translations are not installed";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("取消"));
}

}  // namespace
