#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/action_recorder.h"
#include "player/decode_ahead.h"
#include "player/frame_pacer.h"
#include "player/header_scanner.h"
#include "player/playback.h"
#include "player/player_view.h"
#include "player/review_controls.h"
#include "player/scan_results.h"
#include "player/time_jump.h"
#include "recording/bookmark_file.h"
#include "recording/frame_loader.h"
#include "recording/frame_view.h"
#include "recording/open_recording.h"
#include "recording/player_state.h"
#include "recording/prompts.h"

class QDateTime;
class QDialog;
class QUrl;
class RecentRecordings;
struct ExportJob;
struct ExportResult;

// The player's work behind the main window: the player state and every change to it,
// the header scan and its findings, decode-ahead, playback, Go to time, the export job,
// the examination report, bookmarks and the action log. The window forwards what the
// user asks for and shows what the core tells its view; the recording side draws
// through the core, which is its frame view. Everything here runs on the window's
// thread; the workers' results come back to it through the job helper.
class PlayerCore : public QObject, public FrameView, private TimeJumpHost, private ReviewHost {
  Q_OBJECT
 public:
  // Works on `state`, asks and tells through `prompts`, shows through `view`.
  PlayerCore(PlayerState& state, Prompts& prompts, PlayerView& view);
  ~PlayerCore() override;

  // Hooks, for tests to put their own in.
  // The waits playback paces its frames with.
  void setFramePacer(std::unique_ptr<FramePacer> pacer) { m_playback.setPacer(std::move(pacer)); }
  // What opens the capture folder, given as a file URL.
  void setFolderOpener(std::function<void(const QUrl& folder)> open) { m_openFolder = std::move(open); }
  // What runs a modal dialog and answers its result.
  void setDialogRunner(std::function<int(QDialog& dialog)> run) { m_runDialog = std::move(run); }
  // What runs on an export's worker after each block it reads.
  void setExportAfterBlock(std::function<void(std::uint32_t blocksRead)> hook) { m_exportAfterBlock = std::move(hook); }
  // What opens a written report.
  void setFileOpener(std::function<void(const QUrl& file)> open) { m_openFile = std::move(open); }
  // The recent recordings the openings go into; none until set.
  void setRecentRecordings(RecentRecordings* recent) { m_recent = recent; }

  // What the user asks for, one call per control.
  // Load File: the file dialog's choice opened.
  void loadFile();
  // Load File's opening with `path` in place of the dialog's answer (a dropped file, the
  // command line's); nothing while Load File is disabled.
  void openFile(const std::string& path);
  // A recent recording chosen: opened, or, when it was no longer there, taken off the
  // list with a box that says so.
  void openRecent(const std::string& path, bool missing);
  // Play, or Pause while playing.
  void play();
  void stepBack();
  void stepForward();
  void capture();
  void openCaptureFolder();
  // Record, or Stop while recording.
  void record();
  // The position slider now at `position`: its change handler.
  void sliderMoved(int position);
  // The speed slider now at `position` of `maximum`.
  void speedChanged(int position, int maximum);
  // The jump field's text, each empty position read as a blank.
  void jumpTextChanged(const std::string& text);
  // A click on one of the position slider's marks: the first frame of its run.
  void markClicked(std::uint32_t block);
  // Home and End: the first and the last frame.
  void showFirstFrame();
  void showLastFrame();
  void exportVideo();
  void recoverRecordings();
  void examinationReport();
  // The window is to close: false when the user chose to keep it open.
  bool closing();
  // The menu items enabled for what is possible now.
  void updateRecordingItems();
  // The time-sync window wrote the clock file `file` with the computer's time `at`.
  void clockFileWritten(const std::string& file, const QDateTime& at) { m_actions.timeSynced(file, at); }

  // The state gate: true in Loaded; otherwise shows the matching error box.
  bool gateLoaded() override;
  // The jump field's load of `frame`: the slider's change handler runs as it moves, and
  // CurrentFrame becomes `frame` once it is shown.
  void jumpTo(std::uint32_t frame) override;

  // True while Load File may be used: not while the Play button shows Pause.
  bool loadFileEnabled() const { return !m_playback.showsPause(); }
  bool playing() const { return m_playback.playing(); }
  // True while an export's worker has not ended, whether or not its progress is shown.
  bool exportRunning() const;
  // True from an examination report's start until it is written, cancelled or failed.
  bool reportRunning() const { return m_reportRunning; }

  const PlayerState& state() const { return m_state; }
  Playback& playback() { return m_playback; }
  HeaderScanner& headerScanner() { return m_headerScanner; }
  ScanResults& scanResults() { return m_scan; }
  DecodeAhead& decodeAhead() { return m_ahead; }
  TimeJump& timeJump() { return m_timeJump; }
  ActionRecorder& actionRecorder() { return m_actions; }
  // What the review keys ask of the player.
  ReviewHost& review() { return *this; }

  // FrameView: the recording side's results, put on the view.
  void setFrameNumberText(const std::string& text) override { m_view.setFrameNumberText(text); }
  void setDateText(const std::string& text) override;
  void setTimeText(const std::string& text) override;
  void setLastFrameText(const std::string& text) override { m_view.setLastFrameText(text); }
  void setTotalText(const std::string& text) override { m_view.setTotalText(text); }
  bool drawPicture(const std::string& path, const std::uint8_t* data, std::size_t size) override;
  void setSliderMaximum(int maximum) override { m_view.setSliderMaximum(maximum); }
  void setSliderPosition(int position) override { m_view.setSliderPosition(position); }
  void setSliderSelectionEnd(int end) override { m_view.setSliderSelectionEnd(end); }
  void setRecordIndicator(bool on) override;
  // What the load left on screen: whether the picture is the frame's, and where it is.
  void frameLoadEnded() override;
  void reportFault(RecordingFault fault) override;

 private:
  // A step's load, with the slider's change handler held off while it moves.
  void loadStep();
  // LoadFrame of `index`, and a new scan when the load reopened the recording onto
  // another file.
  LoadResult load(std::uint32_t index);
  // After an opening that named a file (chosen, dropped or given): the picture area goes
  // back to fitted, the header scan starts again, and a recording opened goes first in
  // the recent recordings.
  void afterOpening(OpenOutcome outcome);
  // The old scan ends, and a loaded recording's starts.
  void restartHeaderScan();
  // The speed slider's tooltip, for the pace it sets.
  void updateSpeedHint();
  // The bookmarks of the recording just opened, and their flags on the slider.
  void openBookmarks();
  void showBookmarkFlags();
  // Tells how the export ended: a notice with the folder, or what went wrong.
  void reportExport(const ExportResult& result, const std::string& videoPath);
  // The list of folders an export wrote hidden temporaries to, in the start folder.
  std::string exportFoldersList() const;
  void showErrorBox(const std::string& text) { m_prompts.showError(text); }

  // ReviewHost
  std::optional<PlayDirection> playDirection() const override { return m_playback.direction(); }
  void playTowards(PlayDirection direction) override;
  void setRecordedPace(bool on) override;
  bool recordedPace() const override { return m_playback.recordedPace(); }
  void bookmarkShownFrame() override;
  void showBookmarks() override;
  // TimeJumpHost
  QString shownDateText() const override { return m_shownDate; }
  QString shownTimeText() const override { return m_shownTime; }
  const std::vector<BlockStamp>& scannedStamps() const override { return m_scan.stamps(); }
  QWidget* dialogOwner() override { return m_view.dialogOwner(); }

  PlayerState& m_state;
  Prompts& m_prompts;
  PlayerView& m_view;
  std::function<void(const QUrl& folder)> m_openFolder;
  std::function<int(QDialog& dialog)> m_runDialog;
  std::function<void(const QUrl& file)> m_openFile;
  std::function<void(std::uint32_t blocksRead)> m_exportAfterBlock;
  RecentRecordings* m_recent = nullptr;
  bool m_reportRunning = false;
  int m_speedPosition = 0;
  // Decoded into from frame to frame; the view gives its old buffer back in its place.
  Picture m_decodeBuffer;
  // The date and time texts last put on screen.
  QString m_shownDate, m_shownTime;
  // The stale-picture note and the frame position last put on screen.
  QString m_staleNote, m_framePosition;
  BookmarkStore m_bookmarks;
  // The latest export's job; its worker keeps a share of its own.
  std::shared_ptr<ExportJob> m_export;
  HeaderScanner m_headerScanner;
  // The scan's findings, which the slider, Go to time and the export read.
  ScanResults m_scan;
  // The recording's replacements the marks were last scanned for.
  std::uint64_t m_scannedReplacements = 0;
  TimeJump m_timeJump{*this, m_state};
  ActionRecorder m_actions{m_state, m_prompts};
  // Decodes playback's next picture during the wait; before playback, which uses it.
  DecodeAhead m_ahead;
  Playback m_playback;
};
