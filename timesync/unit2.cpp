#include "unit2.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include "clock_text.h"
#include "file_rules.h"
#include "qt_text.h"
#include "text_table.h"
#include "time_sync_record.h"
#include "volume_caption.h"
#include "window_look.h"

TForm2::TForm2(QString startDir, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window), m_startDir(std::move(startDir)), m_prompts(prompts) {
  now = [] { return QDateTime::currentDateTime(); };
  locale = [] { return QLocale::system(); };
  volumes = MountedVolumes;
  mounted = IsMountedRoot;
  // Closing the main window ends the program even while this one is up.
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(381, 192);
  move(192, 131);

  setFont(WithWindowFamilies(font()));

  Label1 = new QLabel("Label1", this);
  Label1->move(48, 16);
  Label1->resize(94, 37);
  Label1->setFont(WindowFont(32, false, kClockFamily));
  SetEnabledColour(Label1, QPalette::WindowText, kTeal);

  Button1 = new QPushButton(this);
  Button1->setGeometry(16, 96, 105, 33);
  DriverList = new QComboBox(this);
  DriverList->setGeometry(192, 96, 137, 26);

  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);
  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
  Timer1->start();
  FormOnCreate();
}

void TForm2::FormOnCreate() {
  Button1->setText(Text(TimeSyncTexts().expressTime));
  setWindowTitle(Text(TimeSyncTexts().title));
}

void TForm2::Timer1Timer() {
  Label1->setText(ClockText(now(), locale()));
  Label1->adjustSize();  // the label grows with its text, like an auto-sized label
}

void TForm2::N4Click() {
  show();
  raise();
  activateWindow();
}

void TForm2::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!m_listBuilt) fillDriverList();
}

void TForm2::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
}

void TForm2::fillDriverList() {
  m_listBuilt = true;
  m_volumes = volumes();
  ShowVolumes(*DriverList, m_volumes);
  const int start = VolumeIndexFor(m_volumes, m_startDir);
  if (start >= 0) DriverList->setCurrentIndex(start);
}

QString TForm2::selectedRoot() const {
  const int i = DriverList->currentIndex();
  if (i < 0 || i >= static_cast<int>(m_volumes.size())) return {};
  return m_volumes[static_cast<std::size_t>(i)].root;
}

void TForm2::Button1Click() {
  const QDateTime at = now();
  const TimeSyncBytes record =
      TimeSyncRecord(at.date().year(), at.date().month(), at.date().day(), at.time().hour(), at.time().minute());
  const QString root = selectedRoot();
  const std::string rootBytes = QFile::encodeName(root).toStdString();
  const std::string target = TimeSyncPath(rootBytes);
  // The list is read once; a card taken out since leaves its mount point behind as an
  // empty folder on the system disk, which must not receive the file.
  const bool written = !root.isEmpty() && mounted(rootBytes) && WriteTimeSyncFile(target, record);
  const TimeSyncTextTable& t = TimeSyncTexts();
  if (written) {
    m_prompts.showNotice(std::string(t.timeSyncTo.shown()) + target + t.insertCard.shown());
  } else {
    m_prompts.showError(t.cannotCreate.shown());
  }
}
