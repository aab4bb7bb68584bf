/*
 * Shows a clock in a small window and, at a button press, writes the current time to a file on the
 * chosen volume. The constructor builds the controls and starts a one-second timer; the first
 * showing starts a background job whose result fills the volume list. From then on a row number in
 * the list is also the index into m_volumes, which selectedRoot and the button handler rely on.
 */
#include "timesync/unit2.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include "look/qt_path.h"
#include "look/qt_text.h"
#include "look/window_look.h"
#include "recording/file_rules.h"
#include "texts/text_table.h"
#include "timesync/clock_text.h"
#include "timesync/time_sync_record.h"
#include "timesync/volume_caption.h"

TForm2::TForm2(QString startDir, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_startDir(std::move(startDir)),
      m_prompts(prompts),
      m_gathering([this](std::vector<Volume>& found) { fillDriverList(std::move(found)); }) {
  m_now = [] { return QDateTime::currentDateTime(); };
  m_locale = [] { return QLocale::system(); };
  m_gatherVolumes = MountedVolumes;
  m_mounted = IsMountedRoot;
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
  Button1->setToolTip(Text(TimeSyncTexts().expressTimeHint));
  setWindowTitle(Text(TimeSyncTexts().title));
}

void TForm2::Timer1Timer() {
  Label1->setText(ClockText(m_now(), m_locale()));
  Label1->adjustSize();  // the label grows with its text, like an auto-sized label
}

void TForm2::N4Click() {
  show();
  raise();
  activateWindow();
}

void TForm2::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The flag is not cleared again, so hiding and reshowing the window keeps the list from the
  // first gathering.
  if (!m_gatheringStarted) gatherVolumes();
}

void TForm2::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
}

// The job gets its own copy of the gatherer, so the worker thread does not read the window's
// members.
void TForm2::gatherVolumes() {
  m_gatheringStarted = true;
  // Asking a volume whether it is ready may not return (a stale share): never here.
  m_gathering.start([gather = m_gatherVolumes](JobChannel<std::vector<Volume>>& channel) { channel.post(gather()); });
}

void TForm2::fillDriverList(std::vector<Volume> volumes) {
  m_listBuilt = true;
  m_volumes = std::move(volumes);
  ShowVolumes(*DriverList, m_volumes);
  const int start = VolumeIndexFor(m_volumes, m_startDir);
  // -1 means that no root holds m_startDir, and the selection stays as it is. With roots "/" and
  // "/media/card", a start directory "/media/card/rec" selects the second, deeper one.
  if (start >= 0) DriverList->setCurrentIndex(start);
}

QString TForm2::selectedRoot() const {
  const int i = DriverList->currentIndex();
  if (i < 0 || i >= static_cast<int>(m_volumes.size())) return {};
  return m_volumes[static_cast<std::size_t>(i)].root;
}

void TForm2::Button1Click() {
  // The clock is read once, so the record and the signal carry the same moment. For 2024 the year
  // byte becomes (232 + 48) % 256 = 24.
  const QDateTime at = m_now();
  const TimeSyncBytes record =
      TimeSyncRecord(at.date().year(), at.date().month(), at.date().day(), at.time().hour(), at.time().minute());
  const int selected = DriverList->currentIndex();
  const bool chosen = selected >= 0 && selected < static_cast<int>(m_volumes.size());
  const std::string rootBytes = chosen ? RootBytes(m_volumes[static_cast<std::size_t>(selected)]) : std::string();
  // With no volume selected the root is empty, yet this still gives a path: the separator and the
  // file name. The test for an empty root below keeps it from being written.
  const std::string target = TimeSyncPath(rootBytes);
  // The list is read once; a card taken out since leaves its mount point behind as an
  // empty folder on the system disk, which must not receive the file.
  const bool written = !rootBytes.empty() && m_mounted(rootBytes) && WriteTimeSyncFile(target, record);
  const TimeSyncTextTable& t = TimeSyncTexts();
  if (written) {
    emit clockFileWritten(target, at);
    m_prompts.showNotice(std::string(t.timeSyncTo.shown()) + target + t.insertCard.shown());
  } else {
    m_prompts.showError(t.cannotCreate.shown());
  }
}
