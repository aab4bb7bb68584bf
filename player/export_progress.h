#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <atomic>
#include <memory>

#include "export/video_export.h"
#include "jobs/background_job.h"

class QLabel;
class QPushButton;

// The line that tells why a failed export saved nothing; empty when there is no reason.
std::string ExportFailureText(const ExportResult& result);

// One export on its worker thread. The worker owns a share of it, so the window can
// let go at any time: it never waits for the worker, which may be inside a read.
struct ExportJob {
  ExportRequest request;
  ExportControl control;
  // Written by the worker before `finished` is set; read only after it is.
  ExportResult result;
  std::atomic<bool> finished{false};
  // Set by the worker when it posts word of its progress, cleared by the window's thread
  // when it takes it: at most one such word is on its way.
  std::atomic<bool> progressPosted{false};
};

// Shows an export's progress while its worker runs: the frames done of the total and
// the rate, as the worker gets on, with Cancel. A line of text, no bar: the count is
// what the user reads, and a text costs the window least to paint. The window stays responsive all along.
class ExportProgressDialog : public QDialog {
  Q_OBJECT
 public:
  ExportProgressDialog(ExportRequest request, QWidget* parent);
  // A dialog closed while the export runs cancels it, without waiting for the worker.
  ~ExportProgressDialog() override;

  // Starts the worker and shows the dialog, modal to its window but not blocking.
  void start();
  // The job, for whoever needs to know when the worker has ended.
  std::shared_ptr<ExportJob> job() const { return m_job; }

  QLabel* progressLabel;
  QPushButton* cancelButton;

 signals:
  // Once, when the export is over or cancelled; Cancelled at once on Cancel, even while
  // the worker still cleans up. A Cancel after the export began to put its files in
  // place waits for it to finish (the names follow at once) and tells that it did.
  void ended(const ExportResult& result);

 protected:
  void reject() override;

 private:
  // What the worker tells the window's thread: it got on, or it ended.
  struct News {
    bool ended = false;
  };
  void take(const News& news);
  void showProgress();
  void finish(const ExportResult& result);

  std::shared_ptr<ExportJob> m_job;
  BackgroundJob<News> m_worker;
  QElapsedTimer m_clock;
  bool m_ended = false;
};
