#include "player/export_progress.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <thread>

#include "look/qt_text.h"

namespace {

// Often enough that the count moves smoothly and Cancel is seen at once.
constexpr int kPollMs = 100;

}  // namespace

ExportProgressDialog::ExportProgressDialog(ExportRequest request, QWidget* parent)
    : QDialog(parent), m_job(std::make_shared<ExportJob>()) {
  m_job->request = std::move(request);
  const ExportTextTable& t = ExportTexts();
  setWindowTitle(Text(t.progressTitle));
  setWindowModality(Qt::WindowModal);
  progressLabel = new QLabel(this);
  progressLabel->setMinimumWidth(320);
  cancelButton = new QPushButton(Text(t.cancel), this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(progressLabel);
  layout->addWidget(cancelButton, 0, Qt::AlignRight);
  connect(cancelButton, &QPushButton::clicked, this, &ExportProgressDialog::reject);
  m_poll.setInterval(kPollMs);
  connect(&m_poll, &QTimer::timeout, this, &ExportProgressDialog::poll);
}

ExportProgressDialog::~ExportProgressDialog() { m_job->control.cancel = true; }

void ExportProgressDialog::start() {
  std::thread([job = m_job] {
    job->result = ExportVideo(job->request, job->control);
    job->finished.store(true, std::memory_order_release);
  }).detach();
  m_clock.start();
  m_poll.start();
  poll();
  show();
}

void ExportProgressDialog::poll() {
  if (m_job->finished.load(std::memory_order_acquire)) {
    finish(m_job->result);
    return;
  }
  const ExportTextTable& t = ExportTexts();
  const std::uint32_t done = m_job->control.blocksDone;
  const std::uint32_t total = m_job->control.blocksTotal;
  if (total == 0) return;
  const double seconds = static_cast<double>(m_clock.elapsed()) / 1000.0;
  const int rate = seconds > 0 ? static_cast<int>(done / seconds + 0.5) : 0;
  progressLabel->setText(done < total ? Text(t.progress).arg(done).arg(total).arg(rate) : Text(t.finishing));
}

void ExportProgressDialog::reject() {
  m_job->control.cancel = true;
  ExportResult cancelled;
  cancelled.outcome = ExportOutcome::Cancelled;
  finish(cancelled);
}

void ExportProgressDialog::finish(const ExportResult& result) {
  if (m_ended) return;
  m_ended = true;
  m_poll.stop();
  QDialog::reject();
  emit ended(result);
}
