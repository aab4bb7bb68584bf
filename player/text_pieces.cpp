#include "player/text_pieces.h"

namespace {

// Pieces seen are few (ten digits and a value's separators), but an elided or foreign
// text brings new ones: past this many the measures start again.
constexpr qsizetype kMostPieces = 64;

}  // namespace

PieceWidths::PieceWidths(const QFont& font) : m_metrics(font) {}

qreal PieceWidths::pieceWidth(const QString& piece) {
  const auto found = m_widths.constFind(piece);
  if (found != m_widths.constEnd()) return *found;
  if (m_widths.size() >= kMostPieces) m_widths.clear();
  const qreal width = m_metrics.horizontalAdvance(piece);
  m_widths.insert(piece, width);
  return width;
}

qreal PieceWidths::textWidth(const QString& text) {
  qreal width = 0;
  ForEachPiece(text, [&](const QString& piece) { width += pieceWidth(piece); });
  return width;
}
