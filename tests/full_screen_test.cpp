// The picture alone on the whole screen, and back to the window exactly as it was.

#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include "player/full_screen.h"
#include "player/picture_widget.h"
#include "tests/window_fixture.h"

namespace {

class FullScreenTest : public ShownWindowTest {
 protected:
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(form->windowHandle(), static_cast<Qt::Key>(key), modifiers);
  }
  QSize Screen() const { return form->rect().size(); }
};

TEST_F(FullScreenTest, F11ShowsThePictureOnTheWholeScreenAndEscapeRestoresTheWindowExactly) {
  OpenRecordingFile(5);
  const QRect windowBefore = form->geometry();
  PictureWidget* picture = form->controls().Image1;
  QWidget* parentBefore = picture->parentWidget();
  const QRect pictureBefore = picture->geometry();

  Key(Qt::Key_F11);
  ASSERT_TRUE(form->fullScreen().active());
  EXPECT_TRUE(form->isFullScreen());
  EXPECT_FALSE(form->menuBar()->isVisible());
  EXPECT_EQ(Screen(), form->screen()->geometry().size());
  // Fitted with the picture's shape kept, in the middle; drawn at that size.
  const QSize fitted = QSize(640, 480).scaled(Screen(), Qt::KeepAspectRatio);
  EXPECT_EQ(picture->size(), fitted);
  EXPECT_EQ(picture->mapTo(form.get(), QPoint(0, 0)),
            QPoint((Screen().width() - fitted.width()) / 2, (Screen().height() - fitted.height()) / 2));
  EXPECT_EQ(picture->picture().width, fitted.width());
  EXPECT_EQ(picture->picture().height, fitted.height());
  // The band tells the frame and hides after two seconds without a mouse move.
  QLabel* band = form->fullScreen().band();
  EXPECT_TRUE(band->isVisible());
  EXPECT_EQ(band->text(), "0    2010/04/02  15:30:12");
  EXPECT_EQ(FullScreenPicture::kBandHideMs, 2000);

  // The window's keys work there: a step, and the band follows it.
  Key(Qt::Key_Right);
  EXPECT_EQ(ShownFrame(), 1);
  EXPECT_EQ(band->text(), "1    2010/04/02  15:30:13");
  // A stretches the picture over the whole screen, as the window stretches it.
  Key(Qt::Key_A);
  EXPECT_EQ(picture->size(), Screen());
  EXPECT_EQ(picture->picture().width, Screen().width());

  Key(Qt::Key_Escape);
  EXPECT_FALSE(form->fullScreen().active());
  EXPECT_FALSE(form->isFullScreen());
  EXPECT_TRUE(form->menuBar()->isVisible());
  EXPECT_EQ(form->geometry(), windowBefore);
  EXPECT_EQ(picture->parentWidget(), parentBefore);
  EXPECT_EQ(picture->geometry(), pictureBefore);
  EXPECT_EQ(picture->picture().width, 640);
  EXPECT_EQ(picture->picture().height, 480);
  EXPECT_EQ(ShownFrame(), 1);
}

TEST_F(FullScreenTest, ControlDoubleClickOnThePictureGoesFullScreenAndF11GoesBack) {
  OpenRecordingFile(3);
  const QRect windowBefore = form->geometry();
  PictureWidget* picture = form->controls().Image1;
  QTest::mouseDClick(picture, Qt::LeftButton, Qt::ControlModifier, QPoint(100, 100));
  EXPECT_TRUE(form->fullScreen().active());
  // Zoom works on the whole screen with the window's rules.
  Key(Qt::Key_Plus);
  EXPECT_EQ(picture->view().steps, 1);
  Key(Qt::Key_F11);
  EXPECT_FALSE(form->fullScreen().active());
  EXPECT_EQ(form->geometry(), windowBefore);
  EXPECT_EQ(picture->view().steps, 1);
}

}  // namespace
