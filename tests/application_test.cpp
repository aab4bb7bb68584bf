// The application object, in a test program of its own: only one can exist.

#include <QEvent>
#include <QFontInfo>
#include <QObject>
#include <gtest/gtest.h>
#include <stdexcept>

#include "player/player_application.h"
#include "look/window_look.h"

namespace {

class Throwing : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("disk on fire");
    return QObject::event(e);
  }
};

PlayerApplication* g_app = nullptr;

TEST(PlayerApplicationTest, AnEscapedExceptionIsReportedAndTheProgramGoesOn) {
  std::vector<QString> reported;
  g_app->reportException = [&](const QString& what) { reported.push_back(what); };
  Throwing target;
  QEvent event(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&target, &event));
  EXPECT_EQ(reported, std::vector<QString>{"disk on fire"});
  QEvent other(QEvent::User);
  QCoreApplication::sendEvent(&target, &other);
  EXPECT_EQ(reported.size(), 2u);
  EXPECT_EQ(QCoreApplication::applicationName(), "VANTREL-Player");
}

TEST(PlayerApplicationTest, BoxesAndDialogsTakeTheWindowFamilyWithItsChineseFallback) {
  // The fonts a message box and the open dialog start from: their texts include
  // Chinese folder and file names.
  for (const char* className : {"QMessageBox", "QFileDialog", "QLabel"}) {
    SCOPED_TRACE(className);
    const QFont font = QApplication::font(className);
    EXPECT_EQ(QFontInfo(font).family(), kWindowFamily);
    EXPECT_TRUE(font.families().contains(kChineseFamily));
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  PlayerApplication app(argc, argv);
  g_app = &app;
  return RUN_ALL_TESTS();
}
