/*
 * Finds the block recorded at a typed date and time and shows it through the host. Opening the
 * dialog and pressing Go both lead to search(), which answers at once from the stamps already
 * known, or has m_lookup read further headers and carries on in answered(); both ways end in
 * show(). A set m_waitingGo tells the answer to a Go, which may load a frame, from one that only
 * gives the dialog the recording's range.
 */
#include "player/time_jump.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QStringList>

#include "look/qt_text.h"
#include "player/go_to_time_dialog.h"
#include "player/time_field.h"
#include "recording/player_state.h"
#include "texts/text_table.h"

namespace {

// What the dialog says under its field about the frame a Go showed.
QString StatusText(const TimeSearch& search, std::uint32_t repeats) {
  const GoToTimeTextTable& t = GoToTimeTexts();
  if (search.place == TimePlace::NoRecordedTime) return Text(t.noRecordedTime);
  QStringList lines;
  if (search.place == TimePlace::BeforeFirst) lines << Text(t.beforeFirst);
  if (search.place == TimePlace::AfterLast) lines << Text(t.afterLast);
  const auto count = static_cast<std::uint32_t>(search.occurrences.size());
  if (count > 1) {
    // Going to the same time again walks through its occurrences and wraps: with a count of 3,
    // repeats 0, 1, 2 and 3 give the first, number 2, the last and the first again.
    const std::uint32_t shown = repeats % count;
    if (shown == 0) {
      lines << Text(t.occursFirst).arg(count);
    } else if (shown + 1 == count) {
      lines << Text(t.occursLast).arg(count);
    } else {
      lines << Text(t.occursNext).arg(count).arg(shown + 1);
    }
  }
  if (!search.everyHeaderRead) lines << Text(t.notAllRead);
  return lines.join('\n');
}

}  // namespace

TimeJump::TimeJump(TimeJumpHost& host, PlayerState& state) : m_host(host), m_state(state) {
  connect(&m_lookup, &TimeLookup::answered, this, &TimeJump::answered);
}

// The override cursor belongs to the whole application, so it would outlive a TimeJump destroyed
// while a Go waits.
TimeJump::~TimeJump() { setBusy(false); }

void TimeJump::open() {
  if (m_state.fileState != FileState::Loaded) return;
  if (!m_dialog) {
    m_dialog = new GoToTimeDialog(m_host.dialogOwner());
    connect(m_dialog, &GoToTimeDialog::goRequested, this, &TimeJump::go);
    connect(m_dialog, &QDialog::finished, this, &TimeJump::stopWaiting);
  }
  m_dialog->show();
  m_dialog->raise();
  m_dialog->activateWindow();
  prefill();
}

void TimeJump::prefill() {
  m_dialog->statusLabel->clear();
  m_dialog->setTyped(m_host.shownDateText(), m_host.shownTimeText());
  search(m_dialog->typedSeconds(), false);
}

void TimeJump::reset() {
  // stopWaiting() cancels only for a Go; a range-only search must be dropped too, or its answer
  // would store the former recording's stamps in m_read.
  m_lookup.cancel();
  stopWaiting();
  m_read.clear();
  m_readToEnd = false;
  m_lastGo.reset();
  m_repeats = 0;
  if (!m_dialog || !m_dialog->isVisible()) return;
  m_dialog->statusLabel->clear();
  m_dialog->setRange(nullptr, nullptr);
  if (m_state.fileState == FileState::Loaded) prefill();
}

const std::vector<BlockStamp>& TimeJump::knownStamps() const {
  const std::vector<BlockStamp>& scanned = m_host.scannedStamps();
  return m_read.size() > scanned.size() ? m_read : scanned;
}

// A file that ends short of its block count never yields FrameCount() stamps, so m_readToEnd
// settles the matter on its own.
bool TimeJump::everyStampKnown() const { return m_readToEnd || knownStamps().size() >= m_state.FrameCount(); }

void TimeJump::go(std::int64_t seconds) {
  if (!m_host.gateLoaded()) return;
  // Compared before the next line overwrites it. An empty m_lastGo equals no time, so a first Go
  // counts 0; the same time again gives 1, then 2.
  m_repeats = m_lastGo == seconds ? m_repeats + 1 : 0;
  m_lastGo = seconds;
  m_goText = QString::fromStdString(m_dialog->timeField->shownText());
  search(seconds, true);
}

void TimeJump::search(std::int64_t seconds, bool go) {
  if (everyStampKnown()) {
    show(SearchRecordedTime(knownStamps(), seconds), go);
    return;
  }
  // The range needs a search too, but never takes the place of a Go's.
  if (!go && m_lookup.running()) return;
  if (!m_lookup.start(m_state.recording.fd(), knownStamps(), m_state.FrameCount(), seconds)) {
    // No descriptor to read with: what the scan has delivered is all there is to go on.
    TimeSearch partial = SearchRecordedTime(knownStamps(), seconds);
    partial.everyHeaderRead = false;
    show(partial, go);
    return;
  }
  if (go) {
    m_waitingGo = seconds;
    setBusy(true);
  }
}

void TimeJump::answered(std::int64_t seconds, const TimeSearch& search, const std::vector<BlockStamp>& known) {
  // Read in full: the file ends where those stamps do, however short of its block count.
  if (search.everyHeaderRead) {
    m_read = known;
    m_readToEnd = true;
  }
  // Taken before stopWaiting() empties m_waitingGo. When no Go waits, the comparison is false and
  // the answer only sets the range.
  const bool go = m_waitingGo == seconds;
  stopWaiting();
  show(search, go);
}

void TimeJump::show(const TimeSearch& search, bool go) {
  if (!m_dialog) return;
  m_dialog->setRange(search.first ? &search.first->stamp : nullptr, search.last ? &search.last->stamp : nullptr);
  if (!go) return;
  QString status = StatusText(search, m_repeats);
  const auto block = ShownBlock(search, m_repeats);
  if (block && m_state.fileState == FileState::Loaded) {
    m_host.jumpTo(*block);
    // A time inside a gap finds the next frame recorded: said, so the frame is not
    // taken for one recorded at the time typed.
    const QString shown = m_host.shownDateText() + QLatin1Char(' ') + m_host.shownTimeText();
    if (search.place == TimePlace::Found && shown != m_goText) {
      // The date is the first 10 characters and the time starts at 11: 2010/04/02 15:30:12 typed,
      // with a frame of 15:30:20 that day, names just the two times; on different days both texts
      // appear whole.
      const bool sameDay = shown.left(10) == m_goText.left(10);
      const QString gap =
          Text(GoToTimeTexts().notRecorded).arg(sameDay ? m_goText.mid(11) : m_goText, sameDay ? shown.mid(11) : shown);
      status = status.isEmpty() ? gap : gap + QLatin1Char('\n') + status;
    }
  }
  m_dialog->statusLabel->setText(status);
}

void TimeJump::stopWaiting() {
  if (m_waitingGo) m_lookup.cancel();
  m_waitingGo.reset();
  setBusy(false);
}

void TimeJump::setBusy(bool busy) {
  // Override cursors stack, so each set needs exactly one restore; a repeated call must change
  // nothing.
  if (busy == m_busy) return;
  m_busy = busy;
  if (busy) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}
