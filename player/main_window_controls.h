#pragma once

class PictureWidget;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class RecentRecordingsMenu;
class SelectionSlider;

// The main window's controls, with the names of the window design. The window owns
// them; tests reach them here to drive them as a user would.
struct MainWindowControls {
  QFrame* Panel1 = nullptr;
  PictureWidget* Image1 = nullptr;
  PictureWidget* Image2 = nullptr;
  SelectionSlider* TrackBar1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn6 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtn4 = nullptr;
  QPushButton* BitBtn5 = nullptr;
  QSlider* TrackBar2 = nullptr;
  QPushButton* BitBtn3 = nullptr;
  QPushButton* BitBtn7 = nullptr;
  QFrame* Panel3 = nullptr;
  QLabel* Label9 = nullptr;
  QLineEdit* MaskEdit1 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label8 = nullptr;
  // Under the position slider: the open recording's file name (its path in the tooltip)
  // and the frame the screen is on, of how many.
  QLabel* fileNameLabel = nullptr;
  QLabel* positionLabel = nullptr;
  QFrame* Panel2 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QAction* N1 = nullptr;
  QAction* N3 = nullptr;
  QAction* N4 = nullptr;
  QAction* GoToTimeItem = nullptr;
  QAction* N5 = nullptr;
  QAction* N6 = nullptr;
  QAction* N7 = nullptr;
  // Other functions › Export video…: a stretch of the recording as a video; off while
  // no recording is loaded and while playing.
  QAction* exportVideoItem = nullptr;
  QAction* recoverItem = nullptr;
  // Other functions › Examination report…: a PDF of the recording, what was found in it
  // and what was saved from it; off while no recording is loaded and while playing.
  QAction* reportItem = nullptr;
  // Other functions › Recent recordings: the last ten opened; off while there are none.
  RecentRecordingsMenu* recentRecordingsMenu = nullptr;
  // Other functions › Quit: closes the window, as its close button does.
  QAction* quitItem = nullptr;
};
