#include "slider_marks.h"

#include <QPainter>
#include <QStringList>
#include <QStyle>
#include <algorithm>

#include "qt_text.h"
#include "recording_format.h"

namespace {

// Marks this close to the pointer, in pixels, count as under it.
constexpr int kHoverReach = 2;
// At most this many marks are described at once.
constexpr int kMaxHoverMarks = 4;
// Rows of the mark strip just above the groove.
constexpr int kMarkHeight = 4;
// Kinds in drawing order: damage last, on top of anything else at its place.
constexpr MarkKind kDrawOrder[] = {MarkKind::ClockJump, MarkKind::ClockBack, MarkKind::NumberJump, MarkKind::Damaged};

std::uint8_t Bit(MarkKind kind) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(kind)); }

// The column block `block` falls on: the slider counts two frames a position.
int BlockColumn(std::uint32_t block, const SliderTrack& track) {
  if (track.maximum <= 0) return track.from;
  return track.from + static_cast<int>(static_cast<std::int64_t>(block) * track.span / (2LL * track.maximum));
}

// The columns a run covers: at least two, so a single block shows.
std::pair<int, int> RunColumns(const MarkRun& run, const SliderTrack& track) {
  const int left = BlockColumn(run.first, track);
  return {left, std::max(BlockColumn(run.last, track), left + 1)};
}

QString FrameRangeText(const TextRow& one, const TextRow& many, const MarkRun& run) {
  return run.first == run.last ? Text(one).arg(run.first) : Text(many).arg(run.first).arg(run.last);
}

}  // namespace

QColor MarkColour(MarkKind kind) {
  switch (kind) {
    case MarkKind::Damaged: return QColor(0xE0, 0x00, 0x00);
    case MarkKind::NumberJump: return QColor(0xFF, 0x99, 0x00);
    case MarkKind::ClockBack: return QColor(0xC0, 0x00, 0xC0);
    case MarkKind::ClockJump: return QColor(0x00, 0x66, 0xFF);
  }
  return QColor();
}

QString DurationText(std::int64_t seconds) {
  return QString("%1:%2:%3")
      .arg(seconds / 3600)
      .arg(seconds / 60 % 60, 2, 10, QChar('0'))
      .arg(seconds % 60, 2, 10, QChar('0'));
}

QString MarkText(const MarkRun& run) {
  const SliderHintTextTable& t = SliderHintTexts();
  switch (run.kind) {
    case MarkKind::Damaged: return FrameRangeText(t.damagedBlock, t.damagedBlocks, run);
    case MarkKind::NumberJump:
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

void SliderMarks::reset(std::uint32_t blockCount) {
  m_blockCount = blockCount;
  m_stamps.clear();
  m_stamps.shrink_to_fit();
  m_marks.clear();
  m_columnsValid = false;
}

void SliderMarks::addScanned(std::uint32_t first, const std::vector<BlockStamp>& stamps, std::vector<MarkRun> marks) {
  // Stretches arrive in order; one that does not continue the last is not this scan's.
  if (first != m_stamps.size() || m_stamps.size() + stamps.size() > m_blockCount) return;
  m_stamps.insert(m_stamps.end(), stamps.begin(), stamps.end());
  m_marks = std::move(marks);
  m_columnsValid = false;
}

void SliderMarks::layoutColumns(const SliderTrack& track) const {
  if (m_columnsValid && m_columnsGroove == track.groove && m_columnsFrom == track.from &&
      m_columnsSpan == track.span && m_columnsMaximum == track.maximum) {
    return;
  }
  m_columns.assign(static_cast<std::size_t>(std::max(0, track.from + track.span + 2)), 0);
  for (const MarkRun& run : m_marks) {
    const auto [left, right] = RunColumns(run, track);
    for (int x = std::max(0, left); x <= right && x < static_cast<int>(m_columns.size()); ++x) {
      m_columns[static_cast<std::size_t>(x)] |= Bit(run.kind);
    }
  }
  m_columnsGroove = track.groove;
  m_columnsFrom = track.from;
  m_columnsSpan = track.span;
  m_columnsMaximum = track.maximum;
  m_columnsValid = true;
}

void SliderMarks::paint(QPainter& painter, const SliderTrack& track) const {
  if (m_marks.empty()) return;
  const int bottom = track.groove.top() - 1;
  const int top = std::max(0, bottom - kMarkHeight + 1);
  if (bottom < top) return;
  layoutColumns(track);
  const int width = static_cast<int>(m_columns.size());
  for (const MarkKind kind : kDrawOrder) {
    const QColor colour = MarkColour(kind);
    for (int x = 0; x < width;) {
      if (!(m_columns[static_cast<std::size_t>(x)] & Bit(kind))) {
        ++x;
        continue;
      }
      int end = x;
      while (end + 1 < width && (m_columns[static_cast<std::size_t>(end + 1)] & Bit(kind))) ++end;
      painter.fillRect(QRect(QPoint(x, top), QPoint(end, bottom)), colour);
      x = end + 1;
    }
  }
}

QString SliderMarks::hoverText(int x, const SliderTrack& track) const {
  if (m_blockCount == 0) return QString();
  const SliderHintTextTable& t = SliderHintTexts();
  const int position =
      track.maximum > 0 && track.span > 0 ? QStyle::sliderValueFromPosition(0, track.maximum, x - track.from, track.span) : 0;
  const std::uint32_t frame = std::min<std::uint32_t>(static_cast<std::uint32_t>(position) * 2, m_blockCount - 1);

  QStringList lines{Text(t.frame).arg(frame)};
  if (frame < m_stamps.size() && m_stamps[frame].valid) {
    const BlockStamp& s = m_stamps[frame];
    lines << Text(t.frameNumber).arg(s.frameNumber);
    lines << QString::fromStdString(DateText(s) + " " + TimeText(s));
  }
  int described = 0;
  for (const MarkRun& run : m_marks) {
    const auto [left, right] = RunColumns(run, track);
    if (right < x - kHoverReach || left > x + kHoverReach) continue;
    lines << MarkText(run);
    if (++described == kMaxHoverMarks) break;
  }
  return lines.join('\n');
}
