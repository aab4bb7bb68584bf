#include "player/player_core.h"

#include <algorithm>
#include <thread>

#include <QDateTime>
#include <QDialog>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimeZone>
#include <QUrl>

#include "export/stale_exports.h"
#include "look/qt_path.h"
#include "look/qt_text.h"
#include "player/bookmark_dialogs.h"
#include "player/export_dialog.h"
#include "player/export_messages.h"
#include "player/export_progress.h"
#include "player/export_request.h"
#include "player/jump_text.h"
#include "player/recent_recordings.h"
#include "player/record_notice.h"
#include "player/recover_dialog.h"
#include "player/report_dialog.h"
#include "player/report_run.h"
#include "player/shown_frame_labels.h"
#include "player/stale_picture_band.h"
#include "recording/capture.h"
#include "recording/file_rules.h"
#include "recording/file_system.h"
#include "recording/header_scan.h"
#include "recording/recorded_pace.h"
#include "recording/recording_format.h"
#include "salvage/recovery_texts.h"
#include "salvage/source_device.h"
#include "texts/fault_text.h"
#include "texts/review_texts.h"
#include "texts/shown_frame_texts.h"
#include "texts/text_table.h"

PlayerCore::PlayerCore(PlayerState& state, Prompts& prompts, PlayerView& view)
    : m_state(state),
      m_prompts(prompts),
      m_view(view),
      m_shownDate(kDatePlaceholder),
      m_shownTime(kTimePlaceholder),
      m_playback(state, view, *this, prompts, m_ahead, m_scan, [this](std::uint32_t index) { return load(index); }) {
  m_runDialog = [](QDialog& dialog) { return dialog.exec(); };
  m_openFolder = [](const QUrl& folder) { QDesktopServices::openUrl(folder); };
  m_openFile = [](const QUrl& file) { QDesktopServices::openUrl(file); };
  // Create the capture folder from the start directory's own bytes, whatever their
  // encoding; an existing one is fine and a failure is ignored.
  MakeFolder(m_state.paths.CaptureDir);
  m_state.CaptureNoticeShown = false;
  // What exports cut short on a card left behind last time goes now, off this thread:
  // the card may not answer. Nothing waits for it, so it needs no job of its own.
  std::thread([list = exportFoldersList()] { RemoveStaleExports(list); }).detach();
  connect(&m_headerScanner, &HeaderScanner::scanned, this,
          [this](std::uint32_t first, const std::vector<BlockStamp>& stamps, std::vector<MarkRun> marks) {
            const bool marksBefore = !m_scan.marks().empty();
            m_scan.add(first, stamps, std::move(marks));
            m_view.scanResultsChanged(marksBefore);
          });
}

PlayerCore::~PlayerCore() = default;

bool PlayerCore::gateLoaded() {
  switch (m_state.fileState) {
    case FileState::Loaded: return true;
    case FileState::NoFile: showErrorBox(MainTexts().pleaseLoad.shown()); return false;
    case FileState::FileError: showErrorBox(MainTexts().fileError.shown()); return false;
  }
  return false;
}

void PlayerCore::updateRecordingItems() {
  const bool loaded = m_state.fileState == FileState::Loaded;
  RecordingItems items;
  items.goToTime = loaded;
  items.exportVideo = loaded && !playing();
  items.report = loaded && !playing() && !m_reportRunning;
  items.recover = !playing();
  // A greyed item says why, where the reason is one the user can change.
  if (loaded && playing()) items.exportVideoWhyOff = Text(ExportTexts().notWhilePlaying);
  const HandOverTextTable& h = HandOverTexts();
  items.reportWhyOff = !loaded          ? QString()
                       : playing()      ? Text(h.reportNotWhilePlaying)
                       : m_reportRunning ? Text(h.reportBeingWritten)
                                         : QString();
  m_view.setRecordingItems(items);
}

// Opening.

void PlayerCore::loadFile() {
  m_ahead.cancel();
  const OpenOutcome outcome = OpenRecording(m_state, *this, m_prompts);
  if (outcome == OpenOutcome::Opened) m_actions.opened();
  if (outcome != OpenOutcome::Cancelled) afterOpening(outcome);
  m_view.focusPlayButton();
}

void PlayerCore::openFile(const std::string& path) {
  if (!loadFileEnabled()) return;
  m_ahead.cancel();
  const OpenOutcome outcome = OpenRecordingFrom(m_state, *this, [&path] { return path; });
  if (outcome == OpenOutcome::Opened) m_actions.opened();
  afterOpening(outcome);
  m_view.focusPlayButton();
}

void PlayerCore::afterOpening(OpenOutcome outcome) {
  m_view.recordingOpened();
  m_view.setOpenFile(m_state.fileState == FileState::NoFile ? QString() : PathToQt(m_state.recordingPath));
  restartHeaderScan();
  openBookmarks();
  if (outcome == OpenOutcome::Opened && m_recent != nullptr) m_recent->add(m_state.recordingPath);
}

void PlayerCore::openRecent(const std::string& path, bool missing) {
  if (!missing) {
    openFile(path);
    return;
  }
  // Gone since it was opened (a card taken out, a file moved): off the list, and said so.
  m_recent->remove(path);
  showErrorBox(Text(RecentTexts().noLongerThere).arg(PathToQt(path)).toStdString());
}

void PlayerCore::restartHeaderScan() {
  m_scannedReplacements = m_state.recordingReplacements;
  m_headerScanner.cancel();
  const bool loaded = m_state.fileState == FileState::Loaded;
  const bool marksBefore = !m_scan.marks().empty();
  m_scan.reset(loaded ? m_state.FrameCount() : 0);
  m_view.scanResultsChanged(marksBefore);
  if (loaded) m_headerScanner.start(m_state.recordingPath, m_state.FrameCount(), m_state.recording.fd());
  m_timeJump.reset();
  updateRecordingItems();
}

LoadResult PlayerCore::load(std::uint32_t index) {
  const LoadResult result = LoadFrame(m_state, *this, index);
  // A failed read reopened the recording onto another file put in its place: the
  // marks and hover texts are to describe that one.
  if (m_state.recordingReplacements != m_scannedReplacements && m_state.fileState == FileState::Loaded) {
    restartHeaderScan();
  }
  return result;
}

// Playback, steps and seeks.

void PlayerCore::play() {
  if (!gateLoaded()) return;
  m_playback.playOrPause();
}

void PlayerCore::playTowards(PlayDirection direction) {
  if (!gateLoaded()) return;
  m_playback.playTowards(direction);
}

void PlayerCore::setRecordedPace(bool on) {
  m_playback.setRecordedPace(on);
  updateSpeedHint();
}

void PlayerCore::speedChanged(int position, int maximum) {
  m_state.PlaybackSpeed = maximum - position;
  m_speedPosition = position;
  m_playback.setSpeedPosition(position);
  updateSpeedHint();
}

void PlayerCore::updateSpeedHint() {
  if (!m_playback.recordedPace()) {
    // The hint, and what the position gives: the wait between frames and the most
    // frames a second it allows.
    const int ms = m_state.PlaybackSpeed * 10 + 2;
    m_view.setSpeedHint(Text(KeyTexts().speedSliderHint) + QLatin1Char('\n') +
                        Text(KeyTexts().speedSliderValue).arg(ms).arg(QString::number(1000.0 / ms, 'g', 3)));
    return;
  }
  const double factor = PaceFactor(m_speedPosition);
  m_view.setSpeedHint(Text(ReviewTexts().paceFactorHint).arg(QString::number(factor, 'g', 2)));
}

void PlayerCore::stepBack() {
  if (!gateLoaded()) return;
  if (m_state.CurrentFrame <= 0) return;
  --m_state.CurrentFrame;
  loadStep();
}

void PlayerCore::stepForward() {
  if (!gateLoaded()) return;
  ++m_state.CurrentFrame;
  loadStep();
}

void PlayerCore::loadStep() {
  m_state.SliderSuppressed = true;
  load(static_cast<std::uint32_t>(m_state.CurrentFrame));
  // Cleared also during playback: the slider is live again from here on.
  m_state.SliderSuppressed = false;
}

void PlayerCore::sliderMoved(int position) {
  if (!gateLoaded()) return;
  if (m_state.SliderSuppressed) return;
  m_state.CurrentFrame = FrameAtSliderPosition(position);
  load(static_cast<std::uint32_t>(m_state.CurrentFrame));
}

void PlayerCore::jumpTextChanged(const std::string& text) {
  if (!gateLoaded()) return;
  const auto number = ParseJumpText(text);
  if (!number) return;
  if (static_cast<std::uint64_t>(*number) >= m_state.FrameCount()) return;
  if (*number <= 0) return;
  jumpTo(static_cast<std::uint32_t>(*number));
}

void PlayerCore::jumpTo(std::uint32_t frame) {
  // The slider is left live: moving it runs its change handler first, which loads the
  // even frame below, and then the frame itself is loaded.
  if (load(frame) == LoadResult::Shown) m_state.CurrentFrame = frame;
}

void PlayerCore::markClicked(std::uint32_t block) {
  if (!gateLoaded()) return;
  if (block >= m_state.FrameCount()) return;
  jumpTo(block);
}

void PlayerCore::showFirstFrame() {
  if (gateLoaded() && m_state.FrameCount() > 0) jumpTo(0);
}

void PlayerCore::showLastFrame() {
  if (gateLoaded() && m_state.FrameCount() > 0) jumpTo(m_state.FrameCount() - 1);
}

// Capture and record.

void PlayerCore::capture() {
  if (!gateLoaded()) return;
  // Held through the box too: a step made while it is up loads nothing.
  m_state.CaptureBusy = true;
  std::string saved;
  const CaptureOutcome outcome = CapturePicture(m_state, &saved);
  if (outcome != CaptureOutcome::NotSaved) m_actions.captured(saved);
  switch (outcome) {
    case CaptureOutcome::NotSaved: showErrorBox(MainTexts().cannotSavePicture.shown()); break;
    case CaptureOutcome::SavedFirstInRun:
      m_prompts.showNotice(MainTexts().pictureSaveTo.shown() + m_state.paths.CaptureDir);
      break;
    case CaptureOutcome::Saved: break;
    case CaptureOutcome::SavedNotPicture:
      showErrorBox(Text(ShownFrameTexts().captureNotPicture).arg(PathToQt(saved)).toStdString());
      break;
  }
  m_state.CaptureBusy = false;
}

void PlayerCore::openCaptureFolder() { m_openFolder(FolderUrl(m_state.paths.CaptureDir)); }

void PlayerCore::record() {
  // A recording left running when the recording failed ends before the box says so.
  if (m_state.fileState == FileState::FileError) EndRecording(m_state, *this);
  if (!gateLoaded()) return;
  if (m_state.RecordingOn) {
    const std::string notice = RecordStoppedNotice(m_state.record, m_state.paths.RecordPath);
    if (EndRecording(m_state, *this)) m_prompts.showNotice(notice);
  } else if (!StartRecording(m_state, *this)) {
    showErrorBox(m_state.record.previousNotKept() ? MainTexts().cannotKeepRecord.shown()
                                                  : MainTexts().cannotCreateRecord.shown());
  }
}

// Bookmarks.

void PlayerCore::openBookmarks() {
  if (m_state.fileState != FileState::Loaded) {
    m_bookmarks.close();
  } else {
    const BookmarkStore::Opened opened = m_bookmarks.open(m_state.paths.CaptureDir + "bookmarks.csv",
                                                          m_state.recordingPath, IdentityOf(m_state.recording.fd()));
    if (!opened.keptAside.empty()) {
      m_prompts.showNotice(
          Text(ReviewTexts().bookmarksKeptAside).arg(PathToQt(opened.keptAside)).toStdString());
    }
  }
  showBookmarkFlags();
}

void PlayerCore::showBookmarkFlags() {
  std::vector<std::uint32_t> blocks;
  for (const Bookmark& b : m_bookmarks.bookmarks()) blocks.push_back(b.position);
  m_view.setBookmarkFlags(std::move(blocks));
}

void PlayerCore::bookmarkShownFrame() {
  if (!gateLoaded() || m_state.FrameCount() == 0) return;
  Bookmark bookmark;
  bookmark.position = static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(m_state.LastShownFrame, 0, m_state.FrameCount() - 1));
  std::uint8_t header[kFrameHeaderFieldBytes];
  const bool read = m_state.recording.readAt(FrameBlockOffset(bookmark.position), header, sizeof header);
  const BlockStamp stamp = read ? StampFromHeader(header) : BlockStamp();
  bookmark.frameNumber = stamp.frameNumber;
  bookmark.recordedTime = StampText(read && IsValidHeader(stamp) ? &stamp : nullptr);
  BookmarkNoteDialog dialog(bookmark.position, bookmark.recordedTime, dialogOwner());
  if (m_runDialog(dialog) != QDialog::Accepted) return;
  bookmark.note = dialog.note();
  if (m_bookmarks.add(bookmark)) {
    m_actions.bookmarked("set", bookmark);
  } else {
    showErrorBox(ReviewTexts().cannotSaveBookmarks.shown());
  }
  showBookmarkFlags();
}

void PlayerCore::showBookmarks() {
  if (!gateLoaded()) return;
  BookmarksDialog dialog(m_bookmarks.bookmarks(), dialogOwner());
  connect(&dialog, &BookmarksDialog::goToRequested, this, [this](std::uint32_t position) { jumpTo(position); });
  connect(&dialog, &BookmarksDialog::removeRequested, this, [this, &dialog](std::size_t index) {
    const Bookmark removed = index < m_bookmarks.bookmarks().size() ? m_bookmarks.bookmarks()[index] : Bookmark();
    if (m_bookmarks.remove(index)) {
      m_actions.bookmarked("removed", removed);
    } else {
      showErrorBox(ReviewTexts().cannotSaveBookmarks.shown());
    }
    dialog.showBookmarks(m_bookmarks.bookmarks());
    showBookmarkFlags();
  });
  connect(&dialog, &BookmarksDialog::noteEdited, this, [this](std::size_t index, const std::string& note) {
    if (m_bookmarks.setNote(index, note)) {
      m_actions.bookmarked("note", m_bookmarks.bookmarks()[index]);
    } else {
      showErrorBox(ReviewTexts().cannotSaveBookmarks.shown());
    }
  });
  m_runDialog(dialog);
}

// The jobs: recovery, export, report.

void PlayerCore::recoverRecordings() {
  if (playing()) return;
  RecoverDialog dialog(m_prompts, ListRemovableDrives(), dialogOwner());
  m_runDialog(dialog);
  // The recording is opened after the dialog has gone, as Load File opens a chosen one.
  if (!dialog.recordingToOpen().empty()) openFile(dialog.recordingToOpen());
}

bool PlayerCore::exportRunning() const { return m_export && !m_export->finished.load(std::memory_order_acquire); }

std::string PlayerCore::exportFoldersList() const {
  return m_state.paths.StartDir + kPathSeparator + ".vantrel-exports";
}

void PlayerCore::exportVideo() {
  if (playing() || !gateLoaded()) return;
  ExportDialogSource source;
  source.frameCount = m_state.FrameCount();
  if (source.frameCount == 0) return;
  source.shownFrame =
      static_cast<std::uint32_t>(std::clamp<std::int64_t>(m_state.CurrentFrame, 0, source.frameCount - 1));
  source.stampOf = [this](std::uint32_t index) {
    // What the scan has read already is not read again.
    if (index < m_scan.stamps().size()) return m_scan.stamps()[index];
    std::uint8_t header[kFrameHeaderFieldBytes];
    return m_state.recording.readAt(FrameBlockOffset(index), header, sizeof header) ? StampFromHeader(header)
                                                                                    : BlockStamp();
  };
  source.captureDir = m_state.paths.CaptureDir;
  source.bookmarks = m_bookmarks.bookmarks();
  ExportDialog dialog(source, m_prompts, dialogOwner());
  if (m_runDialog(dialog) != QDialog::Accepted) return;

  ExportRequest request = MakeExportRequest(m_state.recordingPath, IdentityOf(m_state.recording.fd()), dialog.first(),
                                            dialog.last(), dialog.videoPath(), dialog.annotated());
  request.afterBlock = m_exportAfterBlock;
  request.staleFoldersList = exportFoldersList();
  auto* progress = new ExportProgressDialog(request, dialogOwner());
  connect(progress, &ExportProgressDialog::ended, this,
          [this, progress, path = request.videoPath, first = request.first,
           last = request.last](const ExportResult& result) {
            progress->deleteLater();
            m_actions.exported(first, last, path, result);
            reportExport(result, path);
          });
  m_export = progress->job();
  progress->start();
}

void PlayerCore::reportExport(const ExportResult& result, const std::string& videoPath) {
  const std::string text = ExportOutcomeText(result, videoPath);
  if (result.outcome == ExportOutcome::Written) {
    m_prompts.showNotice(text);
  } else if (!text.empty()) {
    m_prompts.showError(text);
  }
}

void PlayerCore::examinationReport() {
  if (playing() || m_reportRunning || !gateLoaded()) return;
  ReportDialog dialog(SuggestedReportPath(m_state.paths.CaptureDir, m_state.recordingPath), dialogOwner());
  if (m_runDialog(dialog) != QDialog::Accepted) return;

  ReportRequest request;
  request.sourcePath = m_state.recordingPath;
  request.indexPath = m_state.indexPath;
  request.identity = IdentityOf(m_state.recording.fd());
  request.frameCount = m_state.FrameCount();
  request.reportPath = dialog.reportPath();
  request.reference = dialog.referenceEdit->text();
  request.examiner = dialog.examinerEdit->text();
  request.notes = dialog.notesEdit->toPlainText();
  for (const CaptureFacts& c : m_actions.captures()) {
    if (c.source == request.sourcePath) request.captures.push_back(c);
  }
  for (const ExportFacts& e : m_actions.exports()) {
    if (e.source == request.sourcePath) request.exports.push_back(e);
  }
  request.bookmarks = m_bookmarks.bookmarks();
  request.actionLogPath = m_actions.log().path();
  request.program = Text(MainTexts().title) + " " + Text(MainTexts().version);
  request.computerTime = QString::fromStdString(LocalTimeText(QDateTime::currentDateTime())) + " (" +
                         QString::fromUtf8(QTimeZone::systemTimeZoneId()) + ")";
  auto* run = new ReportRun(request, dialogOwner());
  m_reportRunning = true;
  connect(run, &ReportRun::ended, this, [this, run, source = request.sourcePath, path = request.reportPath](
                                            ReportOutcome outcome) {
    run->deleteLater();
    m_reportRunning = false;
    if (outcome == ReportOutcome::Cancelled) return;
    if (outcome == ReportOutcome::Failed) {
      m_prompts.showError(HandOverTexts().cannotSaveReport.shown());
      return;
    }
    m_actions.reported(source, path);
    const std::string question = Text(HandOverTexts().reportSaved).arg(PathToQt(path)).toStdString();
    if (m_prompts.askYesNo(question)) m_openFile(QUrl::fromLocalFile(PathToQt(path)));
  });
  run->start();
}

bool PlayerCore::closing() {
  // Closing while an export runs asks first; a Yes cancels it and closes at once, never
  // waiting for its worker, which may be inside a write to a card that does not answer.
  if (exportRunning()) {
    if (!m_prompts.askYesNo(ExportTexts().quitDuringExport.shown())) return false;
    CancelExport(m_export->control);
  }
  // A close during playback ends it first, as a Pause followed by its check would.
  if (playing()) m_playback.end();
  m_headerScanner.cancel();
  m_ahead.cancel();
  return true;
}

// Frame view.

void PlayerCore::setDateText(const std::string& text) {
  m_shownDate = QString::fromStdString(text);
  m_view.setDateText(text);
}

void PlayerCore::setTimeText(const std::string& text) {
  m_shownTime = QString::fromStdString(text);
  m_view.setTimeText(text);
}

bool PlayerCore::drawPicture(const std::string& path, const std::uint8_t* data, std::size_t size) {
  // The picture kind follows the file name's extension; only JPEG is known.
  const QString suffix = QFileInfo(PathToQt(path)).suffix().toLower();
  // Decoded into a buffer kept from frame to frame, unless playback's worker has
  // already decoded these very bytes; only a success replaces the picture shown.
  const bool ok = (suffix == "jpg" || suffix == "jpeg") &&
                  (m_ahead.take(data, size, m_decodeBuffer) || DecodeJpeg(data, size, m_decodeBuffer));
  m_view.showPicture(ok ? &m_decodeBuffer : nullptr);
  return ok;
}

void PlayerCore::setRecordIndicator(bool on) {
  if (on) {
    m_actions.recordStarted();
  } else if (m_state.RecordingOn) {
    // Told once the record file is flushed and closed, which the end does after this.
    QMetaObject::invokeMethod(
        this, [this] { m_actions.recordStopped(); }, Qt::QueuedConnection);
  }
  m_view.setRecordIndicator(on);
}

void PlayerCore::frameLoadEnded() {
  // Told only when it changes; on a good frame the note is an empty string at once.
  const QString note = StalePictureText(m_state.LoadedFrame, m_state.loadedShows, m_state.PictureFrame);
  if (note != m_staleNote) {
    m_staleNote = note;
    m_view.setStalePictureNote(note);
  }
  const QString position = FramePositionText(m_state);
  if (position != m_framePosition) {
    m_framePosition = position;
    m_view.setFramePosition(position);
  }
}

void PlayerCore::reportFault(RecordingFault fault) { showErrorBox(FaultText(fault).shown()); }
