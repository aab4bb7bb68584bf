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
#include "texts/text_table.h"
#include "player/unit1.h"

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
void KeyClicks(TForm1& form, const QKeySequence& key, QPushButton* button, bool repeats) {
  auto* shortcut = new QShortcut(key, &form);
  shortcut->setAutoRepeat(repeats);
  QObject::connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
}

// A step key that repeats while held, except at the end it moves towards: there each
// repeat would be one more invisible step the user has to undo. A single press still
// steps as the button does.
void StepKey(TForm1& form, Qt::Key key, QPushButton* button, StepDirection direction, KeyRepeatWatch* watch) {
  auto* shortcut = new QShortcut(QKeySequence(key), &form);
  shortcut->setAutoRepeat(true);
  QObject::connect(shortcut, &QShortcut::activated, button, [&form, button, direction, watch] {
    if (watch->takeAutoRepeat() && StepReachesEnd(form.playerState(), direction)) return;
    button->click();
  });
}

// A key of the window that zooms the picture area; the jump field keeps it, as it keeps
// every printable key.
void KeyZooms(TForm1& form, const QKeySequence& key, void (PictureZoom::*zoom)(), bool repeats) {
  auto* shortcut = new QShortcut(key, &form);
  shortcut->setAutoRepeat(repeats);
  PictureZoom* target = &form.pictureZoom();
  QObject::connect(shortcut, &QShortcut::activated, target, zoom);
}

}  // namespace

bool StepReachesEnd(const PlayerState& state, StepDirection direction) {
  if (state.fileState != FileState::Loaded) return false;
  if (direction == StepDirection::Back) return state.CurrentFrame <= 0;
  return state.CurrentFrame + 1 >= static_cast<std::int64_t>(state.FrameCount());
}

void AddKeyboardControls(TForm1& form) {
  // The jump field needs no filter: a line edit already claims printable keys and the
  // cursor keys for itself.
  KeyClicks(form, QKeySequence(Qt::Key_Space), form.BitBtn2, false);
  auto* repeatWatch = new KeyRepeatWatch(&form);
  StepKey(form, Qt::Key_Left, form.BitBtn4, StepDirection::Back, repeatWatch);
  StepKey(form, Qt::Key_Right, form.BitBtn5, StepDirection::Forward, repeatWatch);
  KeyClicks(form, QKeySequence(Qt::CTRL | Qt::Key_O), form.BitBtn1, false);

  // A key of the window like the others, shown beside the item; off while the item is.
  form.GoToTimeItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  form.GoToTimeItem->setShortcutContext(Qt::WindowShortcut);

  // The menu item carries the key, so the menu names it beside the item.
  form.quitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  form.quitItem->setAutoRepeat(false);
  QObject::connect(form.quitItem, &QAction::triggered, &form, &QWidget::close);

  KeyZooms(form, QKeySequence(Qt::Key_Plus), &PictureZoom::zoomIn, true);
  KeyZooms(form, QKeySequence(Qt::Key_Minus), &PictureZoom::zoomOut, true);
  KeyZooms(form, QKeySequence(Qt::Key_0), &PictureZoom::fit, false);

  auto* keepArrows = new SliderKeepsArrows(&form);
  form.TrackBar1->installEventFilter(keepArrows);
  form.TrackBar2->installEventFilter(keepArrows);

  const KeyTextTable& t = KeyTexts();
  form.BitBtn1->setToolTip(Text(t.loadFileKey));
  form.BitBtn2->setToolTip(Text(t.playKey));
  form.BitBtn4->setToolTip(Text(t.stepBackKey));
  form.BitBtn5->setToolTip(Text(t.stepForwardKey));
  form.quitItem->setText(Text(t.quitItem));
  form.MaskEdit1->setToolTip(Text(t.jumpFieldHint));
  form.TrackBar2->setToolTip(Text(t.speedSliderHint));
}
