/*
 * Draws the header scan's runs as coloured shapes along the slider, and answers which run lies
 * under the pointer and what to say about it. Painting goes through a cached table of the kinds
 * present in each pixel column, rebuilt when the results or the track's horizontal layout change.
 * Hover texts and clicks walk the runs themselves, since the columns do not tell which run they
 * came from. Both ways take a run's columns from the same function, so what is described or
 * clicked agrees with what is drawn.
 */
#include "player/slider_marks.h"

#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QStringList>
#include <QStyle>
#include <algorithm>
#include <cstdlib>

#include "look/qt_text.h"
#include "recording/recording_format.h"

namespace {

// Marks this close to the pointer, in pixels, count as under it.
constexpr int kHoverReach = 2;
// At most this many marks are described at once.
constexpr int kMaxHoverMarks = 4;
// A mark is at least this many columns wide, centred on its blocks, so it can be seen
// and clicked.
constexpr int kMinMarkWidth = 7;
// Kinds in drawing order: damage last, on top of anything else at its place.
constexpr MarkKind kDrawOrder[] = {MarkKind::LengthPastBlock, MarkKind::ClockJump, MarkKind::ClockBack,
                                   MarkKind::NumberJump, MarkKind::PictureUndecodable, MarkKind::Damaged};

// One bit a kind, so that a byte can hold the set of kinds in a column; this needs each kind's
// value to be below 8.
std::uint8_t Bit(MarkKind kind) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(kind)); }

// The column block `block` falls on: the slider counts two frames a position.
int BlockColumn(std::uint32_t block, const SliderTrack& track) {
  // A slider without a range would divide by zero below.
  if (track.maximum <= 0) return track.from;
  // With a span of 600 and a maximum of 300, block 151 falls on 151 * 600 / 600, column 151 from
  // the left end; an odd block thus lies between two positions. The product is taken in 64 bits
  // because a long recording on a wide slider could overflow 32.
  return track.from + static_cast<int>(static_cast<std::int64_t>(block) * track.span / (2LL * track.maximum));
}

// The columns a run's mark covers: its blocks', widened about their middle to the
// smallest mark width.
std::pair<int, int> RunColumns(const MarkRun& run, const SliderTrack& track) {
  int left = BlockColumn(run.first, track);
  int right = BlockColumn(run.last, track);
  if (right - left + 1 < kMinMarkWidth) {
    // A run that falls wholly on column 100 is widened to columns 97 to 103.
    const int middle = (left + right) / 2;
    left = middle - kMinMarkWidth / 2;
    right = left + kMinMarkWidth - 1;
  }
  return {left, right};
}

// Draws the shape of `kind` over columns `left` to `right` of the strip.
void DrawMarkShape(QPainter& painter, MarkKind kind, int left, int right, int top, int bottom) {
  const QColor colour = MarkColour(kind);
  const int middleX = (left + right) / 2, middleY = (top + bottom) / 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  switch (kind) {
    case MarkKind::Damaged: painter.fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), colour); return;
    case MarkKind::LengthPastBlock: {
      const QRegion outer(QRect(QPoint(left, top), QPoint(right, bottom)));
      // Taking the inner rectangle out leaves a frame two pixels thick; a strip of four rows or
      // fewer has no inner part and is filled whole.
      const QRegion inner(QRect(QPoint(left + 2, top + 2), QPoint(right - 2, bottom - 2)));
      for (const QRect& r : outer.subtracted(inner)) painter.fillRect(r, colour);
      return;
    }
    case MarkKind::NumberJump:
      // Without a pen, a polygon's fill stops short of its right and bottom edges, so the corners
      // here and in the shapes below lie one past the last column and row.
      painter.drawPolygon(QPolygon({QPoint(left, top), QPoint(right + 1, top), QPoint(middleX, bottom + 1)}));
      return;
    case MarkKind::ClockBack:
      painter.drawPolygon(QPolygon({QPoint(right + 1, top), QPoint(right + 1, bottom + 1), QPoint(left, middleY)}));
      return;
    case MarkKind::ClockJump:
      painter.drawPolygon(QPolygon({QPoint(left, top), QPoint(left, bottom + 1), QPoint(right + 1, middleY)}));
      return;
    case MarkKind::PictureUndecodable:
      painter.drawPolygon(QPolygon({QPoint(middleX, top), QPoint(right + 1, middleY), QPoint(middleX, bottom + 1),
                                    QPoint(left, middleY)}));
      return;
  }
}

// A run of one block takes the text with one number, a longer run the text with its first and last
// block.
QString FrameRangeText(const TextRow& one, const TextRow& many, const MarkRun& run) {
  return run.first == run.last ? Text(one).arg(run.first) : Text(many).arg(run.first).arg(run.last);
}

}  // namespace

QColor MarkColour(MarkKind kind) {
  // Colours that stay apart for the common kinds of colour blindness.
  switch (kind) {
    case MarkKind::Damaged: return QColor(0xD5, 0x5E, 0x00);
    case MarkKind::NumberJump: return QColor(0x00, 0x72, 0xB2);
    case MarkKind::ClockBack: return QColor(0xCC, 0x79, 0xA7);
    case MarkKind::ClockJump: return QColor(0x00, 0x9E, 0x73);
    case MarkKind::LengthPastBlock: return QColor(0xE6, 0x9F, 0x00);
    case MarkKind::PictureUndecodable: return QColor(0x56, 0xB4, 0xE9);
  }
  return QColor();
}

QString MarkLegend(MarkKind kind) {
  const SliderHintTextTable& t = SliderHintTexts();
  switch (kind) {
    case MarkKind::Damaged: return Text(t.legendDamaged);
    case MarkKind::NumberJump: return Text(t.legendNumberJump);
    case MarkKind::ClockBack: return Text(t.legendClockBack);
    case MarkKind::ClockJump: return Text(t.legendClockJump);
    case MarkKind::LengthPastBlock: return Text(t.legendLengthPastBlock);
    case MarkKind::PictureUndecodable: return Text(t.legendPictureUndecodable);
  }
  return QString();
}

QString DurationText(std::int64_t seconds) {
  // Hours are neither padded nor wrapped into days: 3725 seconds give "1:02:05", 90000 give
  // "25:00:00".
  return QString("%1:%2:%3")
      .arg(seconds / 3600)
      .arg(seconds / 60 % 60, 2, 10, QChar('0'))
      .arg(seconds % 60, 2, 10, QChar('0'));
}

QString MarkText(const MarkRun& run) {
  const SliderHintTextTable& t = SliderHintTexts();
  switch (run.kind) {
    case MarkKind::Damaged: return FrameRangeText(t.damagedBlock, t.damagedBlocks, run);
    case MarkKind::LengthPastBlock: return FrameRangeText(t.lengthPastBlock, t.lengthPastBlocks, run);
    case MarkKind::PictureUndecodable: return FrameRangeText(t.pictureUndecodable, t.picturesUndecodable, run);
    case MarkKind::NumberJump:
      // A run of several jumps is told by its range of blocks only; the numbers before and after
      // are told for a single jump. The clock kinds below do the same.
      if (run.first != run.last) return Text(t.numberJumps).arg(run.first).arg(run.last);
      return Text(t.numberJump).arg(run.fromNumber).arg(run.toNumber);
    case MarkKind::ClockBack:
    case MarkKind::ClockJump:
      if (run.first != run.last) return Text(t.clockJumps).arg(run.first).arg(run.last);
      return Text(run.kind == MarkKind::ClockBack ? t.clockBack : t.clockForward)
          .arg(DurationText(run.clockSeconds))
          .arg(run.first);
  }
  return QString();
}

const ScanResults& SliderMarks::results() const {
  static const ScanResults none;
  return m_results != nullptr ? *m_results : none;
}

void SliderMarks::layoutColumns(const SliderTrack& track) const {
  // The version tells of changes within the same results; a switch to other results, whose version
  // could happen to be equal, is covered by show() clearing the valid flag. The strip's rows are
  // not compared, as the columns do not depend on them.
  if (m_columnsValid && m_columnsVersion == results().version() && m_columnsGroove == track.groove &&
      m_columnsFrom == track.from && m_columnsSpan == track.span && m_columnsMaximum == track.maximum) {
    return;
  }
  // The extra columns leave room for a mark widened about the right end, which reaches three
  // columns past from + span.
  m_columns.assign(static_cast<std::size_t>(std::max(0, track.from + track.span + kMinMarkWidth)), 0);
  for (const MarkRun& run : results().marks()) {
    const auto [left, right] = RunColumns(run, track);
    // A mark widened about a column near the left edge can start below 0, so both ends are cut to
    // the table.
    for (int x = std::max(0, left); x <= right && x < static_cast<int>(m_columns.size()); ++x) {
      // Bits are added, not replaced, so kinds that share a column are all kept and each gets its
      // own pass in paint().
      m_columns[static_cast<std::size_t>(x)] |= Bit(run.kind);
    }
  }
  m_columnsGroove = track.groove;
  m_columnsFrom = track.from;
  m_columnsSpan = track.span;
  m_columnsMaximum = track.maximum;
  m_columnsVersion = results().version();
  m_columnsValid = true;
}

void SliderMarks::paint(QPainter& painter, const SliderTrack& track) const {
  if (results().marks().empty()) return;
  const int top = track.stripTop, bottom = track.stripBottom;
  if (bottom < top) return;
  // Must come before the table's size is read, since it may resize it.
  layoutColumns(track);
  const int width = static_cast<int>(m_columns.size());
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);  // each mark in its one exact colour
  for (const MarkKind kind : kDrawOrder) {
    for (int x = 0; x < width;) {
      if (!(m_columns[static_cast<std::size_t>(x)] & Bit(kind))) {
        ++x;
        continue;
      }
      // Columns of one kind that touch or overlap become one shape: runs covering 97 to 103 and
      // 102 to 108 are drawn as a single mark from 97 to 108.
      int end = x;
      while (end + 1 < width && (m_columns[static_cast<std::size_t>(end + 1)] & Bit(kind))) ++end;
      DrawMarkShape(painter, kind, x, end, top, bottom);
      x = end + 1;
    }
  }
  painter.restore();
}

QString SliderMarks::hoverText(int x, const SliderTrack& track) const {
  const ScanResults& r = results();
  // Also keeps blockCount() - 1 below from wrapping around.
  if (r.blockCount() == 0) return QString();
  const SliderHintTextTable& t = SliderHintTexts();
  // Columns left or right of the track count as its ends, so the position stays within 0 to
  // maximum.
  const int position = track.maximum > 0 && track.span > 0
                           ? QStyle::sliderValueFromPosition(0, track.maximum, x - track.from, track.span)
                           : 0;
  // What the thumb moved here loads: position p stands for frame 2p, which for an even
  // number of frames is one past the last at the right end.
  const auto frame = static_cast<std::uint32_t>(FrameAtSliderPosition(position));

  // With 600 blocks and a maximum of 300, the right end stands for frame 600, so the text says it
  // is past the end and names 599 as the last.
  QStringList lines{frame < r.blockCount() ? Text(t.frame).arg(frame) : Text(t.pastEnd).arg(frame).arg(r.blockCount() - 1)};
  // The stamps reach only as far as the scan has got; a frame beyond them is told by its place
  // alone.
  if (frame < r.stamps().size() && r.stamps()[frame].hasPicture) {
    const BlockStamp& s = r.stamps()[frame];
    lines << Text(t.frameNumber).arg(s.frameNumber);
    lines << QString::fromStdString(StampText(&s));
  }
  int described = 0;
  std::uint8_t kinds = 0;
  for (const MarkRun& run : results().marks()) {
    const auto [left, right] = RunColumns(run, track);
    // Tested against the widened columns, so the pointer reaches a mark as it is drawn, plus two
    // pixels on either side.
    if (right < x - kHoverReach || left > x + kHoverReach) continue;
    lines << MarkText(run);
    // Gathered as a set so that several runs of one kind share one legend line; runs beyond the
    // limit add neither text nor legend.
    kinds |= Bit(run.kind);
    if (++described == kMaxHoverMarks) break;
  }
  for (const MarkKind kind : kDrawOrder) {
    if (kinds & Bit(kind)) lines << MarkLegend(kind);
  }
  return lines.join('\n');
}

std::optional<std::uint32_t> SliderMarks::markedBlockAt(QPoint point, const SliderTrack& track) const {
  // The strip may lie below or above the groove; clicks outside its rows are left to the caller.
  if (point.y() < track.stripTop || point.y() > track.stripBottom) return std::nullopt;
  // Of the marks under the point, the one whose middle is nearest.
  std::optional<std::uint32_t> block;
  int nearest = 0;
  for (const MarkRun& run : results().marks()) {
    const auto [left, right] = RunColumns(run, track);
    if (point.x() < left || point.x() > right) continue;
    const int distance = std::abs(point.x() - (left + right) / 2);
    // On a tie the earlier run stays. With middles at 100 and 104, a click at 103 picks the
    // second, one column away against three.
    if (!block || distance < nearest) {
      block = run.first;
      nearest = distance;
    }
  }
  return block;
}
