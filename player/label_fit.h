#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <vector>

#include "player/text_pieces.h"

class QLabel;

// Shows values in a label of fixed size without ever cutting them at an edge: in the
// label's own font when the text fits, in a smaller size of it when not, and below
// half that size, elided in the middle with the whole value in the tooltip and the
// accessible name, so its start and end (a sign, the last digit) stay in view.
//
// A frame's values change at every frame, so a new text costs no more than its own
// measure and the label's repaint: each size's font and metrics are made once for the
// label's width, the label's size is fixed so a new text never lays its parent out
// again, and the font, tooltip and accessible name are set only when they change. A
// FrameValueLabel is measured as it draws, piece by piece.
class LabelFit {
 public:
  LabelFit() = default;
  // Fits into `label`, whose present font is the largest used and whose present size
  // it keeps from now on.
  explicit LabelFit(QLabel* label);

  // Shows `text` in the label as above.
  void setText(const QString& text);

 private:
  // One font size tried: the font and its metrics, made once.
  struct Size {
    QFont font;
    QFontMetrics metrics;
    PieceWidths pieces;
  };
  // The size `step` pixels below the largest, made when first tried; the sizes are
  // made again when the label's width has changed since.
  Size& sizeAt(int step, int width);

  // The width of `text` in `size` as the label draws it.
  qreal widthOf(const QString& text, Size& size) const;

  QLabel* m_label = nullptr;
  // Whether the label draws its values piece by piece.
  bool m_byPieces = false;
  QFont m_font;
  int m_largest = 0;
  int m_width = -1;
  std::vector<Size> m_sizes;
  // Whether the label's text is cut short now, its tooltip and name telling it whole.
  bool m_elided = false;
};
