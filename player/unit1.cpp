/*
 * Builds the player's main window and stands between its widgets and the core that does the work.
 * Signals reach small handlers that pass the widgets' current values to m_core, and the setters
 * put texts, slider positions and button states on screen. A decoded picture goes into Image2 and
 * is drawn from there, stretched, into Image1. The constructor's order matters: widgets first,
 * then the core, the texts and the signal connections, and after them the band, note and full
 * screen view that some setters use.
 */
#include "player/unit1.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>

#include "look/qt_text.h"
#include "look/window_look.h"
#include "player/dropped_file.h"
#include "player/keyboard_controls.h"
#include "player/main_window_layout.h"
#include "player/shown_frame_labels.h"
#include "player/recent_recordings_menu.h"
#include "player/window_placement.h"
#include "player/review_controls.h"
#include "salvage/recovery_texts.h"
#include "texts/text_table.h"

TForm1::TForm1(PlayerState& state, Prompts& prompts, const QByteArray& splash, QWidget* parent)
    : QMainWindow(parent) {
  // Fills the window's own MainWindowControls part, which holds the widget pointers; what follows
  // uses them, so this stays first.
  static_cast<MainWindowControls&>(*this) = BuildMainWindowLayout(*this);
  m_frameNumberFit = LabelFit(Label1);
  m_dateFit = LabelFit(Label2);
  m_timeFit = LabelFit(Label3);
  m_lastFrameFit = LabelFit(Label4);
  m_totalFit = LabelFit(Label5);
  m_positionFit = LabelFit(positionLabel);
  m_pictureZoom = new PictureZoom(*Image1);

  Picture start;
  if (DecodeJpeg(reinterpret_cast<const std::uint8_t*>(splash.constData()), static_cast<std::size_t>(splash.size()),
                 start)) {
    Image2->swapPicture(start);
  }
  // Made after the widgets, which it reaches through this window, and before FormCreate(), which
  // already calls it; connections below also need it as their receiver.
  m_core = std::make_unique<PlayerCore>(state, prompts, *this);
  FormCreate();

  // Connected only after FormCreate(), so the "0000000" it puts in the jump field does not reach
  // jumpTextChanged() as if a user had typed it.
  connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
  connect(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
  connect(BitBtn6, &QPushButton::clicked, this, &TForm1::BitBtn6Click);
  connect(BitBtn7, &QPushButton::clicked, this, &TForm1::BitBtn7Click);
  connect(TrackBar1, &QSlider::valueChanged, this, &TForm1::TrackBar1OnChange);
  // The handler reads the slider's value itself, so the end of a scroll reports the position again
  // even when valueChanged had nothing new to tell.
  connect(TrackBar1, &SelectionSlider::userScrollEnded, this, &TForm1::TrackBar1OnChange);
  connect(TrackBar1, &SelectionSlider::markClicked, this, &TForm1::TrackBar1MarkClick);
  // A click or drag would leave the focus on the slider, where Left and Right move two
  // frames; the slider's own keys stay for a user who tabs into it.
  connect(TrackBar1, &SelectionSlider::pointerReleased, this, &TForm1::focusPlayButton);
  // Home and End show the first and the last frame, loaded as a jump loads a frame; the
  // jump field keeps both keys for its cursor.
  connect(new QShortcut(QKeySequence(Qt::Key_Home), this), &QShortcut::activated, m_core.get(),
          &PlayerCore::showFirstFrame);
  connect(new QShortcut(QKeySequence(Qt::Key_End), this), &QShortcut::activated, m_core.get(),
          &PlayerCore::showLastFrame);
  connect(TrackBar2, &QSlider::valueChanged, this, &TForm1::SpdOnChange);
  connect(MaskEdit1, &QLineEdit::textChanged, this, &TForm1::MaskEditOnChange);
  connect(N4, &QAction::triggered, this, &TForm1::syncTimeRequested);
  connect(GoToTimeItem, &QAction::triggered, &m_core->timeJump(), &TimeJump::open);
  // A read failure can leave the recording unloaded at any load: looked at afresh each time.
  connect(N3->menu(), &QMenu::aboutToShow, m_core.get(), &PlayerCore::updateRecordingItems);
  connect(exportVideoItem, &QAction::triggered, this, &TForm1::ExportVideoClick);
  connect(recoverItem, &QAction::triggered, this, &TForm1::RecoverRecordingsClick);
  connect(reportItem, &QAction::triggered, this, &TForm1::ExaminationReportClick);
  connect(recentRecordingsMenu, &RecentRecordingsMenu::chosen, m_core.get(), &PlayerCore::openRecent);
  AddKeyboardControls(*this, controls(), m_core->state(), *m_pictureZoom);
  AddReviewControls(*this, controls(), m_core->review());
  // The speed, and its hint in place of the keys' plain one.
  SpdOnChange();
  // This band, the gap note and the full screen view must exist before the core calls
  // setStalePictureNote(), setGapNote() or setTimeText(), which use them directly.
  m_staleBand = new StalePictureBand(*Image1);
  m_gapNote = MakePictureNote(*Image1);
  m_fullScreen = new FullScreenPicture(*this, controls(), [this] { drawImage2IntoImage1(); });
  AddFullScreenKeys(*this, controls(), *m_fullScreen);
  setAcceptDrops(true);
  // A file dropped on the jump field opens too, rather than being read as text.
  MaskEdit1->setAcceptDrops(false);
  TrackBar1->showScanResults(&m_core->scanResults());
  focusPlayButton();
}

TForm1::~TForm1() = default;

// Runs from the constructor, with the core present and none of its signal connections made yet.
// The menu texts come before the window's size, which adds the menu bar's height hint to the 561
// pixels below it.
void TForm1::FormCreate() {
  drawImage2IntoImage1();

  const TextTable& t = MainTexts();
  setWindowTitle(Text(t.title));
  N1->setText(Text(t.about));
  N3->setText(Text(t.otherFunctions));
  N4->setText(Text(t.syncTime));
  GoToTimeItem->setText(Text(GoToTimeTexts().menuItem));
  exportVideoItem->setText(Text(ExportTexts().menuItem));
  recoverItem->setText(Text(RecoveryTexts().menuItem));
  reportItem->setText(Text(HandOverTexts().reportMenuItem));
  m_core->updateRecordingItems();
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

  // The client area is fixed at 860x561 below the menu.
  setFixedSize(860, 561 + menuBar()->sizeHint().height());
  // At (248, 121) where the whole window fits on its screen, moved in where it does not;
  // its dialogs beside it, clear of the picture's middle.
  m_placement = new WindowPlacement(*this, QPoint(248, 121), *Image1);
  // Placed last, since whether the window fits on its screen depends on the size fixed above.
  m_placement->placeWindow();
}

std::string TForm1::maskText() const {
  // displayText() keeps the mask's blanks where text() would drop them, so each digit stays in its
  // place: a field showing 1_34567 gives "1 34567".
  QString text = MaskEdit1->displayText();
  text.replace('_', ' ');
  return text.toStdString();
}

void TForm1::setRecentRecordings(RecentRecordings* recent) {
  m_core->setRecentRecordings(recent);
  recentRecordingsMenu->setRecordings(recent);
}

void TForm1::drawImage2IntoImage1() { Image1->showStretched(Image2->picture()); }

// Player view.

void TForm1::setFrameNumberText(const std::string& text) { m_frameNumberFit.setText(QString::fromStdString(text)); }
void TForm1::setDateText(const std::string& text) { m_dateFit.setText(QString::fromStdString(text)); }

// Of the setters here only this one tells the full screen view that a frame was shown, so a frame
// shown without setting its time goes unannounced there.
void TForm1::setTimeText(const std::string& text) {
  m_timeFit.setText(QString::fromStdString(text));
  m_fullScreen->frameShown();
}

void TForm1::setLastFrameText(const std::string& text) { m_lastFrameFit.setText(QString::fromStdString(text)); }
void TForm1::setTotalText(const std::string& text) { m_totalFit.setText(QString::fromStdString(text)); }

// Null draws Image2's picture again unchanged. Otherwise the picture is swapped in, so the caller
// should not count on what `decoded` holds afterwards.
void TForm1::showPicture(Picture* decoded) {
  if (decoded != nullptr) Image2->swapPicture(*decoded);
  drawImage2IntoImage1();
}

// Lowering the maximum below the slider's value moves the value too: from 700, a new maximum of
// 400 takes it to 400, and valueChanged carries that to the core's sliderMoved().
void TForm1::setSliderMaximum(int maximum) { TrackBar1->setMaximum(maximum); }
// A changed value comes back to the core through valueChanged and sliderMoved(), just as a user's
// move does; setting the value it already has emits nothing.
void TForm1::setSliderPosition(int position) { TrackBar1->setValue(position); }
void TForm1::setSliderSelectionEnd(int end) { TrackBar1->setSelectionEnd(end); }

void TForm1::setRecordIndicator(bool on) {
  BitBtn7->setText(Text(on ? MainTexts().stop : MainTexts().record));
  SetTextColour(BitBtn7, on ? kRed : kPurple);
}

void TForm1::setPlayButton(bool showsPause) {
  BitBtn2->setText(Text(showsPause ? MainTexts().pause : MainTexts().play));
  SetTextColour(BitBtn2, showsPause ? kRed : kNavy);
}

// Governs the button only; a dropped file is let in or refused by the core's own
// loadFileEnabled().
void TForm1::setLoadFileEnabled(bool enabled) { BitBtn1->setEnabled(enabled); }

void TForm1::setRecordingItems(const RecordingItems& items) {
  GoToTimeItem->setEnabled(items.goToTime);
  exportVideoItem->setEnabled(items.exportVideo);
  reportItem->setEnabled(items.report);
  recoverItem->setEnabled(items.recover);
  exportVideoItem->setToolTip(items.exportVideoWhyOff);
  reportItem->setToolTip(items.reportWhyOff);
}

void TForm1::setGapNote(const QString& text) {
  if (text.isEmpty()) {
    m_gapNote->hide();
    return;
  }
  m_gapNote->setText(text);
  // Fitted to the new text before showing, or the note could keep the size of an earlier, shorter
  // one.
  m_gapNote->adjustSize();
  m_gapNote->show();
}

void TForm1::setSpeedHint(const QString& text) { TrackBar2->setToolTip(text); }
void TForm1::scanResultsChanged(bool marksBefore) { TrackBar1->scanResultsChanged(marksBefore); }
void TForm1::setBookmarkFlags(std::vector<std::uint32_t> blocks) { TrackBar1->setBookmarks(std::move(blocks)); }
void TForm1::setStalePictureNote(const QString& text) { m_staleBand->show(text); }
void TForm1::setFramePosition(const QString& text) { m_positionFit.setText(text); }
void TForm1::setOpenFile(const QString& path) { ShowOpenFileName(*fileNameLabel, path); }
void TForm1::recordingOpened() { m_pictureZoom->fit(); }
void TForm1::focusPlayButton() { BitBtn2->setFocus(Qt::OtherFocusReason); }

// Handlers: each forwards what the user asked for to the core.

void TForm1::BitBtn1Click() { m_core->loadFile(); }
void TForm1::BitBtn2Click() { m_core->play(); }
void TForm1::BitBtn3Click() { m_core->capture(); }
void TForm1::BitBtn4Click() { m_core->stepBack(); }
void TForm1::BitBtn5Click() { m_core->stepForward(); }
void TForm1::BitBtn6Click() { m_core->openCaptureFolder(); }
void TForm1::BitBtn7Click() { m_core->record(); }
void TForm1::TrackBar1OnChange() { m_core->sliderMoved(TrackBar1->value()); }
// The constructor also calls this once, since the slider's starting value emits no valueChanged.
// The maximum goes along because the value alone does not tell how far along the slider it is.
void TForm1::SpdOnChange() { m_core->speedChanged(TrackBar2->value(), TrackBar2->maximum()); }
void TForm1::MaskEditOnChange() { m_core->jumpTextChanged(maskText()); }
void TForm1::TrackBar1MarkClick(std::uint32_t block) { m_core->markClicked(block); }
void TForm1::ExportVideoClick() { m_core->exportVideo(); }
void TForm1::RecoverRecordingsClick() { m_core->recoverRecordings(); }
void TForm1::ExaminationReportClick() { m_core->examinationReport(); }

void TForm1::closeEvent(QCloseEvent* event) {
  // The core may refuse, and an ignored close event leaves the window open.
  if (m_core->closing()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (m_core->loadFileEnabled() && DroppedFilePath(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  // Asked again, since loading may have been disabled between the drag's entry and the drop;
  // either refusal leaves the path empty.
  const auto path = m_core->loadFileEnabled() ? DroppedFilePath(event->mimeData()) : std::nullopt;
  if (!path) {
    event->ignore();
    return;
  }
  // The event and its data are gone when the queued call runs, so the call carries its own copy of
  // the path; with this window as its context, it is dropped if the window is destroyed first.
  event->acceptProposedAction();
  // Opened once the drop has returned: the opening may show a box, and the program the
  // file came from waits until the drop is over.
  QMetaObject::invokeMethod(
      this, [this, p = *path] { m_core->openFile(p); }, Qt::QueuedConnection);
}
