#include "keyboard_controls.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include "qt_text.h"
#include "text_table.h"
#include "unit1.h"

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

// A key of the window that clicks `button`; a click on a disabled button does nothing,
// so the key is off whenever its button is.
void KeyClicks(TForm1& form, const QKeySequence& key, QPushButton* button, bool repeats) {
  auto* shortcut = new QShortcut(key, &form);
  shortcut->setAutoRepeat(repeats);
  QObject::connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
}

}  // namespace

void AddKeyboardControls(TForm1& form) {
  // The jump field needs no filter: a line edit already claims printable keys and the
  // cursor keys for itself.
  KeyClicks(form, QKeySequence(Qt::Key_Space), form.BitBtn2, false);
  KeyClicks(form, QKeySequence(Qt::Key_Left), form.BitBtn4, true);
  KeyClicks(form, QKeySequence(Qt::Key_Right), form.BitBtn5, true);
  KeyClicks(form, QKeySequence(Qt::CTRL | Qt::Key_O), form.BitBtn1, false);

  auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), &form);
  quit->setAutoRepeat(false);
  QObject::connect(quit, &QShortcut::activated, &form, &QWidget::close);

  auto* keepArrows = new SliderKeepsArrows(&form);
  form.TrackBar1->installEventFilter(keepArrows);
  form.TrackBar2->installEventFilter(keepArrows);

  const KeyTextTable& t = KeyTexts();
  form.BitBtn1->setToolTip(Text(t.loadFileKey));
  form.BitBtn2->setToolTip(Text(t.playKey));
  form.BitBtn4->setToolTip(Text(t.stepBackKey));
  form.BitBtn5->setToolTip(Text(t.stepForwardKey));
}
