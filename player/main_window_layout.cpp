#include "player/main_window_layout.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "player/frame_value_label.h"
#include "player/recent_recordings_menu.h"
#include "look/control_helpers.h"
#include "player/picture_widget.h"
#include "player/selection_slider.h"
#include "look/window_look.h"
#include "recording/recording_format.h"

namespace {

void BuildControls(QMainWindow& window, MainWindowControls& c) {
  // Menus and anything else without a font of its own take the window family too.
  window.setAttribute(Qt::WA_WindowPropagation);
  window.setFont(WithWindowFamilies(window.font()));
  auto* client = new QWidget(&window);
  client->setFixedSize(860, 561);
  window.setCentralWidget(client);

  c.Panel1 = new QFrame(client);
  c.Panel1->setGeometry(2, 2, 653, 494);
  c.Panel1->setFrameShape(QFrame::Box);
  c.Panel1->setFrameShadow(QFrame::Plain);
  c.Panel1->setLineWidth(1);
  c.Image1 = new PictureWidget(c.Panel1);
  c.Image1->setGeometry(4, 4, 640, 480);
  c.Image2 = new PictureWidget(client);
  c.Image2->setGeometry(16, 16, 640, 480);
  c.Image2->hide();

  c.TrackBar1 = new SelectionSlider(client);
  MakeTrackBar(c.TrackBar1, QRect(0, 512, 657, 25), 0);
  c.fileNameLabel = MakeLabel(client, QRect(4, 539, 360, 18), QString(), kNavy, 12, Qt::AlignLeft | Qt::AlignVCenter);
  // The values that change at every frame are drawn from pieces rendered once
  // (FrameValueLabel), each on a background of its own so that a new value repaints
  // the label alone.
  c.positionLabel = MakeLabel(new FrameValueLabel(client), QRect(368, 539, 286, 18), QString(), kNavy, 12,
                              Qt::AlignRight | Qt::AlignVCenter);
  c.positionLabel->setAutoFillBackground(true);

  c.BitBtn1 = MakeButton(client, QRect(672, 8, 169, 42), kNavy);
  c.BitBtn6 = MakeButton(client, QRect(672, 60, 169, 42), kNavy);
  c.BitBtn2 = MakeButton(client, QRect(672, 115, 169, 42), kNavy);
  c.BitBtn4 = MakeButton(client, QRect(672, 170, 73, 33), kNavy);
  c.BitBtn4->setText("1<");
  c.BitBtn5 = MakeButton(client, QRect(768, 170, 73, 33), kNavy);
  c.BitBtn5->setText(">1");
  c.TrackBar2 = MakeTrackBar(new QSlider(client), QRect(672, 214, 169, 20), 5);
  c.BitBtn3 = MakeButton(client, QRect(672, 242, 81, 38), kPurple);
  c.BitBtn7 = MakeButton(client, QRect(768, 242, 73, 38), kPurple);

  c.Panel3 = MakeLoweredPanel(client, QRect(672, 288, 185, 121));
  c.Label9 = MakeLabel(c.Panel3, QRect(8, 24, 81, 16), QString(), Qt::white, 12);
  c.MaskEdit1 = new QLineEdit(c.Panel3);
  c.MaskEdit1->setGeometry(96, 16, 81, 28);
  // Seven digit positions; an empty one shows as "_" and reads as a blank.
  c.MaskEdit1->setInputMask("0000000;_");
  c.MaskEdit1->setMaxLength(7);
  c.MaskEdit1->setFont(WithWindowFamilies(c.MaskEdit1->font()));
  c.MaskEdit1->setText("0000000");
  QPalette editColours = c.MaskEdit1->palette();
  SetEnabledColour(editColours, QPalette::Text, kBlue);
  SetEnabledColour(editColours, QPalette::Base, Qt::white);
  c.MaskEdit1->setPalette(editColours);
  c.Label6 = MakeLabel(c.Panel3, QRect(8, 64, 81, 16), QString(), Qt::white, 12);
  c.Label4 =
      MakeLabel(c.Panel3, QRect(96, 56, 81, 25), "- - - - - - - ", kBlue, 12, Qt::AlignRight | Qt::AlignVCenter);
  SetBackground(c.Label4, kLime);
  c.Label7 = MakeLabel(c.Panel3, QRect(8, 96, 81, 16), QString(), Qt::white, 12);
  c.Label5 = MakeLabel(c.Panel3, QRect(96, 88, 82, 25), "0", kBlue, 12, Qt::AlignRight | Qt::AlignVCenter);
  SetBackground(c.Label5, kLime);

  c.Label8 = MakeLabel(client, QRect(672, 416, 177, 16), QString(), kTeal, 12);
  c.Panel2 = MakeLoweredPanel(client, QRect(672, 440, 185, 105));
  c.Label1 = MakeLabel(new FrameValueLabel(c.Panel2), QRect(16, 8, 161, 29), "-------", Qt::white, 24,
                       Qt::AlignRight | Qt::AlignVCenter);
  SetBackground(c.Label1, kTeal);
  c.Label2 = MakeLabel(new FrameValueLabel(c.Panel2), QRect(16, 40, 161, 32), kDatePlaceholder, Qt::white, 24,
                       Qt::AlignRight | Qt::AlignTop);
  c.Label3 = MakeLabel(new FrameValueLabel(c.Panel2), QRect(8, 64, 161, 25), kTimePlaceholder, Qt::white, 24,
                       Qt::AlignRight | Qt::AlignTop);
  // Filled in the panel's own colour, so a new text repaints the label alone, not the panel beneath.
  SetBackground(c.Label2, kDesktop);
  SetBackground(c.Label3, kDesktop);
}

void BuildMenu(QMainWindow& window, MainWindowControls& c) {
  QMenu* other = window.menuBar()->addMenu(QString());
  // The items' tooltips say why one is greyed.
  other->setToolTipsVisible(true);
  c.N3 = other->menuAction();
  c.N4 = other->addAction(QString());
  c.GoToTimeItem = other->addAction(QString());
  c.exportVideoItem = other->addAction(QString());
  c.recoverItem = other->addAction(QString());
  c.reportItem = other->addAction(QString());
  c.recentRecordingsMenu = new RecentRecordingsMenu(other);
  other->addMenu(c.recentRecordingsMenu);
  // Quit last, apart from the functions.
  other->addSeparator();
  c.quitItem = other->addAction(QString());
  QMenu* about = window.menuBar()->addMenu(QString());
  c.N1 = about->menuAction();
  // The About items show texts only and do nothing when chosen.
  c.N5 = about->addAction(QString());
  c.N6 = about->addAction(QString());
  c.N7 = about->addAction(QString());
}

}  // namespace

MainWindowControls BuildMainWindowLayout(QMainWindow& window) {
  MainWindowControls c;
  BuildControls(window, c);
  BuildMenu(window, c);
  return c;
}
