/*
 * Runs a recovery from a drive or image file without holding up the window. startRecovery turns
 * the fields into a request and hands it to a worker, whose progress and final result come back as
 * News through deliver; the final one goes on to ended, which sets the controls for the outcome. A
 * cancel takes the same last step: reject calls ended itself with a made-up Cancelled result
 * instead of waiting for the worker. The path to open is held in m_firstRecording and reaches
 * recordingToOpen() only through the open button.
 */
#include "player/recover_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "look/qt_path.h"
#include "look/qt_text.h"
#include "recording/prompts.h"
#include "salvage/progress_text.h"
#include "salvage/recovery_texts.h"

namespace {

QString DriveText(const RemovableDrive& drive) {
  const double gigabytes = static_cast<double>(drive.size) / 1e9;
  QString text = PathToQt(drive.path) + QStringLiteral("  (%1 GB").arg(gigabytes, 0, 'f', 1);
  if (!drive.model.empty()) text += QStringLiteral(", ") + QString::fromStdString(drive.model);
  return text + QStringLiteral(")");
}

}  // namespace

RecoverDialog::RecoverDialog(Prompts& prompts, const std::vector<RemovableDrive>& drives, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_job([this](News& news) { deliver(news); }) {
  const RecoveryTextTable& t = RecoveryTexts();
  setWindowTitle(Text(t.dialogTitle));
  setModal(true);

  sourceBox = new QComboBox(this);
  // The item's data carries the bare path, since its text also holds size and model; sourcePath
  // reads the data.
  for (const RemovableDrive& drive : drives) sourceBox->addItem(DriveText(drive), PathToQt(drive.path));
  sourceBox->setMinimumWidth(360);
  imageButton = new QPushButton(Text(t.imageFile), this);
  folderEdit = new QLineEdit(this);
  folderButton = new QPushButton(Text(t.chooseFolder), this);
  progressLabel = new QLabel(this);
  progressLabel->setWordWrap(true);
  progressLabel->setMinimumWidth(420);

  auto* buttons = new QDialogButtonBox(this);
  recoverButton = buttons->addButton(Text(t.recoverButton), QDialogButtonBox::ActionRole);
  openButton = buttons->addButton(Text(t.openFirst), QDialogButtonBox::AcceptRole);
  cancelButton = buttons->addButton(Text(t.cancel), QDialogButtonBox::RejectRole);
  // Stays hidden until a recovery has written something, so the lambda below cannot run with an
  // empty m_firstRecording.
  openButton->setVisible(false);
  recoverButton->setDefault(true);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(Text(t.sourceLabel), this), 0, 0);
  grid->addWidget(sourceBox, 0, 1);
  grid->addWidget(imageButton, 0, 2);
  grid->addWidget(new QLabel(Text(t.outputLabel), this), 1, 0);
  grid->addWidget(folderEdit, 1, 1);
  grid->addWidget(folderButton, 1, 2);
  grid->addWidget(progressLabel, 2, 0, 1, 3);
  grid->addWidget(buttons, 3, 0, 1, 3);

  connect(imageButton, &QPushButton::clicked, this, &RecoverDialog::chooseImage);
  connect(folderButton, &QPushButton::clicked, this, &RecoverDialog::chooseFolder);
  connect(recoverButton, &QPushButton::clicked, this, &RecoverDialog::startRecovery);
  connect(openButton, &QPushButton::clicked, this, [this] {
    m_toOpen = m_firstRecording;
    accept();
  });
  connect(cancelButton, &QPushButton::clicked, this, &RecoverDialog::reject);
}

RecoverDialog::~RecoverDialog() { m_job.cancel(); }

// With no drive found and no image added the box has no current item, and the empty path returned
// makes startRecovery ask for a source.
std::string RecoverDialog::sourcePath() const {
  return sourceBox->currentIndex() < 0 ? std::string() : PathFromQt(sourceBox->currentData().toString());
}

void RecoverDialog::chooseImage() {
  const std::string path = m_prompts.chooseFile();
  if (path.empty()) return;
  // An image joins the drives as one more item, text and data both its path, and is selected at
  // once. Choosing the same file twice adds it twice.
  sourceBox->addItem(PathToQt(path), PathToQt(path));
  sourceBox->setCurrentIndex(sourceBox->count() - 1);
}

void RecoverDialog::chooseFolder() {
  const std::string folder = m_prompts.chooseFolder();
  if (!folder.empty()) folderEdit->setText(PathToQt(folder));
}

void RecoverDialog::startRecovery() {
  if (m_job.running()) return;
  const RecoveryTextTable& t = RecoveryTexts();
  // Built before the controls are touched, so a refusal for an empty field leaves the dialog as it
  // was. When both fields are empty, the source is asked for first.
  RecoveryRequest request{sourcePath(), PathFromQt(folderEdit->text()), "vantrel-player"};
  if (request.source.empty() || request.outputFolder.empty()) {
    progressLabel->setText(Text(request.source.empty() ? t.chooseSourceFirst : t.chooseFolderFirst));
    return;
  }
  // The inputs are locked while the worker runs; the cancel button is left out because it must
  // stay usable. ended unlocks the same five, so the two lists have to match.
  for (QWidget* w : {static_cast<QWidget*>(sourceBox), static_cast<QWidget*>(imageButton),
                     static_cast<QWidget*>(folderEdit), static_cast<QWidget*>(folderButton),
                     static_cast<QWidget*>(recoverButton)}) {
    w->setEnabled(false);
  }
  openButton->setVisible(false);
  progressLabel->clear();
  m_clock.start();
  // Each run gets a flag of its own. A cancelled worker may still be busy when the next run
  // starts, and with a shared flag its late return would mark the new run as finished.
  m_workerReturned = std::make_shared<std::atomic<bool>>(false);
  // The worker holds copies of the request and the flag and does not capture the dialog, which may
  // be destroyed before it returns.
  m_job.start([request, returned = m_workerReturned](JobChannel<News>& channel) {
    News ending;
    ending.ended = true;
    ending.result = RecoverRecordings(request, channel.stopFlag(), [&channel](const RecoveryProgress& p) {
      News news;
      news.progress = p;
      channel.post(std::move(news));
    });
    channel.post(std::move(ending));
    // Set after the ending is posted, as the worker's last step. The release pairs with the
    // acquire in workerReturned(), so who sees true also sees what the worker did before.
    returned->store(true, std::memory_order_release);
  });
}

void RecoverDialog::deliver(News& news) {
  if (!news.ended) {
    // elapsed() is in milliseconds, so 2500 is passed on as 2.5 seconds.
    progressLabel->setText(QString::fromStdString(ProgressText(news.progress, m_clock.elapsed() / 1000.0)));
    return;
  }
  ended(news.result);
}

// Reached from deliver when the worker ends and from reject on a cancel, so it must cope with a
// result that has no paths and no report.
void RecoverDialog::ended(const RecoveryResult& result) {
  const RecoveryTextTable& t = RecoveryTexts();
  for (QWidget* w : {static_cast<QWidget*>(sourceBox), static_cast<QWidget*>(imageButton),
                     static_cast<QWidget*>(folderEdit), static_cast<QWidget*>(folderButton),
                     static_cast<QWidget*>(recoverButton)}) {
    w->setEnabled(true);
  }
  cancelButton->setText(Text(t.close));
  if (result.outcome == RecoveryOutcome::Written) {
    // front() needs at least one path: the outcome Written has to come with a non-empty
    // recordingPaths.
    m_firstRecording = result.recordingPaths.front();
    progressLabel->setText(Text(t.recovered) + QString::number(result.counts.recordings) + QStringLiteral("\n") +
                           Text(t.reportAt) + PathToQt(result.reportPath));
    openButton->setVisible(true);
    openButton->setDefault(true);
    return;
  }
  progressLabel->setText(QString::fromStdString(result.message));
  // Finding nothing and being cancelled are ordinary endings and get the label alone; the other
  // outcomes also raise an error box.
  if (result.outcome != RecoveryOutcome::NoneFound && result.outcome != RecoveryOutcome::Cancelled) {
    m_prompts.showError(result.message);
  }
}

// The first press during a recovery cancels it and keeps the dialog open; as m_job no longer runs
// then, the next press closes it.
void RecoverDialog::reject() {
  if (m_job.running()) {
    // Let go at once: the worker ends after the read it may be inside and removes what it
    // made; the dialog stays for the user to read that nothing was written.
    m_job.cancel();
    ended(RecoveryResult{RecoveryOutcome::Cancelled, RecoveryTexts().cancelled.shown(), {}, {}, {}, {}, {}});
    return;
  }
  QDialog::reject();
}
