/*
 * Runs an export on a worker and shows how far it is. The worker and the dialog share one
 * ExportJob: the worker updates it and posts short news, and take() then reads the counts or the
 * result from it. Both the worker's end and a Cancel lead to finish(), which lets only the first
 * through.
 */
#include "player/export_progress.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "look/qt_text.h"

std::string ExportFailureText(const ExportResult& result) {
  const ExportTextTable& t = ExportTexts();
  QString text;
  switch (result.failure) {
    case ExportFailure::None: break;
    case ExportFailure::SourceUnreadable: text = Text(t.sourceUnreadable); break;
    case ExportFailure::SourceChanged: text = Text(t.sourceChanged); break;
    case ExportFailure::NotEnoughSpace:
      text = Text(t.notEnoughSpace)
                 .arg(QString::fromStdString(GigabytesText(result.neededBytes, true)),
                      QString::fromStdString(GigabytesText(result.freeBytes, false)));
      break;
    case ExportFailure::TooLargeForFat:
      text = Text(t.tooLargeForFat).arg(QString::fromStdString(GigabytesText(result.neededBytes, true)));
      break;
    case ExportFailure::TargetFull: text = Text(t.targetFull); break;
    case ExportFailure::TooLargeForTarget: text = Text(t.tooLargeForTarget); break;
    case ExportFailure::NameRefused:
      text = Text(t.nameRefused).arg(QString::fromLatin1(&result.refusedCharacter, 1));
      break;
    case ExportFailure::NameIsFolder: text = Text(t.nameIsFolder); break;
    case ExportFailure::WriteFailed: text = Text(t.writeFailed); break;
  }
  return text.toStdString();
}

ExportProgressDialog::ExportProgressDialog(ExportRequest request, QWidget* parent)
    : QDialog(parent), m_job(std::make_shared<ExportJob>()), m_worker([this](News& news) { take(news); }) {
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
}

// Only asks the worker to stop; its own share of the job keeps the flag valid after the dialog is
// gone.
ExportProgressDialog::~ExportProgressDialog() { m_job->control.cancel = true; }

void ExportProgressDialog::start() {
  // Word of each block read goes to the window's thread unless word is on its way
  // already: the window reads the latest count when it takes it.
  m_worker.start([job = m_job](JobChannel<News>& channel) {
    // A copy, so that the hook can be wrapped while the job's own request stays unchanged. The
    // wrapper's bare pointer stays valid because the outer lambda holds a share of the job.
    ExportRequest request = job->request;
    request.afterBlock = [&channel, job = job.get(), hook = job->request.afterBlock](std::uint32_t blocksRead) {
      // exchange returns the old value, so only the first block since the window last took word
      // posts: 50 blocks read meanwhile make one message.
      if (!job->progressPosted.exchange(true)) channel.post(News{});
      if (hook) hook(blocksRead);
    };
    // The result must be complete before `finished` is set and the end is posted, as take() reads
    // it on that news.
    job->result = ExportVideo(request, job->control);
    job->finished.store(true, std::memory_order_release);
    channel.post(News{true});
  });
  m_clock.start();
  showProgress();
  show();
}

void ExportProgressDialog::take(const News& news) {
  if (news.ended) {
    finish(m_job->result);
    return;
  }
  // Cleared before the count is read, so a block read meanwhile posts word again.
  m_job->progressPosted.store(false);
  showProgress();
}

void ExportProgressDialog::showProgress() {
  const ExportTextTable& t = ExportTexts();
  const std::uint32_t done = m_job->control.blocksDone;
  const std::uint32_t total = m_job->control.blocksTotal;
  // No total is known yet, so there is nothing to show.
  if (total == 0) return;
  const double seconds = static_cast<double>(m_clock.elapsed()) / 1000.0;
  // Rounded to the nearest whole: 250 blocks in 4 seconds are 62.5, shown as 63.
  const int rate = seconds > 0 ? static_cast<int>(done / seconds + 0.5) : 0;
  progressLabel->setText(done < total ? Text(t.progress).arg(done).arg(total).arg(rate) : Text(t.finishing));
}

// When CancelExport says no, the dialog stays up with Cancel disabled until the worker's end
// closes it. Otherwise it closes at once with a result made here, since the worker may still be
// writing the job's.
void ExportProgressDialog::reject() {
  if (!CancelExport(m_job->control)) {
    cancelButton->setEnabled(false);
    progressLabel->setText(Text(ExportTexts().finishing));
    return;
  }
  ExportResult cancelled;
  cancelled.outcome = ExportOutcome::Cancelled;
  finish(cancelled);
}

void ExportProgressDialog::finish(const ExportResult& result) {
  if (m_ended) return;
  m_ended = true;
  // The base class's version, because this class's reject() would try to cancel again.
  QDialog::reject();
  emit ended(result);
}
