#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

#include "player/action_recorder.h"
#include "player/decode_ahead.h"
#include "recording/bookmark_file.h"
#include "player/frame_pacer.h"
#include "player/full_screen.h"
#include "recording/frame_loader.h"
#include "recording/frame_view.h"
#include "recording/open_recording.h"
#include "player/header_scanner.h"
#include "player/label_fit.h"
#include "player/main_window_controls.h"
#include "player/picture_widget.h"
#include "player/picture_zoom.h"
#include "player/review_controls.h"
#include "recording/player_state.h"
#include "recording/prompts.h"
#include "player/scan_results.h"
#include "player/selection_slider.h"
#include "player/time_jump.h"

class QAction;
class RecentRecordings;
class QDialog;
struct ExportJob;
struct ExportResult;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QUrl;

// The main window: the picture area, the playback controls, capture and record, and
// the frame view the recording side draws through. Controls keep the names of the
// window design; tests reach them through controls().
class TForm1 : public QMainWindow, public FrameView, private TimeJumpHost, private ReviewHost,
               private MainWindowControls {
  Q_OBJECT
 public:
  // `prompts` answers every dialog and box; `splash` is the JPEG shown at start.
  TForm1(PlayerState& state, Prompts& prompts, const QByteArray& splash, QWidget* parent = nullptr);
  ~TForm1() override;

  // The controls, for tests to drive as a user would.
  const MainWindowControls& controls() const { return *this; }

  // Puts in the waits playback paces its frames with; tests put their own in to script
  // what happens meanwhile.
  void setFramePacer(std::unique_ptr<FramePacer> pacer);
  // Puts in what opens the capture folder, given as a file URL; tests put their own in
  // instead of a file manager.
  void setFolderOpener(std::function<void(const QUrl& folder)> open) { m_openFolder = std::move(open); }
  // Puts in what runs a modal dialog of the window and answers its result; tests answer
  // it themselves.
  void setDialogRunner(std::function<int(QDialog& dialog)> run) { m_runDialog = std::move(run); }
  // Puts in what runs on an export's worker after each block it reads; tests hold the
  // worker there.
  void setExportAfterBlock(std::function<void(std::uint32_t blocksRead)> hook) { m_exportAfterBlock = std::move(hook); }
  // True while an export's worker has not ended, whether or not its progress is shown.
  bool exportRunning() const;
  // Puts in what opens a written report; tests put their own in instead of a viewer.
  void setFileOpener(std::function<void(const QUrl& file)> open) { m_openFile = std::move(open); }
  // True from an examination report's start until it is written, cancelled or failed.
  bool reportRunning() const { return m_reportRunning; }

  // The jump field's text with each empty position read as a blank.
  std::string maskText() const;
  // True from Play until playback has ended.
  bool playing() const { return m_playing; }
  // The header scan of the open recording, whose findings the position slider shows.
  HeaderScanner& headerScanner() { return m_headerScanner; }
  // What the scan has found so far; tests and benchmarks may reset it before a scan of
  // their own.
  ScanResults& scanResults() { return m_scan; }
  // The player state the window's handlers work on.
  const PlayerState& playerState() const { return m_state; }
  // "Go to time", its dialog and its search.
  TimeJump& timeJump() { return m_timeJump; }
  // The jump field's load of `frame`: the slider's change handler runs as it moves, and
  // CurrentFrame becomes `frame` once it is shown.
  void jumpTo(std::uint32_t frame) override;
  // Load File's opening with `path` in place of the dialog's answer (a dropped file, the
  // command line's); nothing while Load File is disabled.
  void openFile(const std::string& path);
  // The recent recordings the openings go into and Other functions › Recent recordings
  // shows; none until set.
  void setRecentRecordings(RecentRecordings* recent);
  // The state gate: true in Loaded; otherwise shows the matching error box.
  bool gateLoaded() override;
  // The worker that decodes playback's next picture during the wait.
  DecodeAhead& decodeAhead() { return m_ahead; }
  // The picture alone on the whole screen.
  FullScreenPicture& fullScreen() { return *m_fullScreen; }
  // The user's zoom and pan of the picture area.
  PictureZoom& pictureZoom() { return *m_pictureZoom; }
  // What the window tells the action log.
  ActionRecorder& actionRecorder() { return m_actions; }
  // The time-sync window wrote the clock file `file` with the computer's time `at`.
  void clockFileWritten(const std::string& file, const QDateTime& at) { m_actions.timeSynced(file, at); }

  // FrameView
  void setFrameNumberText(const std::string& text) override;
  void setDateText(const std::string& text) override;
  void setTimeText(const std::string& text) override;
  void setLastFrameText(const std::string& text) override;
  void setTotalText(const std::string& text) override;
  bool drawPicture(const std::string& path, const std::uint8_t* data, std::size_t size) override;
  void setSliderMaximum(int maximum) override;
  void setSliderPosition(int position) override;
  void setSliderSelectionEnd(int end) override;
  void setRecordIndicator(bool on) override;
  void reportFault(RecordingFault fault) override;

 signals:
  void syncTimeRequested();

 public slots:
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn4Click();
  void BitBtn5Click();
  void BitBtn6Click();
  void BitBtn7Click();
  void TrackBar1OnChange();
  void SpdOnChange();
  void MaskEditOnChange();
  // A click on one of the position slider's marks: the first frame of its run, loaded
  // as the jump field loads a frame.
  void TrackBar1MarkClick(std::uint32_t block);
  void ExportVideoClick();
  // Other functions › Recover recordings…: the recovery dialog; a recording it wrote
  // opens when the user asks for it.
  void RecoverRecordingsClick();
  void ExaminationReportClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // One local file dropped on the window opens as Load File opens a chosen one.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void FormCreate();
  // A step's load, with the slider's change handler held off while it moves.
  void loadStep();
  // Hands the picture playback will most likely load next to the worker.
  void prepareNextPicture();
  // Playback from the frame shown towards the end or towards frame 0.
  void startPlayback(PlayDirection direction);
  // One frame of playback, then the wait before the next; the check after the wait.
  void playPass();
  // The wait after the frame just shown: the speed slider's interval, or at the recorded
  // pace the recording's own time to the next frame (a long gap named on the picture).
  int nextWait();
  // The speed slider's tooltip, for the pace it sets.
  void updateSpeedHint();
  void afterPlayWait();
  // Playback is over: the worker's picture dropped, the buttons as before Play.
  void endPlayback();
  // The Play button idle again, Load File on, the slider live.
  void resetPlayButton();
  void drawImage2IntoImage1();
  // A modal error box owned by the window.
  void showErrorBox(const std::string& text);
  // ReviewHost
  std::optional<PlayDirection> playDirection() const override;
  void playTowards(PlayDirection direction) override;
  void setRecordedPace(bool on) override;
  bool recordedPace() const override { return m_recordedPace; }
  void bookmarkShownFrame() override;
  void showBookmarks() override;
  // The bookmarks of the recording just opened, and their flags on the slider.
  void openBookmarks();
  void showBookmarkFlags();
  // TimeJumpHost
  QString shownDateText() const override { return m_shownDate; }
  QString shownTimeText() const override { return m_shownTime; }
  const std::vector<BlockStamp>& scannedStamps() const override;
  QWidget* dialogOwner() override { return this; }
  // After an opening that named a file (chosen, dropped or given): the picture area goes
  // back to fitted, the header scan starts again, and a recording opened goes first in
  // the recent recordings.
  void afterOpening(OpenOutcome outcome);
  // A recent recording chosen: opened as Load File opens it, or, when it was no longer
  // there, taken off the list with a box that says so.
  void openRecent(const std::string& path, bool missing);
  // Go to time is on only while a recording is loaded; Export also only while not playing.
  void updateRecordingItems();
  // Tells how the export ended: a notice with the folder, or what went wrong.
  void reportExport(const ExportResult& result, const std::string& videoPath);
  // The list of folders an export wrote hidden temporaries to, in the start folder.
  std::string exportFoldersList() const;
  // The old scan ends, and a loaded recording's starts.
  void restartHeaderScan();
  // LoadFrame of `index`, and a new scan when the load reopened the recording onto
  // another file.
  LoadResult load(std::uint32_t index);
  // Where the keys do what the buttons' tooltips say: the Play button. The sliders and
  // the jump field would take Left and Right for themselves.
  void focusPlayButton();

  // The hooks the setters above put in.
  std::function<void(const QUrl& folder)> m_openFolder;
  std::function<int(QDialog& dialog)> m_runDialog;
  std::function<void(const QUrl& file)> m_openFile;
  bool m_reportRunning = false;
  std::function<void(std::uint32_t blocksRead)> m_exportAfterBlock;
  RecentRecordings* m_recent = nullptr;

  PlayerState& m_state;
  Picture m_decodeBuffer;
  Prompts& m_prompts;
  PictureZoom* m_pictureZoom = nullptr;
  // Paces playback's frames; playing from Play until the pass or check that ends it.
  std::unique_ptr<FramePacer> m_pacer;
  bool m_playing = false;
  PlayDirection m_direction = PlayDirection::Forward;
  bool m_recordedPace = false;
  BookmarkStore m_bookmarks;
  FullScreenPicture* m_fullScreen = nullptr;
  // Names a long gap of the recording on the picture while its wait plays it shortened.
  QLabel* m_gapNote = nullptr;
  // The date and time texts last put on screen.
  QString m_shownDate{kDatePlaceholder}, m_shownTime{kTimePlaceholder};
  // The frame texts and the counts, fitted into their labels.
  LabelFit m_frameNumberFit, m_dateFit, m_timeFit, m_lastFrameFit, m_totalFit;
  // The latest export's job; its worker keeps a share of its own.
  std::shared_ptr<ExportJob> m_export;
  HeaderScanner m_headerScanner;
  // The scan's findings, which the slider, Go to time and the export read.
  ScanResults m_scan;
  // The recording's replacements the marks were last scanned for.
  std::uint64_t m_scannedReplacements = 0;
  TimeJump m_timeJump{*this, m_state};
  ActionRecorder m_actions{m_state, m_prompts};
  // Last, so its worker is joined before anything else of the window goes.
  DecodeAhead m_ahead;
};
