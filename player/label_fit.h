#pragma once

#include <QFont>
#include <QString>

class QLabel;

// Shows values in a label of fixed size without ever cutting them at an edge: in the
// label's own font when the text fits, in a smaller size of it when not, and below
// half that size, elided in the middle with the whole value in the tooltip and the
// accessible name, so its start and end (a sign, the last digit) stay in view.
class LabelFit {
 public:
  LabelFit() = default;
  // Fits into `label`, whose present font is the largest used.
  explicit LabelFit(QLabel* label);

  // Shows `text` in the label as above.
  void setText(const QString& text);

 private:
  QLabel* m_label = nullptr;
  QFont m_font;
  int m_largest = 0;
};
