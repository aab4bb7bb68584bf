#include "player/time_field.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <algorithm>

namespace {

constexpr QChar kBlank = QLatin1Char('_');

// A part of the text: where its digits start, how many, and the values it takes.
struct Part {
  int start;
  int length;
  int lowest;
  int highest;
};
constexpr Part kParts[] = {{0, 4, 2000, 2255}, {5, 2, 1, 12},  {8, 2, 1, 31},
                           {11, 2, 0, 23},     {14, 2, 0, 59}, {17, 2, 0, 59}};

// The part the cursor at `position` is in, or just after.
const Part& PartAt(int position) {
  for (const Part& part : kParts) {
    if (position <= part.start + part.length) return part;
  }
  return kParts[std::size(kParts) - 1];
}

}  // namespace

TimeField::TimeField(QWidget* parent) : QLineEdit(parent) {
  // Every position a digit; a separator typed where one stands is taken as that one.
  setInputMask(QStringLiteral("0000/00/00 00:00:00;_"));
}

std::string TimeField::shownText() const {
  QString text = displayText();
  text.replace(kBlank, QLatin1Char(' '));
  return text.toStdString();
}

void TimeField::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
      stepPart(event->key() == Qt::Key_Up ? 1 : -1);
      event->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void TimeField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // Come to by the keyboard or by the program, the field is typed over whole from its
  // start; with a mask the line edit would put the cursor at its first blank instead,
  // which a full field does not have. A click keeps its place.
  const Qt::FocusReason reason = event->reason();
  if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason ||
      reason == Qt::OtherFocusReason) {
    selectAll();
  }
}

void TimeField::stepPart(int by) {
  const int cursor = cursorPosition();
  const Part& part = PartAt(cursor);
  QString text = displayText();
  bool isNumber = false;
  const int value = text.mid(part.start, part.length).toInt(&isNumber);
  const int stepped = isNumber ? std::clamp(value + by, part.lowest, part.highest) : part.lowest;
  text.replace(part.start, part.length, QStringLiteral("%1").arg(stepped, part.length, 10, QLatin1Char('0')));
  setText(text);
  setCursorPosition(cursor);
}
