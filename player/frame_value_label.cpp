#include "player/frame_value_label.h"

#include <QPainter>
#include <QStyle>
#include <QVarLengthArray>
#include <cmath>

namespace {

// A value brings few pieces; an elided or foreign text brings new ones, and past this
// many the rendered pieces are let go and made again as needed.
constexpr qsizetype kMostTiles = 64;

// Whether any column of `image` outside [from, to) holds anything but `paper`.
bool InkOutside(const QImage& image, int from, int to, QRgb paper) {
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if ((x < from || x >= to) && row[x] != paper) return true;
    }
  }
  return false;
}

}  // namespace

bool FrameValueLabel::Look::operator==(const Look& other) const {
  return font == other.font && ink == other.ink && paper == other.paper && contents == other.contents &&
         verticalAlignment == other.verticalAlignment && ratio == other.ratio;
}

FrameValueLabel::FrameValueLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void FrameValueLabel::paintEvent(QPaintEvent* event) {
  if (!drawPieces()) QLabel::paintEvent(event);
}

std::optional<FrameValueLabel::Look> FrameValueLabel::currentLook() const {
  // Etched disabled text, rich text, wrapping, margins and right-to-left layout are
  // QLabel's to draw; the values shown here are none of these.
  if (!isEnabled() || !autoFillBackground() || wordWrap() || margin() != 0 || indent() > 0 || frameWidth() != 0 ||
      textFormat() != Qt::PlainText || isRightToLeft()) {
    return std::nullopt;
  }
  const QBrush paper = palette().brush(backgroundRole());
  if (paper.style() != Qt::SolidPattern || paper.color().alpha() != 255) return std::nullopt;
  Look look;
  look.font = font();
  look.ink = palette().color(foregroundRole());
  look.paper = paper.color();
  look.contents = contentsRect();
  look.verticalAlignment = static_cast<int>(alignment() & Qt::AlignVertical_Mask);
  look.ratio = devicePixelRatioF();
  return look;
}

FrameValueLabel::Tile FrameValueLabel::tileFor(const QString& piece) {
  const auto found = m_tiles.constFind(piece);
  if (found != m_tiles.constEnd()) return *found;
  if (m_tiles.size() >= kMostTiles) m_tiles.clear();
  Tile tile;
  tile.advance = m_widths->pieceWidth(piece);
  // Pieces start at whole device pixels, so the next one may start a column short of
  // this one's advance and cover that column with its background: a piece whose ink
  // reaches that far, or past either end, is not drawn from a tile at all.
  const qreal ratio = m_look.ratio;
  const int height = static_cast<int>(std::ceil(m_look.contents.height() * ratio));
  const int inked = static_cast<int>(std::floor(tile.advance * ratio));
  const int cell = static_cast<int>(std::ceil(tile.advance * ratio));
  const int room = height;
  QImage wide(cell + 2 * room, height, QImage::Format_RGB32);
  wide.fill(m_look.paper);
  {
    QPainter painter(&wide);
    painter.scale(ratio, ratio);
    painter.setFont(m_look.font);
    painter.setPen(m_look.ink);
    painter.drawText(QRectF(room / ratio, 0, wide.width() / ratio, m_look.contents.height()),
                     m_look.verticalAlignment | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextForceLeftToRight, piece);
  }
  if (!InkOutside(wide, room, room + inked, m_look.paper.rgb())) {
    tile.image = wide.copy(room, 0, cell, height);
    tile.image.setDevicePixelRatio(ratio);
  }
  m_tiles.insert(piece, tile);
  return tile;
}

bool FrameValueLabel::drawPieces() {
  const std::optional<Look> look = currentLook();
  if (!look) return false;
  // A new font, colour, size or screen changes how every piece looks.
  if (!(*look == m_look) || !m_widths) {
    m_look = *look;
    m_tiles.clear();
    m_widths.emplace(m_look.font);
  }
  const QString shown = text();
  if (shown.isEmpty()) return true;
  // The pieces gathered first: any piece that cannot be drawn from its tile leaves the
  // whole text to QLabel. (Copies share their images.)
  QVarLengthArray<Tile, 32> tiles;
  qreal width = 0;
  bool whole = true;
  ForEachPiece(shown, [&](const QString& piece) {
    tiles.append(tileFor(piece));
    whole = whole && !tiles.back().image.isNull();
    width += tiles.back().advance;
  });
  const QRect& box = m_look.contents;
  if (!whole || width > box.width()) return false;
  const Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
  qreal x = box.left();
  if (horizontal & Qt::AlignRight) {
    x += box.width() - width;
  } else if (horizontal & Qt::AlignHCenter) {
    x += (box.width() - width) / 2;
  }
  const qreal ratio = m_look.ratio;
  QPainter painter(this);
  for (const Tile& tile : tiles) {
    painter.drawImage(QPointF(std::round(x * ratio) / ratio, box.top()), tile.image);
    x += tile.advance;
  }
  return true;
}
