#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <memory>

#include "export/video_export.h"

class QLabel;
class QPushButton;

// One export on its worker thread. The worker owns a share of it, so the window can
// let go at any time: it never waits for the worker, which may be inside a read.
struct ExportJob {
  ExportRequest request;
  ExportControl control;
  // Written by the worker before `finished` is set; read only after it is.
  ExportResult result;
  std::atomic<bool> finished{false};
};

// Shows an export's progress while its worker runs: the frames done of the total and
// the rate, several times a second, with Cancel. A line of text, no bar: the count is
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
  std::shared_ptr<const ExportJob> job() const { return m_job; }

  QLabel* progressLabel;
  QPushButton* cancelButton;

 signals:
  // Once, when the export is over or cancelled; Cancelled at once on Cancel, even while
  // the worker still cleans up.
  void ended(const ExportResult& result);

 protected:
  void reject() override;

 private:
  void poll();
  void finish(const ExportResult& result);

  std::shared_ptr<ExportJob> m_job;
  QTimer m_poll;
  QElapsedTimer m_clock;
  bool m_ended = false;
};
