/*
 * Renders an examination report as PDF bytes held in memory. The content is painted twice along
 * the same path, RenderOnce to Paint to Flow, the second time with the page count the first one
 * found. Flow holds the cursor and the page number, and its methods advance them as they draw.
 * Pieces ask for room before they draw, since a page break moves the cursor and changes the
 * painter's font and pen. Coordinates are points with y growing downwards, and finish has to come
 * last to give the final page its foot.
 */
#include "player/examination_report.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <algorithm>

#include "look/window_look.h"
#include "texts/text_table.h"
#include "texts/review_texts.h"

namespace {

// The painter works in points (1/72 inch) over a 600 dpi page.
constexpr int kResolution = 600;
// A4 in points: 210 mm / 25.4 * 72 gives 595.28, and 297 mm gives 841.89.
constexpr double kPageWidth = 595.28;
constexpr double kPageHeight = 841.89;
constexpr double kMargin = 50;
constexpr double kContentWidth = kPageWidth - 2 * kMargin;
// The body ends at 841.89 - 50 - 14 = 777.89. The footer's rule lies at 787.89, which leaves 10
// points between the two.
constexpr double kBottom = kPageHeight - kMargin - 14;
constexpr std::size_t kMostFindingRows = 200;

const QColor kInk(0x20, 0x20, 0x20);
const QColor kRule(0xB0, 0xB0, 0xB0);
const QColor kShade(0xEE, 0xEE, 0xEE);

QString Row(const TextRow& row) { return QString::fromUtf8(row.shown()); }

// `pixels` counts the painter's units, which Flow scales to points, so 9 prints as 9 points. A
// size set in points would first be turned into 600 dpi pixels and then scaled again.
QFont Font(const char* family, int pixels, bool bold = false) {
  QFont font(QString::fromLatin1(family));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}
QFont Body(bool bold = false) { return Font("DejaVu Sans", 9, bold); }
QFont Small() { return Font("DejaVu Sans", 8); }
QFont Mono() { return Font("DejaVu Sans Mono", 8); }

// Each mark kind's colour, as the position slider draws it.
QColor KindColour(MarkKind kind) {
  switch (kind) {
    case MarkKind::Damaged: return QColor(0xD0, 0x20, 0x20);
    case MarkKind::NumberJump: return QColor(0x20, 0x50, 0xD0);
    case MarkKind::ClockBack: return QColor(0x90, 0x30, 0xB0);
    case MarkKind::ClockJump: return QColor(0x20, 0x90, 0x30);
    case MarkKind::LengthPastBlock: return QColor(0xE0, 0x80, 0x10);
    case MarkKind::PictureUndecodable: return QColor(0x30, 0x90, 0xD0);
  }
  return kInk;
}

QString KindName(MarkKind kind) {
  const HandOverTextTable& t = HandOverTexts();
  switch (kind) {
    case MarkKind::Damaged: return Row(t.kindDamaged);
    case MarkKind::NumberJump: return Row(t.kindNumberJump);
    case MarkKind::ClockBack: return Row(t.kindClockBack);
    case MarkKind::ClockJump: return Row(t.kindClockJump);
    case MarkKind::LengthPastBlock: return Row(t.kindLengthPastBlock);
    case MarkKind::PictureUndecodable: return Row(t.kindPictureUndecodable);
  }
  return {};
}

// Lays the report out from top to bottom, starting a page where the next piece does not
// fit, and numbers the pages at their foot.
class Flow {
 public:
  // Prose breaks between words; paths, checksums and log lines anywhere.
  static constexpr int kWords = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
  static constexpr int kAnywhere = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;

  // The scale of 600 / 72 = 8.33 device pixels a point stays on the painter, so a second Flow on
  // the same painter would scale twice.
  Flow(QPdfWriter& writer, QPainter& painter, int pages) : m_writer(writer), m_p(painter), m_pages(pages) {
    m_p.scale(kResolution / 72.0, kResolution / 72.0);
  }

  int pages() const { return m_page; }
  // newPage draws the foot of the page it leaves, so the last page gets its foot here. Called
  // before the last piece, it could put two feet on one page.
  void finish() { footer(); }

  // Moves a piece as a whole; nothing is split. At m_y 770 a height of 7 ends at 777 and stays,
  // while 8 ends at 778, past 777.89, and starts a page. Boxes have to be placed after this call,
  // since m_y may change.
  void need(double height) {
    if (m_y + height > kBottom) newPage();
  }
  void space(double height) { m_y += height; }

  void title(const QString& text) {
    m_p.setFont(Font("DejaVu Sans", 18, true));
    m_p.setPen(kInk);
    m_p.drawText(QRectF(kMargin, m_y, kContentWidth, 26), Qt::AlignLeft | Qt::AlignVCenter, text);
    m_y += 30;
    m_p.setPen(QPen(kInk, 1));
    m_p.drawLine(QPointF(kMargin, m_y), QPointF(kMargin + kContentWidth, m_y));
    m_y += 10;
  }

  void heading(const QString& text) {
    // The heading itself takes 28 points, so this keeps 32 more free below it for the first line
    // of what follows.
    need(60);
    m_y += 8;
    m_p.setFont(Font("DejaVu Sans", 12, true));
    m_p.setPen(kInk);
    m_p.drawText(QRectF(kMargin, m_y, kContentWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, text);
    m_y += 20;
  }

  // A line of `label` and `value`, the value wrapped within its column.
  void field(const QString& label, const QString& value, const QFont& valueFont = Body(), int wrap = kWords) {
    constexpr double labelWidth = 150;
    const QRectF valueBox(kMargin + labelWidth, m_y, kContentWidth - labelWidth, 10000);
    // Measured before need, which may move m_y, so valueBox serves for its width alone and the
    // boxes below are built afresh. The 12 gives an empty value the height of a line, and 3 is the
    // gap to the next field.
    const double height = std::max(12.0, textHeight(valueFont, valueBox.width(), value, wrap)) + 3;
    need(height);
    m_p.setPen(QColor(0x50, 0x50, 0x50));
    m_p.setFont(Body(true));
    m_p.drawText(QRectF(kMargin, m_y, labelWidth - 8, height), Qt::AlignLeft | Qt::AlignTop, label);
    m_p.setPen(kInk);
    m_p.setFont(valueFont);
    m_p.drawText(QRectF(kMargin + labelWidth, m_y, valueBox.width(), height), wrap, value);
    m_y += height;
  }

  void paragraph(const QString& text, const QFont& font = Body(), int wrap = kWords) {
    const double height = textHeight(font, kContentWidth, text, wrap) + 4;
    need(height);
    m_p.setFont(font);
    m_p.setPen(kInk);
    m_p.drawText(QRectF(kMargin, m_y, kContentWidth, height), wrap, text);
    m_y += height;
  }

  // A table with a shaded header row; columns given as fractions of the width.
  void table(const std::vector<double>& widths, const QStringList& header, const std::vector<QStringList>& rows) {
    // Cells are one line high and do not wrap. Font and pen are set after need, because a page
    // break draws a footer with its own.
    const auto drawRow = [&](const QStringList& cells, bool head) {
      constexpr double rowHeight = 14;
      // The header asks for 28 points, its own row and one more, so it does not stand at the foot
      // of a page without a row under it.
      need(rowHeight + (head ? 14 : 0));
      if (head) m_p.fillRect(QRectF(kMargin, m_y, kContentWidth, rowHeight), kShade);
      m_p.setFont(Body(head));
      m_p.setPen(kInk);
      double x = kMargin;
      for (int i = 0; i < cells.size() && i < static_cast<int>(widths.size()); ++i) {
        const double w = widths[static_cast<std::size_t>(i)] * kContentWidth;
        m_p.drawText(QRectF(x + 3, m_y, w - 6, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, cells[i]);
        x += w;
      }
      m_y += rowHeight;
      m_p.setPen(QPen(kRule, 0.5));
      m_p.drawLine(QPointF(kMargin, m_y), QPointF(kMargin + kContentWidth, m_y));
    };
    drawRow(header, true);
    for (const QStringList& row : rows) drawRow(row, false);
    m_y += 6;
  }

  // Reserves `height` points of the page for a picture drawn by `draw` into its box.
  template <class Draw>
  void picture(double height, Draw draw) {
    need(height);
    draw(m_p, QRectF(kMargin, m_y, kContentWidth, height));
    m_y += height + 6;
  }

 private:
  // The box is far taller than the text needs, so the width decides the breaks. `wrap` has to be
  // the value used for drawing, or the room reserved would not match.
  double textHeight(const QFont& font, double width, const QString& text, int wrap) const {
    // A font sized in pixels measures in the painter's own units, whatever the device.
    return QFontMetricsF(font, m_p.device()).boundingRect(QRectF(0, 0, width, 100000), wrap, text).height();
  }

  // Draws in the bottom margin without touching m_y, so the footer takes no room from the body. It
  // leaves its font and pen on the painter.
  void footer() {
    m_p.setFont(Small());
    m_p.setPen(QColor(0x60, 0x60, 0x60));
    const QRectF box(kMargin, kPageHeight - kMargin, kContentWidth, 14);
    m_p.setPen(QPen(kRule, 0.5));
    m_p.drawLine(QPointF(kMargin, box.top() - 4), QPointF(kMargin + kContentWidth, box.top() - 4));
    m_p.setPen(QColor(0x60, 0x60, 0x60));
    m_p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, Row(HandOverTexts().reportTitle));
    // During the counting pass m_pages is 0, and the larger value keeps the total from falling
    // below the page's own number.
    m_p.drawText(box, Qt::AlignRight | Qt::AlignVCenter,
                 Row(HandOverTexts().page).arg(m_page).arg(std::max(m_pages, m_page)));
  }

  // The footer comes first: after the writer's newPage the painter draws on the new page and
  // cannot return to the old one.
  void newPage() {
    footer();
    m_writer.newPage();
    ++m_page;
    m_y = kMargin;
  }

  QPdfWriter& m_writer;
  QPainter& m_p;
  int m_pages;
  int m_page = 1;
  double m_y = kMargin;
};

// The whole recording as a strip, one lane a kind of mark, each run of blocks drawn at
// its place.
void DrawTimeline(QPainter& p, const QRectF& box, const ReportContent& c) {
  constexpr double labelWidth = 150;
  const double laneHeight = (box.height() - 14) / kMarkKindCount;
  const double left = box.left() + labelWidth;
  const double width = box.width() - labelWidth;
  // At least 1, so a recording without blocks does not divide by zero.
  const double blocks = std::max<double>(1, c.facts.blocks);
  p.setFont(Small());
  for (std::size_t k = 0; k < kMarkKindCount; ++k) {
    const auto kind = static_cast<MarkKind>(k);
    const double top = box.top() + static_cast<double>(k) * laneHeight;
    p.setPen(kInk);
    p.drawText(QRectF(box.left(), top, labelWidth - 6, laneHeight), Qt::AlignRight | Qt::AlignVCenter, KindName(kind));
    p.fillRect(QRectF(left, top + 2, width, laneHeight - 4), kShade);
    for (const MarkRun& run : c.marks) {
      if (run.kind != kind) continue;
      // Block n covers the span from n to n + 1. With 1000 blocks over 345 points, the run 500 to
      // 509 starts at 172.5 and is 3.45 wide; a single block would be 0.345 wide and is widened to
      // 1 point.
      const double x = left + width * run.first / blocks;
      const double w = std::max(1.0, width * (run.last - run.first + 1) / blocks);
      p.fillRect(QRectF(x, top + 2, w, laneHeight - 4), KindColour(kind));
    }
  }
  const double axis = box.top() + kMarkKindCount * laneHeight;
  p.setPen(kInk);
  p.drawText(QRectF(left, axis, 60, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("0"));
  p.drawText(QRectF(left + width - 60, axis, 60, 14), Qt::AlignRight | Qt::AlignVCenter,
             QString::number(c.facts.blocks == 0 ? 0 : c.facts.blocks - 1));
}

// The step of the recorded clock at each frame; steps beyond the plotted range are drawn
// at its edge as triangles, and damaged blocks as red ticks under the axis.
void DrawIntervals(QPainter& p, const QRectF& box, const ReportContent& c) {
  constexpr double axisWidth = 40;
  const QRectF plot(box.left() + axisWidth, box.top() + 4, box.width() - axisWidth, box.height() - 30);
  const RecordingFacts& f = c.facts;
  // Four times the median step, and at least 4, so a median of 0 still leaves a range to divide
  // by. A median of 10 gives 0 to 40, or -40 to 40 when the smallest step is negative.
  const double top = static_cast<double>(std::max<std::int64_t>(4, f.medianSeconds * 4));
  const double bottom = f.minSeconds < 0 ? -top : 0;
  const double blocks = std::max<double>(1, f.blocks);
  // Page y grows downwards, so the value is subtracted from the bottom edge. With a range of 0 to
  // 40 and a plot 140 high, a step of 10 lies 35 points above the bottom.
  const auto yOf = [&](double v) { return plot.bottom() - (v - bottom) / (top - bottom) * plot.height(); };
  p.setPen(QPen(kRule, 0.5));
  p.drawRect(plot);
  p.setFont(Small());
  for (double v : {bottom, 0.0, static_cast<double>(f.medianSeconds), top}) {
    p.setPen(QPen(kRule, 0.5, v == f.medianSeconds ? Qt::DashLine : Qt::SolidLine));
    p.drawLine(QPointF(plot.left(), yOf(v)), QPointF(plot.right(), yOf(v)));
    p.setPen(kInk);
    p.drawText(QRectF(box.left(), yOf(v) - 6, axisWidth - 4, 12), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(v, 'f', 0));
  }
  p.setRenderHint(QPainter::Antialiasing, true);
  for (const ClockStep& step : f.steps) {
    const double x = plot.left() + plot.width() * step.block / blocks;
    const auto v = static_cast<double>(step.seconds);
    if (v > top || v < bottom) {
      const double edge = v > top ? plot.top() : plot.bottom();
      // The tip touches the edge and the body reaches into the plot: 5 points down from the top
      // edge, or 5 up from the bottom one.
      const double dir = v > top ? 1 : -1;
      QPainterPath triangle;
      triangle.moveTo(x, edge);
      triangle.lineTo(x - 3, edge + dir * 5);
      triangle.lineTo(x + 3, edge + dir * 5);
      triangle.closeSubpath();
      p.fillPath(triangle, KindColour(v > top ? MarkKind::ClockJump : MarkKind::ClockBack));
      p.setPen(kInk);
      p.drawText(QRectF(x + 4, edge + (dir > 0 ? 0 : -11), 60, 11), Qt::AlignLeft | Qt::AlignVCenter,
                 QString::number(step.seconds));
    } else {
      p.setPen(Qt::NoPen);
      p.setBrush(v < 0 ? KindColour(MarkKind::ClockBack) : QColor(0x30, 0x30, 0x30));
      p.drawEllipse(QPointF(x, yOf(v)), 1.2, 1.2);
    }
  }
  // The painter is shared with the pieces drawn later, so the hint is taken back here.
  p.setRenderHint(QPainter::Antialiasing, false);
  for (const MarkRun& run : c.marks) {
    if (run.kind != MarkKind::Damaged) continue;
    const double x = plot.left() + plot.width() * run.first / blocks;
    const double w = std::max(1.0, plot.width() * (run.last - run.first + 1) / blocks);
    p.fillRect(QRectF(x, plot.bottom() + 2, w, 5), KindColour(MarkKind::Damaged));
  }
  p.setPen(kInk);
  p.drawText(QRectF(plot.left(), plot.bottom() + 8, plot.width(), 12), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("0"));
  p.drawText(QRectF(plot.left(), plot.bottom() + 8, plot.width(), 12), Qt::AlignRight | Qt::AlignVCenter,
             QString::number(f.blocks == 0 ? 0 : f.blocks - 1));
  p.fillRect(QRectF(plot.left() + plot.width() / 2 - 60, plot.bottom() + 11, 8, 5), KindColour(MarkKind::Damaged));
  p.drawText(QRectF(plot.left() + plot.width() / 2 - 48, plot.bottom() + 8, 160, 12), Qt::AlignLeft | Qt::AlignVCenter,
             Row(HandOverTexts().missingFrames));
}

QString Seconds(std::int64_t s) { return QString::number(s) + " s"; }

// Empty for a block without a stamp, instead of reading past the list.
QString StampText(const ReportContent& c, std::uint32_t block) {
  return block < c.stamps.size() ? QString::fromStdString(RecordedText(c.stamps[block])) : QString();
}

// Returns the page count. `pages` goes to the footers and not into the layout, so both passes
// break pages at the same places. The painter ends on return, while the writer still exists.
int Paint(QPdfWriter& writer, const ReportContent& c, int pages) {
  const HandOverTextTable& t = HandOverTexts();
  QPainter painter(&writer);
  Flow flow(writer, painter, pages);
  flow.title(Row(t.reportTitle));

  flow.heading(Row(t.caseSection));
  // A text of blanks counts as not given; other text is shown as typed, outer blanks included.
  const auto given = [&t](const QString& s) { return s.trimmed().isEmpty() ? Row(t.notGiven) : s; };
  flow.field(Row(t.caseReference), given(c.caseReference));
  flow.field(Row(t.examiner), given(c.examiner));
  flow.field(Row(t.notes), given(c.notes));

  flow.heading(Row(t.sourceSection));
  flow.field(Row(t.path), c.sourcePath, Body(), Flow::kAnywhere);
  flow.field(Row(t.size), Row(t.bytes).arg(c.sourceSize));
  flow.field(QStringLiteral("SHA-256"), c.sourceSha256, Mono(), Flow::kAnywhere);
  flow.field(Row(t.modified), c.sourceModified);
  QString words;
  for (std::size_t i = 0; i < c.indexWords.size(); ++i) {
    words += QStringLiteral("%1: %2").arg(i).arg(c.indexWords[i]) + (i + 1 < c.indexWords.size() ? "   " : "");
  }
  flow.field(Row(t.indexWords), c.indexRead ? words : Row(t.noIndex), Mono());
  flow.field(Row(t.frameCount), QString::number(c.facts.blocks));
  flow.field(Row(t.firstRecorded), QString::fromStdString(c.facts.firstRecorded));
  flow.field(Row(t.lastRecorded), QString::fromStdString(c.facts.lastRecorded));
  flow.field(Row(t.frameRate), Seconds(c.facts.medianSeconds));
  flow.field(Row(t.spread), Row(t.spreadText)
                                .arg(c.facts.minSeconds)
                                .arg(c.facts.lowerQuartileSeconds)
                                .arg(c.facts.upperQuartileSeconds)
                                .arg(c.facts.maxSeconds));

  flow.heading(Row(t.findingsSection));
  if (c.marks.empty()) {
    flow.paragraph(Row(t.noFindings));
  } else {
    std::vector<QStringList> rows;
    for (std::size_t i = 0; i < c.marks.size() && i < kMostFindingRows; ++i) {
      const MarkRun& m = c.marks[i];
      // Both ends belong to the run, so 7 to 9 counts 3. A run of one block shows its time once.
      rows.push_back({KindName(m.kind), QString::number(m.first), QString::number(m.last),
                      StampText(c, m.first) + (m.last != m.first ? QStringLiteral(" – ") + StampText(c, m.last) : ""),
                      QString::number(m.last - m.first + 1)});
    }
    flow.table({0.30, 0.13, 0.13, 0.34, 0.10},
               {Row(t.kind), Row(t.fromFrame), Row(t.toFrame), Row(t.recordedTimes), Row(t.count)}, rows);
    if (c.marks.size() > kMostFindingRows) flow.paragraph(Row(t.moreFindings).arg(c.marks.size() - kMostFindingRows));
  }
  // Asks for the strip's 84 points and 16 for its caption at once, so that a page break does not
  // part them. The interval plot below does the same with 200 for its 170.
  flow.need(100);
  flow.paragraph(Row(t.timeline).arg(c.facts.blocks == 0 ? 0 : c.facts.blocks - 1), Body(true));
  flow.picture(84, [&c](QPainter& p, const QRectF& box) { DrawTimeline(p, box, c); });
  flow.need(200);
  flow.paragraph(Row(t.intervalPlot), Body(true));
  flow.picture(170, [&c](QPainter& p, const QRectF& box) { DrawIntervals(p, box, c); });

  const ReviewTextTable& review = ReviewTexts();
  flow.heading(Row(review.bookmarksSection));
  if (c.bookmarks.empty()) flow.paragraph(Row(review.noBookmarks));
  for (const Bookmark& b : c.bookmarks) {
    // The two texts go in with one call, which fills both markers in a single pass, so a %1 typed
    // in a note stays as it is.
    flow.paragraph(Row(review.reportBookmark)
                       .arg(b.position)
                       .arg(b.frameNumber)
                       .arg(QString::fromStdString(b.recordedTime), QString::fromStdString(b.note)));
  }

  flow.heading(Row(t.outputsSection));
  if (c.outputs.empty()) flow.paragraph(Row(t.noOutputs));
  for (const ReportOutput& out : c.outputs) {
    // Follows the steps of `y` below: 14 for the caption, 22 a file, 12 a note, and at least 92
    // for the thumbnail's 90. Five files and two notes need 148; one of each needs 48 and gets 92.
    // A step changed below has to change here too.
    const double height = std::max<double>(
        92, 14.0 + 22.0 * static_cast<double>(out.files.size()) + 12.0 * static_cast<double>(out.notes.size()));
    flow.picture(height, [&out](QPainter& p, const QRectF& box) {
      const QRectF thumb(box.left(), box.top(), 120, 90);
      p.setPen(QPen(kRule, 0.5));
      p.drawRect(thumb);
      if (!out.thumbnail.isNull()) p.drawImage(thumb, out.thumbnail);
      double y = box.top();
      p.setPen(kInk);
      p.setFont(Body(true));
      p.drawText(QRectF(box.left() + 130, y, box.width() - 130, 12), Qt::AlignLeft | Qt::AlignVCenter, out.caption);
      y += 14;
      for (const auto& [path, hash] : out.files) {
        p.setFont(Small());
        p.drawText(QRectF(box.left() + 130, y, box.width() - 130, 11), Qt::AlignLeft | Qt::AlignVCenter, path);
        p.setFont(Mono());
        p.drawText(QRectF(box.left() + 130, y + 10, box.width() - 130, 11), Qt::AlignLeft | Qt::AlignVCenter, hash);
        y += 22;
      }
      p.setFont(Small());
      for (const QString& note : out.notes) {
        p.drawText(QRectF(box.left() + 130, y, box.width() - 130, 11), Qt::AlignLeft | Qt::AlignVCenter, note);
        y += 12;
      }
    });
  }

  flow.heading(Row(t.actionsSection));
  if (c.actionLines.isEmpty()) flow.paragraph(Row(t.noActions));
  for (const QString& line : c.actionLines) flow.paragraph(line, Font("DejaVu Sans Mono", 7), Flow::kAnywhere);

  flow.heading(Row(t.aboutSection));
  flow.field(Row(t.program), c.program);
  flow.field(Row(t.computerTime), c.computerTime);
  flow.paragraph(Row(t.neverChanges));
  flow.finish();
  return flow.pages();
}

QByteArray RenderOnce(const ReportContent& content, int pages, int& counted) {
  QByteArray pdf;
  QBuffer buffer(&pdf);
  buffer.open(QIODevice::WriteOnly);
  {
    // The block ends the writer before `pdf` is returned, so the bytes are complete by then.
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Puts the painter's origin at the corner of the sheet, as Flow adds kMargin itself.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(kResolution);
    writer.setTitle(Row(HandOverTexts().reportTitle) + QStringLiteral(" — ") + content.sourcePath);
    writer.setCreator(content.program);
    counted = Paint(writer, content, pages);
  }
  return pdf;
}

}  // namespace

QByteArray RenderReportPdf(const ReportContent& content) {
  // Laid out twice: the first time only counts the pages, so each foot can say of how many.
  int pages = 0;
  // The bytes of this pass are dropped; its count holds for the second pass because the page total
  // does not change the layout.
  RenderOnce(content, 0, pages);
  int again = 0;
  return RenderOnce(content, pages, again);
}
