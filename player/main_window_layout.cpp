#include "player/main_window_layout.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "look/control_helpers.h"
#include "player/unit1.h"
#include "look/window_look.h"
#include "recording/recording_format.h"

namespace {

void BuildControls(TForm1& form) {
  // Menus and anything else without a font of its own take the window family too.
  form.setAttribute(Qt::WA_WindowPropagation);
  form.setFont(WithWindowFamilies(form.font()));
  auto* client = new QWidget(&form);
  client->setFixedSize(860, 561);
  form.setCentralWidget(client);

  form.Panel1 = new QFrame(client);
  form.Panel1->setGeometry(2, 2, 653, 494);
  form.Panel1->setFrameShape(QFrame::Box);
  form.Panel1->setFrameShadow(QFrame::Plain);
  form.Panel1->setLineWidth(1);
  form.Image1 = new PictureWidget(form.Panel1);
  form.Image1->setGeometry(4, 4, 640, 480);
  form.Image2 = new PictureWidget(client);
  form.Image2->setGeometry(16, 16, 640, 480);
  form.Image2->hide();

  form.TrackBar1 = new SelectionSlider(client);
  MakeTrackBar(form.TrackBar1, QRect(0, 512, 657, 25), 0);

  form.BitBtn1 = MakeButton(client, QRect(672, 8, 169, 42), kNavy);
  form.BitBtn6 = MakeButton(client, QRect(672, 60, 169, 42), kNavy);
  form.BitBtn2 = MakeButton(client, QRect(672, 115, 169, 42), kNavy);
  form.BitBtn4 = MakeButton(client, QRect(672, 170, 73, 33), kNavy);
  form.BitBtn4->setText("1<");
  form.BitBtn5 = MakeButton(client, QRect(768, 170, 73, 33), kNavy);
  form.BitBtn5->setText(">1");
  form.TrackBar2 = MakeTrackBar(new QSlider(client), QRect(672, 214, 169, 20), 5);
  form.BitBtn3 = MakeButton(client, QRect(672, 242, 81, 38), kPurple);
  form.BitBtn7 = MakeButton(client, QRect(768, 242, 73, 38), kPurple);

  form.Panel3 = MakeLoweredPanel(client, QRect(672, 288, 185, 121));
  form.Label9 = MakeLabel(form.Panel3, QRect(8, 24, 81, 16), QString(), Qt::white, 12);
  form.MaskEdit1 = new QLineEdit(form.Panel3);
  form.MaskEdit1->setGeometry(96, 16, 81, 28);
  // Seven digit positions; an empty one shows as "_" and reads as a blank.
  form.MaskEdit1->setInputMask("0000000;_");
  form.MaskEdit1->setMaxLength(7);
  form.MaskEdit1->setFont(WithWindowFamilies(form.MaskEdit1->font()));
  form.MaskEdit1->setText("0000000");
  QPalette editColours = form.MaskEdit1->palette();
  SetEnabledColour(editColours, QPalette::Text, kBlue);
  SetEnabledColour(editColours, QPalette::Base, Qt::white);
  form.MaskEdit1->setPalette(editColours);
  form.Label6 = MakeLabel(form.Panel3, QRect(8, 64, 81, 16), QString(), Qt::white, 12);
  form.Label4 =
      MakeLabel(form.Panel3, QRect(96, 56, 81, 25), "- - - - - - - ", kBlue, 12, Qt::AlignRight | Qt::AlignVCenter);
  SetBackground(form.Label4, kLime);
  form.Label7 = MakeLabel(form.Panel3, QRect(8, 96, 81, 16), QString(), Qt::white, 12);
  form.Label5 = MakeLabel(form.Panel3, QRect(96, 88, 82, 25), "0", kBlue, 12, Qt::AlignRight | Qt::AlignVCenter);
  SetBackground(form.Label5, kLime);

  form.Label8 = MakeLabel(client, QRect(672, 416, 177, 16), QString(), kTeal, 12);
  form.Panel2 = MakeLoweredPanel(client, QRect(672, 440, 185, 105));
  form.Label1 =
      MakeLabel(form.Panel2, QRect(16, 8, 161, 29), "-------", Qt::white, 24, Qt::AlignRight | Qt::AlignVCenter);
  SetBackground(form.Label1, kTeal);
  form.Label2 =
      MakeLabel(form.Panel2, QRect(16, 40, 161, 32), kDatePlaceholder, Qt::white, 24, Qt::AlignRight | Qt::AlignTop);
  form.Label3 =
      MakeLabel(form.Panel2, QRect(8, 64, 161, 25), kTimePlaceholder, Qt::white, 24, Qt::AlignRight | Qt::AlignTop);
  // Filled in the panel's own colour, so a new text repaints the label alone, not the panel beneath.
  SetBackground(form.Label2, kDesktop);
  SetBackground(form.Label3, kDesktop);
}

void BuildMenu(TForm1& form) {
  QMenu* other = form.menuBar()->addMenu(QString());
  form.N3 = other->menuAction();
  form.N4 = other->addAction(QString());
  form.GoToTimeItem = other->addAction(QString());
  form.exportVideoItem = other->addAction(QString());
  // Quit last, apart from the functions.
  other->addSeparator();
  form.quitItem = other->addAction(QString());
  QMenu* about = form.menuBar()->addMenu(QString());
  form.N1 = about->menuAction();
  // The About items show texts only and do nothing when chosen.
  form.N5 = about->addAction(QString());
  form.N6 = about->addAction(QString());
  form.N7 = about->addAction(QString());
}

}  // namespace

void BuildMainWindowLayout(TForm1& form) {
  BuildControls(form);
  BuildMenu(form);
}
