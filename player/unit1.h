#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

#include "player/full_screen.h"
#include "player/label_fit.h"
#include "player/main_window_controls.h"
#include "player/picture_widget.h"
#include "player/picture_zoom.h"
#include "player/player_core.h"
#include "player/player_view.h"
#include "player/selection_slider.h"
#include "player/stale_picture_band.h"
#include "recording/player_state.h"
#include "recording/prompts.h"

class QLabel;
class QUrl;
class RecentRecordings;
class WindowPlacement;

// The main window: the picture area, the playback controls, capture and record. It
// shows what the player core tells it and forwards what the user asks for to the core.
// Controls keep the names of the window design; tests reach them through controls().
class TForm1 : public QMainWindow, public PlayerView, private MainWindowControls {
  Q_OBJECT
 public:
  // `prompts` answers every dialog and box; `splash` is the JPEG shown at start.
  TForm1(PlayerState& state, Prompts& prompts, const QByteArray& splash, QWidget* parent = nullptr);
  ~TForm1() override;

  // The controls, for tests to drive as a user would.
  const MainWindowControls& controls() const { return *this; }
  // The player's work behind the window.
  PlayerCore& core() { return *m_core; }

  // The core's hooks and findings, as the window's tests and benchmarks reach them.
  void setFramePacer(std::unique_ptr<FramePacer> pacer) { m_core->setFramePacer(std::move(pacer)); }
  void setFolderOpener(std::function<void(const QUrl& folder)> open) { m_core->setFolderOpener(std::move(open)); }
  void setDialogRunner(std::function<int(QDialog& dialog)> run) { m_core->setDialogRunner(std::move(run)); }
  void setExportAfterBlock(std::function<void(std::uint32_t blocksRead)> hook) {
    m_core->setExportAfterBlock(std::move(hook));
  }
  void setFileOpener(std::function<void(const QUrl& file)> open) { m_core->setFileOpener(std::move(open)); }
  bool exportRunning() const { return m_core->exportRunning(); }
  bool reportRunning() const { return m_core->reportRunning(); }
  bool playing() const { return m_core->playing(); }
  HeaderScanner& headerScanner() { return m_core->headerScanner(); }
  ScanResults& scanResults() { return m_core->scanResults(); }
  const PlayerState& playerState() const { return m_core->state(); }
  TimeJump& timeJump() { return m_core->timeJump(); }
  DecodeAhead& decodeAhead() { return m_core->decodeAhead(); }
  ActionRecorder& actionRecorder() { return m_core->actionRecorder(); }
  // Where the window and its dialogs go on the screen.
  WindowPlacement& placement() { return *m_placement; }
  void jumpTo(std::uint32_t frame) { m_core->jumpTo(frame); }
  void openFile(const std::string& path) { m_core->openFile(path); }
  bool gateLoaded() { return m_core->gateLoaded(); }
  // The recording side's drawing of a picture, through the core.
  bool drawPicture(const std::string& path, const std::uint8_t* data, std::size_t size) {
    return m_core->drawPicture(path, data, size);
  }
  // The time-sync window wrote the clock file `file` with the computer's time `at`.
  void clockFileWritten(const std::string& file, const QDateTime& at) { m_core->clockFileWritten(file, at); }
  // The recent recordings the openings go into and Other functions › Recent recordings
  // shows; none until set.
  void setRecentRecordings(RecentRecordings* recent);

  // The jump field's text with each empty position read as a blank.
  std::string maskText() const;
  // The picture alone on the whole screen.
  FullScreenPicture& fullScreen() { return *m_fullScreen; }
  // The user's zoom and pan of the picture area.
  PictureZoom& pictureZoom() { return *m_pictureZoom; }

  // PlayerView
  void setFrameNumberText(const std::string& text) override;
  void setDateText(const std::string& text) override;
  void setTimeText(const std::string& text) override;
  void setLastFrameText(const std::string& text) override;
  void setTotalText(const std::string& text) override;
  void showPicture(Picture* decoded) override;
  void setSliderMaximum(int maximum) override;
  void setSliderPosition(int position) override;
  void setSliderSelectionEnd(int end) override;
  void setRecordIndicator(bool on) override;
  void setPlayButton(bool showsPause) override;
  void setLoadFileEnabled(bool enabled) override;
  void setRecordingItems(const RecordingItems& items) override;
  void setGapNote(const QString& text) override;
  void setSpeedHint(const QString& text) override;
  void scanResultsChanged(bool marksBefore) override;
  void setBookmarkFlags(std::vector<std::uint32_t> blocks) override;
  void setStalePictureNote(const QString& text) override;
  void setFramePosition(const QString& text) override;
  void setOpenFile(const QString& path) override;
  void recordingOpened() override;
  void focusPlayButton() override;
  // The band on a picture that is not the shown frame's.
  const StalePictureBand& stalePictureBand() const { return *m_staleBand; }
  QWidget* dialogOwner() override { return this; }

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
  void drawImage2IntoImage1();

  PictureZoom* m_pictureZoom = nullptr;
  FullScreenPicture* m_fullScreen = nullptr;
  WindowPlacement* m_placement = nullptr;
  // Names a long gap of the recording on the picture while its wait plays it shortened.
  QLabel* m_gapNote = nullptr;
  StalePictureBand* m_staleBand = nullptr;
  LabelFit m_positionFit;
  // The frame texts and the counts, fitted into their labels.
  LabelFit m_frameNumberFit, m_dateFit, m_timeFit, m_lastFrameFit, m_totalFit;
  std::unique_ptr<PlayerCore> m_core;
};
