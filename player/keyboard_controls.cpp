#include "player/keyboard_controls.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <utility>

#include "look/qt_text.h"
#include "player/main_window_controls.h"
#include "player/picture_zoom.h"
#include "player/selection_slider.h"
#include "recording/player_state.h"
#include "texts/text_table.h"

namespace {

// Claims Left and Right for the slider it watches, before the window's keys see them,
// so they move the slider as they always did.
class SliderKeepsArrows : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
        key->accept();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

// Whether the key press being handled is the keyboard's auto-repeat. The window's keys
// are told only that they were pressed; the press itself first goes to the focused
// control as a shortcut override, which carries the flag.
class KeyRepeatWatch : public QObject {
 public:
  explicit KeyRepeatWatch(QObject* parent) : QObject(parent) { QCoreApplication::instance()->installEventFilter(this); }
  // Whether the last press was a repeat; a press seen once is not seen again.
  bool takeAutoRepeat() { return std::exchange(m_autoRepeat, false); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride) m_autoRepeat = static_cast<QKeyEvent*>(event)->isAutoRepeat();
    return QObject::eventFilter(watched, event);
  }

 private:
  bool m_autoRepeat = false;
};

// A key of the window that clicks `button`; a click on a disabled button does nothing,
// so the key is off whenever its button is.
void KeyClicks(QWidget& window, const QKeySequence& key, QPushButton* button, bool repeats) {
  auto* shortcut = new QShortcut(key, &window);
  shortcut->setAutoRepeat(repeats);
  QObject::connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
}

// A step key that repeats while held, except at the end it moves towards: there each
// repeat would be one more invisible step the user has to undo. A single press still
// steps as the button does.
void StepKey(QWidget& window, const PlayerState& state, Qt::Key key, QPushButton* button, StepDirection direction,
             KeyRepeatWatch* watch) {
  auto* shortcut = new QShortcut(QKeySequence(key), &window);
  shortcut->setAutoRepeat(true);
  QObject::connect(shortcut, &QShortcut::activated, button, [&state, button, direction, watch] {
    if (watch->takeAutoRepeat() && StepReachesEnd(state, direction)) return;
    button->click();
  });
}

// A key of the window that zooms the picture area; the jump field keeps it, as it keeps
// every printable key.
void KeyZooms(QWidget& window, PictureZoom& target, const QKeySequence& key, void (PictureZoom::*zoom)(),
              bool repeats) {
  auto* shortcut = new QShortcut(key, &window);
  shortcut->setAutoRepeat(repeats);
  QObject::connect(shortcut, &QShortcut::activated, &target, zoom);
}

}  // namespace

bool StepReachesEnd(const PlayerState& state, StepDirection direction) {
  if (state.fileState != FileState::Loaded) return false;
  if (direction == StepDirection::Back) return state.CurrentFrame <= 0;
  return state.CurrentFrame + 1 >= static_cast<std::int64_t>(state.FrameCount());
}

void AddKeyboardControls(QWidget& window, const MainWindowControls& c, const PlayerState& state, PictureZoom& zoom) {
  // The jump field needs no filter: a line edit already claims printable keys and the
  // cursor keys for itself.
  KeyClicks(window, QKeySequence(Qt::Key_Space), c.BitBtn2, false);
  auto* repeatWatch = new KeyRepeatWatch(&window);
  StepKey(window, state, Qt::Key_Left, c.BitBtn4, StepDirection::Back, repeatWatch);
  StepKey(window, state, Qt::Key_Right, c.BitBtn5, StepDirection::Forward, repeatWatch);
  KeyClicks(window, QKeySequence(Qt::CTRL | Qt::Key_O), c.BitBtn1, false);

  // A key of the window like the others, shown beside the item; off while the item is.
  c.GoToTimeItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  c.GoToTimeItem->setShortcutContext(Qt::WindowShortcut);

  // The menu item carries the key, so the menu names it beside the item.
  c.quitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  c.quitItem->setAutoRepeat(false);
  QObject::connect(c.quitItem, &QAction::triggered, &window, &QWidget::close);

  KeyZooms(window, zoom, QKeySequence(Qt::Key_Plus), &PictureZoom::zoomIn, true);
  // + is a shifted key on many keyboards: the key it shares and the usual zoom keys too.
  KeyZooms(window, zoom, QKeySequence(Qt::Key_Equal), &PictureZoom::zoomIn, true);
  KeyZooms(window, zoom, QKeySequence(Qt::CTRL | Qt::Key_Plus), &PictureZoom::zoomIn, true);
  KeyZooms(window, zoom, QKeySequence(Qt::CTRL | Qt::Key_Equal), &PictureZoom::zoomIn, true);
  KeyZooms(window, zoom, QKeySequence(Qt::CTRL | Qt::Key_Minus), &PictureZoom::zoomOut, true);
  KeyZooms(window, zoom, QKeySequence(Qt::Key_Minus), &PictureZoom::zoomOut, true);
  KeyZooms(window, zoom, QKeySequence(Qt::Key_0), &PictureZoom::fit, false);

  auto* keepArrows = new SliderKeepsArrows(&window);
  c.TrackBar1->installEventFilter(keepArrows);
  c.TrackBar2->installEventFilter(keepArrows);

  const KeyTextTable& t = KeyTexts();
  c.BitBtn1->setToolTip(Text(t.loadFileKey));
  c.BitBtn2->setToolTip(Text(t.playKey));
  c.BitBtn4->setToolTip(Text(t.stepBackKey));
  c.BitBtn5->setToolTip(Text(t.stepForwardKey));
  c.quitItem->setText(Text(t.quitItem));
  c.MaskEdit1->setToolTip(Text(t.jumpFieldHint));
  c.TrackBar2->setToolTip(Text(t.speedSliderHint));
}
