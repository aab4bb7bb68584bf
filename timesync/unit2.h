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

// The time-sync window: shows the PC's clock and writes "timesync.bin" onto the chosen
// volume, from which the recorder takes its date and time. Closing it only hides it.
class TForm2 : public QWidget {
  Q_OBJECT
 public:
  // `startDir` picks the volume selected first; `prompts` shows this window's boxes.
  TForm2(QString startDir, Prompts& prompts, QWidget* parent = nullptr);

  QLabel* Label1;
  QPushButton* Button1;
  QComboBox* DriverList;
  QTimer* Timer1;

  // The clock read by the timer and the button; tests set their own.
  std::function<QDateTime()> now;
  // The regional formats the clock text follows; tests set their own.
  std::function<QLocale()> locale;
  // Gathers the volumes offered: called once, on a thread of its own, when the window is
  // first shown; the list fills in when it returns, the window meanwhile answering.
  std::function<std::vector<Volume>()> volumes;
  // Whether a root, in the file system's bytes, is still a mounted volume's; tests
  // take a card out through it.
  std::function<bool(const std::string& root)> mounted;

  // Root of the volume selected in DriverList, or empty.
  QString selectedRoot() const;
  // True once the volumes gathered at the first showing are in DriverList.
  bool driverListBuilt() const { return m_listBuilt; }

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

  QString m_startDir;
  Prompts& m_prompts;
  std::vector<Volume> m_volumes;
  bool m_listBuilt = false;
  // The gathering, started at the first showing; its list comes back through it.
  BackgroundJob<std::vector<Volume>> m_gathering;
  bool m_gatheringStarted = false;
};
