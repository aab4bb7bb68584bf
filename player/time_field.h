#pragma once

#include <QLineEdit>

#include "recording/typed_time.h"

// Go to time's field: a recorded date and time in the frame's own form,
// "YYYY/MM/DD HH:MM:SS". Typing fills the digits in turn and passes over the
// separators, so the text typed with its separators and the digits alone give the
// same; a pasted text goes in the same way. Up and Down step the part under the
// cursor by one. What the field shows is what is read: nothing is ever corrected.
class TimeField : public QLineEdit {
  Q_OBJECT
 public:
  explicit TimeField(QWidget* parent = nullptr);

  // The shown text, each missing digit a blank.
  std::string shownText() const;
  // What the shown text says.
  TypedTime typed() const { return ParseTypedTime(shownText()); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  // Adds `by` to the part under the cursor, within that part's own range.
  void stepPart(int by);
};
