#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <optional>

#include "player/text_pieces.h"

// A label for a value that changes at every frame (its number, time, place in the file).
// Drawing a new text through QLabel lays it out and blends every glyph again; this one
// draws it from its pieces (text_pieces.h), each rendered once on the label's own
// background and then copied. The look is QLabel's own: a piece that would not sit
// whole in its cell (a glyph reaching past its advance), a value wider than the label,
// or anything but one line of plain text on a plain background is drawn by QLabel.
class FrameValueLabel : public QLabel {
 public:
  explicit FrameValueLabel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // What a rendered piece depends on; any change renders the pieces again.
  struct Look {
    QFont font;
    QColor ink;
    QColor paper;
    QRect contents;
    int verticalAlignment = 0;
    qreal ratio = 1;
    bool operator==(const Look& other) const;
  };
  // One piece on the label's background, as tall as the label's contents, and its
  // advance; the image is null when the piece's ink does not keep to its advance.
  struct Tile {
    QImage image;
    qreal advance = 0;
  };

  // Draws the text from its pieces; false when QLabel has to draw it.
  bool drawPieces();
  // The look the label has now, or nothing when the pieces cannot draw it.
  std::optional<Look> currentLook() const;
  Tile tileFor(const QString& piece);

  Look m_look;
  std::optional<PieceWidths> m_widths;
  QHash<QString, Tile> m_tiles;
};
