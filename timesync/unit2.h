#pragma once

#include <QDateTime>
#include <QLocale>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "jobs/background_job.h"
#include "recording/prompts.h"
#include "timesync/volumes.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

// The time-sync window's controls, with the names of the window design. The window owns
// them; tests reach them here.
struct TimeSyncControls {
  QLabel* Label1 = nullptr;
  QPushButton* Button1 = nullptr;
  QComboBox* DriverList = nullptr;
  QTimer* Timer1 = nullptr;
};

// The time-sync window: shows the PC's clock and writes "timesync.bin" onto the chosen
// volume, from which the recorder takes its date and time. Closing it only hides it.
class TForm2 : public QWidget, private TimeSyncControls {
  Q_OBJECT
 public:
  // `startDir` picks the volume selected first; `prompts` shows this window's boxes.
  TForm2(QString startDir, Prompts& prompts, QWidget* parent = nullptr);

  // The controls, for tests to drive as a user would.
  const TimeSyncControls& controls() const { return *this; }

  // Puts in the clock read by the timer and the button; tests put their own in.
  void setClock(std::function<QDateTime()> clock) { m_now = std::move(clock); }
  // Puts in the regional formats the clock text follows; tests put their own in.
  void setLocale(std::function<QLocale()> locale) { m_locale = std::move(locale); }
  // Puts in what gathers the volumes offered: called once, on a thread of its own, when
  // the window is first shown; the list fills in when it returns, the window meanwhile
  // answering.
  void setVolumeGatherer(std::function<std::vector<Volume>()> gather) { m_gatherVolumes = std::move(gather); }
  // Puts in whether a root, in the file system's bytes, is still a mounted volume's;
  // tests take a card out through it.
  void setMountCheck(std::function<bool(const std::string& root)> mounted) { m_mounted = std::move(mounted); }

  // Root of the volume selected in DriverList, or empty.
  QString selectedRoot() const;
  // True once the volumes gathered at the first showing are in DriverList.
  bool driverListBuilt() const { return m_listBuilt; }

 signals:
  // The clock file `file` (the file system's bytes) was written, holding the time `at`.
  void clockFileWritten(const std::string& file, const QDateTime& at);

 public slots:
  void Timer1Timer();
  void Button1Click();
  // The main window's "Sync time": shows the window, not modally, or raises it.
  void N4Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormOnCreate();
  // Starts gathering the volumes off the window's thread.
  void gatherVolumes();
  // Fills DriverList once the gathering has returned.
  void fillDriverList(std::vector<Volume> volumes);

  std::function<QDateTime()> m_now;
  std::function<QLocale()> m_locale;
  std::function<std::vector<Volume>()> m_gatherVolumes;
  std::function<bool(const std::string& root)> m_mounted;
  QString m_startDir;
  Prompts& m_prompts;
  std::vector<Volume> m_volumes;
  bool m_listBuilt = false;
  // The gathering, started at the first showing; its list comes back through it.
  BackgroundJob<std::vector<Volume>> m_gathering;
  bool m_gatheringStarted = false;
};
