#pragma once

#include <QFontMetricsF>
#include <QHash>
#include <QString>

// A frame's values are drawn piece by piece: each digit on its own, each run of other
// characters whole. A new value is then made of pieces measured and drawn before, so
// neither its measure nor its drawing lays text out again.
template <typename Each>
void ForEachPiece(const QString& text, Each each) {
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = start + 1;
    if (!text[start].isDigit()) {
      while (end < text.size() && !text[end].isDigit()) ++end;
    }
    each(text.mid(start, end - start));
    start = end;
  }
}

// The advances of a font's pieces, each measured once. Pieces are drawn one after the
// other at their advances, so a value's width is the sum of its pieces'.
class PieceWidths {
 public:
  explicit PieceWidths(const QFont& font);

  // The advance of `piece`, in the widget's pixels.
  qreal pieceWidth(const QString& piece);
  // The width `text` takes drawn piece by piece.
  qreal textWidth(const QString& text);

 private:
  QFontMetricsF m_metrics;
  QHash<QString, qreal> m_widths;
};
