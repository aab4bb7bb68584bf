#include "player/unit1.h"

#include <algorithm>
#include <thread>

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTimeZone>
#include <QShortcut>
#include <QUrl>

#include "recording/capture.h"
#include "player/bookmark_dialogs.h"
#include "player/dropped_file.h"
#include "player/export_dialog.h"
#include "player/report_dialog.h"
#include "player/report_run.h"
#include "player/export_messages.h"
#include "player/export_progress.h"
#include "player/export_request.h"
#include "export/stale_exports.h"
#include "recording/file_rules.h"
#include "recording/file_system.h"
#include "recording/frame_loader.h"
#include "recording/header_scan.h"
#include "player/jump_text.h"
#include "player/keyboard_controls.h"
#include "player/main_window_layout.h"
#include "player/recent_recordings.h"
#include "player/recent_recordings_menu.h"
#include "recording/open_recording.h"
#include "player/record_notice.h"
#include "recording/recorded_pace.h"
#include "texts/review_texts.h"
#include "player/recover_dialog.h"
#include "salvage/recovery_texts.h"
#include "salvage/source_device.h"
#include "look/qt_path.h"
#include "look/qt_text.h"
#include "texts/fault_text.h"
#include "texts/text_table.h"
#include "look/window_look.h"

TForm1::TForm1(PlayerState& state, Prompts& prompts, const QByteArray& splash, QWidget* parent)
    : QMainWindow(parent), m_state(state), m_prompts(prompts) {
  m_pacer = std::make_unique<PrecisePacer>();
  m_runDialog = [](QDialog& dialog) { return dialog.exec(); };
  m_openFolder = [](const QUrl& folder) { QDesktopServices::openUrl(folder); };
  m_openFile = [](const QUrl& file) { QDesktopServices::openUrl(file); };
  static_cast<MainWindowControls&>(*this) = BuildMainWindowLayout(*this);
  m_frameNumberFit = LabelFit(Label1);
  m_dateFit = LabelFit(Label2);
  m_timeFit = LabelFit(Label3);
  m_lastFrameFit = LabelFit(Label4);
  m_totalFit = LabelFit(Label5);
  m_pictureZoom = new PictureZoom(*Image1);

  if (DecodeJpeg(reinterpret_cast<const std::uint8_t*>(splash.constData()), static_cast<std::size_t>(splash.size()),
                 m_decodeBuffer)) {
    Image2->swapPicture(m_decodeBuffer);
  }
  FormCreate();

  connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
  connect(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
  connect(BitBtn6, &QPushButton::clicked, this, &TForm1::BitBtn6Click);
  connect(BitBtn7, &QPushButton::clicked, this, &TForm1::BitBtn7Click);
  connect(TrackBar1, &QSlider::valueChanged, this, &TForm1::TrackBar1OnChange);
  connect(TrackBar1, &SelectionSlider::userScrollEnded, this, &TForm1::TrackBar1OnChange);
  connect(TrackBar1, &SelectionSlider::markClicked, this, &TForm1::TrackBar1MarkClick);
  // A click or drag would leave the focus on the slider, where Left and Right move two
  // frames; the slider's own keys stay for a user who tabs into it.
  connect(TrackBar1, &SelectionSlider::pointerReleased, this, &TForm1::focusPlayButton);
  // Home and End show the first and the last frame, loaded as a jump loads a frame; the
  // jump field keeps both keys for its cursor.
  connect(new QShortcut(QKeySequence(Qt::Key_Home), this), &QShortcut::activated, this, [this] {
    if (gateLoaded() && m_state.FrameCount() > 0) jumpTo(0);
  });
  connect(new QShortcut(QKeySequence(Qt::Key_End), this), &QShortcut::activated, this, [this] {
    if (gateLoaded() && m_state.FrameCount() > 0) jumpTo(m_state.FrameCount() - 1);
  });
  connect(TrackBar2, &QSlider::valueChanged, this, &TForm1::SpdOnChange);
  connect(MaskEdit1, &QLineEdit::textChanged, this, &TForm1::MaskEditOnChange);
  connect(N4, &QAction::triggered, this, &TForm1::syncTimeRequested);
  connect(GoToTimeItem, &QAction::triggered, &m_timeJump, &TimeJump::open);
  // A read failure can leave the recording unloaded at any load: looked at afresh each time.
  connect(N3->menu(), &QMenu::aboutToShow, this, &TForm1::updateRecordingItems);
  connect(exportVideoItem, &QAction::triggered, this, &TForm1::ExportVideoClick);
  connect(recoverItem, &QAction::triggered, this, &TForm1::RecoverRecordingsClick);
  connect(reportItem, &QAction::triggered, this, &TForm1::ExaminationReportClick);
  connect(recentRecordingsMenu, &RecentRecordingsMenu::chosen, this, &TForm1::openRecent);
  AddKeyboardControls(*this, controls(), m_state, *m_pictureZoom);
  AddReviewControls(*this, controls(), *this);
  updateSpeedHint();
  m_gapNote = MakePictureNote(*Image1);
  m_fullScreen = new FullScreenPicture(*this, controls(), [this] { drawImage2IntoImage1(); });
  AddFullScreenKeys(*this, controls(), *m_fullScreen);
  setAcceptDrops(true);
  // A file dropped on the jump field opens too, rather than being read as text.
  MaskEdit1->setAcceptDrops(false);
  TrackBar1->showScanResults(&m_scan);
  connect(&m_headerScanner, &HeaderScanner::scanned, this,
          [this](std::uint32_t first, const std::vector<BlockStamp>& stamps, std::vector<MarkRun> marks) {
            const bool marksBefore = !m_scan.marks().empty();
            m_scan.add(first, stamps, std::move(marks));
            TrackBar1->scanResultsChanged(marksBefore);
          });
  focusPlayButton();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  drawImage2IntoImage1();
  // Create the capture folder from the start directory's own bytes, whatever their
  // encoding; an existing one is fine and a failure is ignored.
  MakeFolder(m_state.paths.CaptureDir);
  m_state.PlaybackSpeed = TrackBar2->maximum() - TrackBar2->value();

  const TextTable& t = MainTexts();
  setWindowTitle(Text(t.title));
  N1->setText(Text(t.about));
  N3->setText(Text(t.otherFunctions));
  N4->setText(Text(t.syncTime));
  GoToTimeItem->setText(Text(GoToTimeTexts().menuItem));
  exportVideoItem->setText(Text(ExportTexts().menuItem));
  recoverItem->setText(Text(RecoveryTexts().menuItem));
  reportItem->setText(Text(HandOverTexts().reportMenuItem));
  updateRecordingItems();
  N5->setText(Text(t.version));
  N6->setText(Text(t.copyright));
  N7->setText(Text(t.webAddress));
  N6->setVisible(true);
  N7->setVisible(false);
  BitBtn1->setText(Text(t.loadFile));
  BitBtn2->setText(Text(t.play));
  BitBtn3->setText(Text(t.capture));
  BitBtn6->setText(Text(t.openDirectory));
  BitBtn7->setText(Text(t.record));
  Label8->setText(Text(t.fileInformation));
  Label6->setText(Text(t.lastFrame));
  Label7->setText(Text(t.totalFrame));
  Label9->setText(Text(t.goTo));
  TrackBar1->setAccessibleName(Text(t.positionSliderName));
  TrackBar2->setAccessibleName(Text(t.speedSliderName));
  MaskEdit1->setAccessibleName(Text(t.jumpFieldName));
  MaskEdit1->setAccessibleDescription(Text(t.jumpFieldDescription));
  Image1->setAccessibleName(Text(t.pictureAreaName));
  MaskEdit1->setText("0000000");
  m_state.CaptureNoticeShown = false;
  // What exports cut short on a card left behind last time goes now, off this thread:
  // the card may not answer. Nothing waits for it, so it needs no job of its own.
  std::thread([list = exportFoldersList()] { RemoveStaleExports(list); }).detach();

  // The client area is fixed at 860x561 below the menu.
  setFixedSize(860, 561 + menuBar()->sizeHint().height());
  move(248, 121);
}

std::string TForm1::maskText() const {
  QString text = MaskEdit1->displayText();
  text.replace('_', ' ');
  return text.toStdString();
}

bool TForm1::gateLoaded() {
  switch (m_state.fileState) {
    case FileState::Loaded: return true;
    case FileState::NoFile: showErrorBox(MainTexts().pleaseLoad.shown()); return false;
    case FileState::FileError: showErrorBox(MainTexts().fileError.shown()); return false;
  }
  return false;
}

void TForm1::updateRecordingItems() {
  const bool loaded = m_state.fileState == FileState::Loaded;
  GoToTimeItem->setEnabled(loaded);
  exportVideoItem->setEnabled(loaded && !playing());
  reportItem->setEnabled(loaded && !playing() && !m_reportRunning);
  recoverItem->setEnabled(!playing());
  // A greyed item says why, where the reason is one the user can change.
  exportVideoItem->setToolTip(loaded && playing() ? Text(ExportTexts().notWhilePlaying) : QString());
  const HandOverTextTable& h = HandOverTexts();
  reportItem->setToolTip(!loaded          ? QString()
                         : playing()      ? Text(h.reportNotWhilePlaying)
                         : m_reportRunning ? Text(h.reportBeingWritten)
                                           : QString());
}

void TForm1::RecoverRecordingsClick() {
  if (playing()) return;
  RecoverDialog dialog(m_prompts, ListRemovableDrives(), this);
  m_runDialog(dialog);
  // The recording is opened after the dialog has gone, as Load File opens a chosen one.
  if (!dialog.recordingToOpen().empty()) openFile(dialog.recordingToOpen());
}

bool TForm1::exportRunning() const { return m_export && !m_export->finished.load(std::memory_order_acquire); }

void TForm1::ExportVideoClick() {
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
  ExportDialog dialog(source, m_prompts, this);
  if (m_runDialog(dialog) != QDialog::Accepted) return;

  ExportRequest request = MakeExportRequest(m_state.recordingPath, IdentityOf(m_state.recording.fd()), dialog.first(),
                                            dialog.last(), dialog.videoPath());
  request.afterBlock = m_exportAfterBlock;
  request.staleFoldersList = exportFoldersList();
  auto* progress = new ExportProgressDialog(request, this);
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

void TForm1::ExaminationReportClick() {
  if (playing() || m_reportRunning || !gateLoaded()) return;
  ReportDialog dialog(SuggestedReportPath(m_state.paths.CaptureDir, m_state.recordingPath), this);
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
  auto* run = new ReportRun(request, this);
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

void TForm1::reportExport(const ExportResult& result, const std::string& videoPath) {
  const std::string text = ExportOutcomeText(result, videoPath);
  if (result.outcome == ExportOutcome::Written) {
    m_prompts.showNotice(text);
  } else if (!text.empty()) {
    m_prompts.showError(text);
  }
}

void TForm1::drawImage2IntoImage1() { Image1->showStretched(Image2->picture()); }

// Frame view.

void TForm1::setFrameNumberText(const std::string& text) { m_frameNumberFit.setText(QString::fromStdString(text)); }
void TForm1::setDateText(const std::string& text) {
  m_shownDate = QString::fromStdString(text);
  m_dateFit.setText(m_shownDate);
}

void TForm1::setTimeText(const std::string& text) {
  m_shownTime = QString::fromStdString(text);
  m_timeFit.setText(m_shownTime);
  m_fullScreen->frameShown();
}

const std::vector<BlockStamp>& TForm1::scannedStamps() const { return m_scan.stamps(); }
void TForm1::setLastFrameText(const std::string& text) { m_lastFrameFit.setText(QString::fromStdString(text)); }
void TForm1::setTotalText(const std::string& text) { m_totalFit.setText(QString::fromStdString(text)); }

bool TForm1::drawPicture(const std::string& path, const std::uint8_t* data, std::size_t size) {
  // The picture kind follows the file name's extension; only JPEG is known.
  const QString suffix = QFileInfo(PathToQt(path)).suffix().toLower();
  // Decoded into a buffer kept from frame to frame, unless playback's worker has
  // already decoded these very bytes; only a success replaces Image2's picture.
  const bool ok = (suffix == "jpg" || suffix == "jpeg") &&
                  (m_ahead.take(data, size, m_decodeBuffer) || DecodeJpeg(data, size, m_decodeBuffer));
  if (ok) Image2->swapPicture(m_decodeBuffer);
  drawImage2IntoImage1();
  return ok;
}

void TForm1::setSliderMaximum(int maximum) { TrackBar1->setMaximum(maximum); }
void TForm1::setSliderPosition(int position) { TrackBar1->setValue(position); }
void TForm1::setSliderSelectionEnd(int end) { TrackBar1->setSelectionEnd(end); }

void TForm1::setRecordIndicator(bool on) {
  if (on) {
    m_actions.recordStarted();
  } else if (m_state.RecordingOn) {
    // Told once the record file is flushed and closed, which the end does after this.
    QMetaObject::invokeMethod(
        this, [this] { m_actions.recordStopped(); }, Qt::QueuedConnection);
  }
  BitBtn7->setText(Text(on ? MainTexts().stop : MainTexts().record));
  SetTextColour(BitBtn7, on ? kRed : kPurple);
}

void TForm1::reportFault(RecordingFault fault) { showErrorBox(FaultText(fault).shown()); }

void TForm1::showErrorBox(const std::string& text) { m_prompts.showError(text); }

// Handlers.

void TForm1::BitBtn1Click() {
  m_ahead.cancel();
  const OpenOutcome outcome = OpenRecording(m_state, *this, m_prompts);
  if (outcome == OpenOutcome::Opened) m_actions.opened();
  if (outcome != OpenOutcome::Cancelled) afterOpening(outcome);
  focusPlayButton();
}

void TForm1::afterOpening(OpenOutcome outcome) {
  m_pictureZoom->fit();
  restartHeaderScan();
  openBookmarks();
  if (outcome == OpenOutcome::Opened && m_recent != nullptr) m_recent->add(m_state.recordingPath);
}

void TForm1::openBookmarks() {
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

void TForm1::showBookmarkFlags() {
  std::vector<std::uint32_t> blocks;
  for (const Bookmark& b : m_bookmarks.bookmarks()) blocks.push_back(b.position);
  TrackBar1->setBookmarks(std::move(blocks));
}

void TForm1::bookmarkShownFrame() {
  if (!gateLoaded() || m_state.FrameCount() == 0) return;
  Bookmark bookmark;
  bookmark.position = static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(m_state.LastShownFrame, 0, m_state.FrameCount() - 1));
  std::uint8_t header[kFrameHeaderFieldBytes];
  const bool read = m_state.recording.readAt(FrameBlockOffset(bookmark.position), header, sizeof header);
  const BlockStamp stamp = read ? StampFromHeader(header) : BlockStamp();
  bookmark.frameNumber = stamp.frameNumber;
  bookmark.recordedTime = StampText(read && IsValidHeader(stamp) ? &stamp : nullptr);
  BookmarkNoteDialog dialog(bookmark.position, bookmark.recordedTime, this);
  if (m_runDialog(dialog) != QDialog::Accepted) return;
  bookmark.note = dialog.note();
  if (m_bookmarks.add(bookmark)) {
    m_actions.bookmarked("set", bookmark);
  } else {
    showErrorBox(ReviewTexts().cannotSaveBookmarks.shown());
  }
  showBookmarkFlags();
}

void TForm1::showBookmarks() {
  if (!gateLoaded()) return;
  BookmarksDialog dialog(m_bookmarks.bookmarks(), this);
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

void TForm1::setRecentRecordings(RecentRecordings* recent) {
  m_recent = recent;
  recentRecordingsMenu->setRecordings(recent);
}

void TForm1::openRecent(const std::string& path, bool missing) {
  if (!missing) {
    openFile(path);
    return;
  }
  // Gone since it was opened (a card taken out, a file moved): off the list, and said so.
  m_recent->remove(path);
  showErrorBox(Text(RecentTexts().noLongerThere).arg(PathToQt(path)).toStdString());
}

void TForm1::focusPlayButton() { BitBtn2->setFocus(Qt::OtherFocusReason); }

LoadResult TForm1::load(std::uint32_t index) {
  const LoadResult result = LoadFrame(m_state, *this, index);
  // A failed read reopened the recording onto another file put in its place: the
  // marks and hover texts are to describe that one.
  if (m_state.recordingReplacements != m_scannedReplacements && m_state.fileState == FileState::Loaded) {
    restartHeaderScan();
  }
  return result;
}

void TForm1::restartHeaderScan() {
  m_scannedReplacements = m_state.recordingReplacements;
  m_headerScanner.cancel();
  const bool loaded = m_state.fileState == FileState::Loaded;
  const bool marksBefore = !m_scan.marks().empty();
  m_scan.reset(loaded ? m_state.FrameCount() : 0);
  TrackBar1->scanResultsChanged(marksBefore);
  if (loaded) m_headerScanner.start(m_state.recordingPath, m_state.FrameCount(), m_state.recording.fd());
  m_timeJump.reset();
  updateRecordingItems();
}

void TForm1::openFile(const std::string& path) {
  if (!BitBtn1->isEnabled()) return;
  m_ahead.cancel();
  const OpenOutcome outcome = OpenRecordingFrom(m_state, *this, [&path] { return path; });
  if (outcome == OpenOutcome::Opened) m_actions.opened();
  afterOpening(outcome);
  focusPlayButton();
}

void TForm1::setFramePacer(std::unique_ptr<FramePacer> pacer) {
  m_pacer->cancel();
  m_pacer = std::move(pacer);
}

// Playback is a pass per frame, each run when the wait before it is over, so every other
// handler runs between two passes from the event loop and never inside one. The passes
// and checks come in the order of the play loop that loads a frame, waits while
// dispatching messages and then looks at the Play button's caption: a Pause shows at
// the check after the next wait, a step or jump moves CurrentFrame for the next pass.
void TForm1::BitBtn2Click() {
  if (!gateLoaded()) return;
  if (BitBtn2->text() != Text(MainTexts().play)) {
    // Pause: at once, as the user sees it; playback itself ends at its next check.
    resetPlayButton();
    return;
  }
  startPlayback(PlayDirection::Forward);
}

void TForm1::startPlayback(PlayDirection direction) {
  BitBtn1->setEnabled(false);
  BitBtn2->setText(Text(MainTexts().pause));
  SetTextColour(BitBtn2, kRed);
  m_state.SliderSuppressed = true;
  m_state.CurrentFrame = m_state.LastShownFrame;
  m_playing = true;
  m_direction = direction;
  prepareNextPicture();
  m_pacer->wait(100, [this] { playPass(); });
}

std::optional<PlayDirection> TForm1::playDirection() const {
  if (!m_playing) return std::nullopt;
  return m_direction;
}

void TForm1::playTowards(PlayDirection direction) {
  if (!gateLoaded()) return;
  if (m_playing) {
    // Turns around at the next pass, from the frame shown.
    m_direction = direction;
    prepareNextPicture();
    return;
  }
  startPlayback(direction);
}

void TForm1::setRecordedPace(bool on) {
  m_recordedPace = on;
  updateSpeedHint();
}

void TForm1::updateSpeedHint() {
  if (!m_recordedPace) {
    // The hint, and what the position gives: the wait between frames and the most
    // frames a second it allows.
    const int ms = m_state.PlaybackSpeed * 10 + 2;
    TrackBar2->setToolTip(Text(KeyTexts().speedSliderHint) + QLatin1Char('\n') +
                          Text(KeyTexts().speedSliderValue).arg(ms).arg(QString::number(1000.0 / ms, 'g', 3)));
    return;
  }
  const double factor = PaceFactor(TrackBar2->value());
  TrackBar2->setToolTip(Text(ReviewTexts().paceFactorHint).arg(QString::number(factor, 'g', 2)));
}

int TForm1::nextWait() {
  const int fixed = m_state.PlaybackSpeed * 10 + 2;
  if (!m_recordedPace) return fixed;
  const std::int64_t next = m_state.CurrentFrame + (m_direction == PlayDirection::Forward ? 1 : -1);
  if (m_state.CurrentFrame < 0 || next < 0 || next >= m_state.FrameCount()) return fixed;
  const PacedStep step =
      RecordedStep(scannedStamps(), static_cast<std::uint32_t>(m_state.CurrentFrame), static_cast<std::uint32_t>(next));
  if (!step.known) return fixed;
  if (step.skippedGapSeconds > 0) {
    m_gapNote->setText(Text(ReviewTexts().gapShortened).arg(step.skippedGapSeconds));
    m_gapNote->adjustSize();
    m_gapNote->show();
  }
  return PacedWaitMs(step, TrackBar2->value());
}

void TForm1::playPass() {
  // Everything a pass looks at is read afresh: handlers that ran during the wait may
  // have changed any of it.
  if (m_state.fileState != FileState::Loaded) {
    endPlayback();
    return;
  }
  m_gapNote->hide();
  // Backwards, frame 0 is the end; the frames past the last one that steps may have
  // counted are counted down on the way.
  const bool backwards = m_direction == PlayDirection::Backward;
  if (backwards && m_state.CurrentFrame <= 0) {
    m_prompts.showInformation(MainTexts().playFinished.shown());
    if (m_state.RecordingOn) EndRecording(m_state, *this);
    endPlayback();
    return;
  }
  m_state.CurrentFrame += backwards ? -1 : 1;
  const LoadResult result = load(static_cast<std::uint32_t>(m_state.CurrentFrame));
  if (result == LoadResult::PastEnd && !backwards) {
    m_prompts.showInformation(MainTexts().playFinished.shown());
    if (m_state.RecordingOn) EndRecording(m_state, *this);
    endPlayback();
    return;
  }
  prepareNextPicture();
  m_pacer->wait(nextWait(), [this] { afterPlayWait(); });
}

void TForm1::afterPlayWait() {
  if (BitBtn2->text() == Text(MainTexts().play)) {
    endPlayback();
    return;
  }
  playPass();
}

void TForm1::endPlayback() {
  m_pacer->cancel();
  m_gapNote->hide();
  m_playing = false;
  m_ahead.cancel();
  resetPlayButton();
}

void TForm1::resetPlayButton() {
  m_state.SliderSuppressed = false;
  BitBtn1->setEnabled(true);
  BitBtn2->setText(Text(MainTexts().play));
  SetTextColour(BitBtn2, kNavy);
}

void TForm1::prepareNextPicture() {
  // The next pass most likely loads the block after CurrentFrame (before it, backwards);
  // a step, jump or reopen between passes only means its load decodes as usual.
  const std::int64_t next = m_state.CurrentFrame + (m_direction == PlayDirection::Forward ? 1 : -1);
  if (m_state.fileState == FileState::Loaded && next > 0 && next < m_state.FrameCount()) {
    m_ahead.prepare(m_state.recording.fd(), static_cast<std::uint32_t>(next));
  }
}

void TForm1::BitBtn3Click() {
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
  }
  m_state.CaptureBusy = false;
}

void TForm1::BitBtn4Click() {
  if (!gateLoaded()) return;
  if (m_state.CurrentFrame <= 0) return;
  --m_state.CurrentFrame;
  loadStep();
}

void TForm1::BitBtn5Click() {
  if (!gateLoaded()) return;
  ++m_state.CurrentFrame;
  loadStep();
}

void TForm1::loadStep() {
  m_state.SliderSuppressed = true;
  load(static_cast<std::uint32_t>(m_state.CurrentFrame));
  // Cleared also during playback: the slider is live again from here on.
  m_state.SliderSuppressed = false;
}

void TForm1::BitBtn6Click() { m_openFolder(FolderUrl(m_state.paths.CaptureDir)); }

void TForm1::BitBtn7Click() {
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

void TForm1::TrackBar1OnChange() {
  if (!gateLoaded()) return;
  if (m_state.SliderSuppressed) return;
  m_state.CurrentFrame = FrameAtSliderPosition(TrackBar1->value());
  load(static_cast<std::uint32_t>(m_state.CurrentFrame));
}

void TForm1::SpdOnChange() {
  m_state.PlaybackSpeed = TrackBar2->maximum() - TrackBar2->value();
  updateSpeedHint();
}

void TForm1::MaskEditOnChange() {
  if (!gateLoaded()) return;
  const auto number = ParseJumpText(maskText());
  if (!number) return;
  if (static_cast<std::uint64_t>(*number) >= m_state.FrameCount()) return;
  if (*number <= 0) return;
  jumpTo(static_cast<std::uint32_t>(*number));
}

void TForm1::jumpTo(std::uint32_t frame) {
  // The slider is left live: moving it runs its change handler first, which loads the
  // even frame below, and then the frame itself is loaded.
  if (load(frame) == LoadResult::Shown) m_state.CurrentFrame = frame;
}

void TForm1::TrackBar1MarkClick(std::uint32_t block) {
  if (!gateLoaded()) return;
  if (block >= m_state.FrameCount()) return;
  jumpTo(block);
}

std::string TForm1::exportFoldersList() const { return m_state.paths.StartDir + kPathSeparator + ".vantrel-exports"; }

void TForm1::closeEvent(QCloseEvent* event) {
  // Closing while an export runs asks first; a Yes cancels it and closes at once, never
  // waiting for its worker, which may be inside a write to a card that does not answer.
  if (exportRunning()) {
    if (!m_prompts.askYesNo(ExportTexts().quitDuringExport.shown())) {
      event->ignore();
      return;
    }
    CancelExport(m_export->control);
  }
  // A close during playback ends it first, as a Pause followed by its check would.
  if (playing()) endPlayback();
  m_headerScanner.cancel();
  m_ahead.cancel();
  event->accept();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (BitBtn1->isEnabled() && DroppedFilePath(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const auto path = BitBtn1->isEnabled() ? DroppedFilePath(event->mimeData()) : std::nullopt;
  if (!path) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // Opened once the drop has returned: the opening may show a box, and the program the
  // file came from waits until the drop is over.
  QMetaObject::invokeMethod(
      this, [this, p = *path] { openFile(p); }, Qt::QueuedConnection);
}
