#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "handover/action_lines.h"
#include "jobs/background_job.h"
#include "recording/bookmark_file.h"
#include "recording/file_system.h"

class QLabel;
class QPushButton;

// What an examination report is made from.
struct ReportRequest {
  std::string sourcePath;
  std::string indexPath;
  // Only this very file is read: the one the player has open.
  FileIdentity identity;
  std::uint32_t frameCount = 0;
  std::string reportPath;
  QString reference, examiner, notes;
  // What this run saved from the recording.
  std::vector<CaptureFacts> captures;
  std::vector<ExportFacts> exports;
  // The recording's bookmarks as the reviewer left them.
  std::vector<Bookmark> bookmarks;
  std::string actionLogPath;
  QString program;
  QString computerTime;
};

enum class ReportOutcome { Written, Cancelled, Failed };

// Writes one examination report: the recording is hashed, its headers scanned and the
// pictures of what was saved read on a worker, with the share done and Cancel shown
// meanwhile; then the report is laid out and put in place whole, never over a file.
class ReportRun : public QDialog {
  Q_OBJECT
 public:
  ReportRun(ReportRequest request, QWidget* parent);

  // Starts the worker and shows the progress, modal to its window but not blocking.
  void start();

  QLabel* progressLabel;
  QPushButton* cancelButton;

  // Set once the worker has returned, also after a cancel; it may outlive this dialog.
  std::shared_ptr<const std::atomic<bool>> workerEnded() const { return m_workerEnded; }

 signals:
  // Once: the report was written, the user cancelled, or something failed.
  void ended(ReportOutcome outcome);

 protected:
  void reject() override;

 private:
  struct Gathered;
  struct News {
    int percent = 0;
    std::shared_ptr<Gathered> gathered;  // set once the worker is done
  };
  void take(News& news);
  void finish(const Gathered& gathered);
  void end(ReportOutcome outcome);

  ReportRequest m_request;
  BackgroundJob<News> m_worker;
  bool m_ended = false;
  std::shared_ptr<std::atomic<bool>> m_workerEnded = std::make_shared<std::atomic<bool>>(false);
};
