/*
 * Moves the picture area over the whole screen and puts it back afterwards. A black stage covers
 * the window: entering saves the places of the window and the picture area, moves the picture area
 * onto the stage and lays it out, and leaving undoes this from the saved values. While active, an
 * event filter on the window, the stage and the picture area shows the band on mouse moves and
 * lays out again when the window's size changes. The keys and the double-click filter added at the
 * end drive these same calls.
 */
#include "player/full_screen.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>

#include "player/main_window_controls.h"
#include "look/qt_text.h"
#include "player/picture_widget.h"
#include "texts/review_texts.h"

FullScreenPicture::FullScreenPicture(QMainWindow& window, const MainWindowControls& c, std::function<void()> redraw)
    : QObject(&window), m_window(window), m_c(c), m_redraw(std::move(redraw)) {
  m_stage = new QWidget(&window);
  m_stage->setAutoFillBackground(true);
  QPalette black = m_stage->palette();
  black.setColor(QPalette::Window, Qt::black);
  m_stage->setPalette(black);
  // Without tracking, moves arrive only while a button is held, and a plain move would not bring
  // the band back.
  m_stage->setMouseTracking(true);
  m_stage->hide();
  m_band = new QLabel(m_stage);
  m_band->setStyleSheet("QLabel { background: rgba(0, 0, 0, 170); color: white; padding: 6px 12px; }");
  QFont font = m_band->font();
  font.setPointSize(font.pointSize() * 2);
  font.setBold(true);
  m_band->setFont(font);
  m_band->setAlignment(Qt::AlignCenter);
  m_bandTimer.setSingleShot(true);
  m_bandTimer.setInterval(kBandHideMs);
  connect(&m_bandTimer, &QTimer::timeout, m_band, &QWidget::hide);
  window.installEventFilter(this);
  m_stage->installEventFilter(this);
}

void FullScreenPicture::toggle() {
  if (m_active) {
    leave();
  } else {
    enter();
  }
}

void FullScreenPicture::enter() {
  // Set before the window changes size, since the event filter lays out on a resize only while
  // active.
  m_active = true;
  m_windowGeometry = m_window.geometry();
  m_windowSize = m_window.size();
  m_pictureParent = m_c.Image1->parentWidget();
  m_pictureGeometry = m_c.Image1->geometry();
  m_window.menuBar()->hide();
  // The size limits are lifted so that the window can grow to the screen; leave() fixes its size
  // again.
  m_window.setMinimumSize(0, 0);
  m_window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  // Changing the parent hides a widget, so the picture area has to be shown again below, as in
  // leave().
  m_c.Image1->setParent(m_stage);
  m_c.Image1->setMouseTracking(true);
  m_c.Image1->installEventFilter(this);
  m_c.Image1->show();
  m_stage->show();
  m_stage->raise();
  m_window.showFullScreen();
  // Where no window manager takes the full-screen request (a bare X server, some
  // kiosks), the window would keep its size: it is given the screen's geometry itself.
  if (const QScreen* screen = m_window.screen()) m_window.setGeometry(screen->geometry());
  layOut();
  frameShown();
  showBand();
}

void FullScreenPicture::leave() {
  if (!m_active) return;
  // Cleared before the window shrinks: a resize handled as active would place the picture area by
  // the window's whole area, over the geometry restored here.
  m_active = false;
  m_bandTimer.stop();
  m_c.Image1->removeEventFilter(this);
  m_c.Image1->setParent(m_pictureParent);
  m_c.Image1->setGeometry(m_pictureGeometry);
  m_c.Image1->show();
  m_stage->hide();
  m_window.showNormal();
  m_window.menuBar()->show();
  m_window.setFixedSize(m_windowSize);
  m_window.setGeometry(m_windowGeometry);
  m_redraw();
}

// The choice outlives leave(), so the next full screen opens stretched or fitted as the last one
// was.
void FullScreenPicture::toggleStretched() {
  if (!m_active) return;
  m_stretched = !m_stretched;
  layOut();
}

void FullScreenPicture::layOut() {
  const QRect screen = m_window.rect();
  m_stage->setGeometry(screen);
  QRect picture = screen;
  const int width = m_c.Image2->picture().width;
  const int height = m_c.Image2->picture().height;
  // A picture without a size gets the whole screen. One of 640x480 on a 1920x1080 screen is scaled
  // to 1440x1080 and starts at x = (1920 - 1440) / 2 = 240, with the black stage showing on both
  // sides.
  if (!m_stretched && width > 0 && height > 0) {
    const QSize fitted = QSize(width, height).scaled(screen.size(), Qt::KeepAspectRatio);
    picture = QRect(QPoint((screen.width() - fitted.width()) / 2, (screen.height() - fitted.height()) / 2), fitted);
  }
  m_c.Image1->setGeometry(picture);
  m_band->setFixedWidth(screen.width());
  m_band->move(0, screen.height() - m_band->sizeHint().height());
  m_band->raise();
  m_redraw();
}

void FullScreenPicture::frameShown() {
  if (!m_active) return;
  m_band->setText(m_c.Label1->text() + "    " + m_c.Label2->text() + "  " + m_c.Label3->text());
  // The height is taken from the new text; the width is then set back to the stage's, so the band
  // still spans the bottom edge.
  m_band->adjustSize();
  m_band->setFixedWidth(m_stage->width());
  m_band->move(0, m_stage->height() - m_band->height());
}

void FullScreenPicture::showBand() {
  m_band->show();
  m_band->raise();
  // Starting a running timer begins its interval again, so the band hides 2 s after the last move,
  // not the first.
  m_bandTimer.start();
}

bool FullScreenPicture::eventFilter(QObject* watched, QEvent* event) {
  if (m_active) {
    if (event->type() == QEvent::MouseMove) showBand();
    // The screen's size is known once the window is shown on the whole of it.
    if (watched == &m_window && event->type() == QEvent::Resize) layOut();
  }
  // Moves and resizes are watched but not taken, so they still reach the zoom, the pan and the
  // widgets themselves.
  return QObject::eventFilter(watched, event);
}

namespace {

// A double-click with Ctrl on the picture: full screen, before the zoom's own double-click
// (which fits the picture) sees it.
class CtrlDoubleClick : public QObject {
 public:
  CtrlDoubleClick(QObject* parent, FullScreenPicture& fullScreen) : QObject(parent), m_fullScreen(fullScreen) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonDblClick &&
        (static_cast<QMouseEvent*>(event)->modifiers() & Qt::ControlModifier)) {
      m_fullScreen.toggle();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  FullScreenPicture& m_fullScreen;
};

}  // namespace

void AddFullScreenKeys(QWidget& window, const MainWindowControls& c, FullScreenPicture& fullScreen) {
  // In the menu above the separator before Quit, and on the window, which keeps it while
  // the menu bar is hidden in full screen.
  auto* item = new QAction(Text(ReviewTexts().fullScreenItem), &window);
  item->setShortcut(QKeySequence(Qt::Key_F11));
  item->setShortcutContext(Qt::WindowShortcut);
  item->setAutoRepeat(false);
  QObject::connect(item, &QAction::triggered, &fullScreen, [&fullScreen] { fullScreen.toggle(); });
  QMenu* menu = c.N3->menu();
  const QList<QAction*> items = menu->actions();
  const int quitAt = static_cast<int>(items.indexOf(c.quitItem));
  // With a separator at index 3 and Quit at 4, the item goes in before the separator; without one
  // there, directly before Quit.
  menu->insertAction(quitAt > 0 && items[quitAt - 1]->isSeparator() ? items[quitAt - 1] : c.quitItem, item);
  window.addAction(item);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
  escape->setAutoRepeat(false);
  // Outside full screen this does nothing, as leave() returns at once when not active.
  QObject::connect(escape, &QShortcut::activated, &fullScreen, [&fullScreen] { fullScreen.leave(); });
  auto* a = new QShortcut(QKeySequence(Qt::Key_A), &window);
  a->setAutoRepeat(false);
  QObject::connect(a, &QShortcut::activated, &fullScreen, [&fullScreen] { fullScreen.toggleStretched(); });
  // Installed after the zoom's filter, so it is asked first.
  c.Image1->installEventFilter(new CtrlDoubleClick(c.Image1, fullScreen));
}
