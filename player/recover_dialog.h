#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "jobs/background_job.h"
#include "salvage/recovery.h"
#include "salvage/source_device.h"

class Prompts;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Recover recordings": a card (one of the removable drives) or an image file, an output
// folder, then the recovery on the job helper with its progress and Cancel. The window
// stays responsive all along and never waits for the worker, which may be inside a read
// of a failing card. When recordings were written, the dialog offers to open the first.
class RecoverDialog : public QDialog {
  Q_OBJECT
 public:
  RecoverDialog(Prompts& prompts, const std::vector<RemovableDrive>& drives, QWidget* parent);
  // A dialog closed while the recovery runs cancels it, without waiting.
  ~RecoverDialog() override;

  // The recording the user asked to open; empty when none.
  const std::string& recordingToOpen() const { return m_toOpen; }
  bool running() const { return m_job.running(); }
  // True once the last recovery's worker has returned, a cancelled one too: from then on
  // nothing of it runs, and what it made is gone or in place.
  bool workerReturned() const { return m_workerReturned->load(std::memory_order_acquire); }

  QComboBox* sourceBox;
  QPushButton* imageButton;
  QLineEdit* folderEdit;
  QPushButton* folderButton;
  QLabel* progressLabel;
  QPushButton* recoverButton;
  QPushButton* openButton;
  QPushButton* cancelButton;

 protected:
  void reject() override;

 private:
  // What the worker tells the window's thread: it got on, or it ended.
  struct News {
    bool ended = false;
    RecoveryProgress progress;
    RecoveryResult result;
  };
  void chooseImage();
  void chooseFolder();
  void startRecovery();
  void deliver(News& news);
  void ended(const RecoveryResult& result);
  std::string sourcePath() const;

  Prompts& m_prompts;
  BackgroundJob<News> m_job;
  QElapsedTimer m_clock;
  std::string m_firstRecording;
  std::string m_toOpen;
  std::shared_ptr<std::atomic<bool>> m_workerReturned = std::make_shared<std::atomic<bool>>(true);
};
