/*
 * Asks for the report's case fields and file name, and closes as accepted only with a name that is
 * not in use. SuggestedReportPath finds a free name to offer beforehand, and tryWrite tests the
 * edited one again with the same NameTaken, since the user may have changed it or the file may
 * have appeared meanwhile. Nothing is written here: the caller reads the fields and reportPath()
 * afterwards.
 */
#include "player/report_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "look/qt_path.h"
#include "look/qt_text.h"
#include "recording/file_rules.h"
#include "recording/file_system.h"
#include "texts/text_table.h"

namespace {

// Whatever kind of entry has the name counts as taken, not just a plain file.
bool NameTaken(const std::string& path) { return LookAtName(path).kind != NameKind::Missing; }

}  // namespace

std::string SuggestedReportPath(const std::string& captureDir, const std::string& recordingPath) {
  std::string base = NameOf(recordingPath);
  const std::size_t dot = base.rfind('.');
  // A dot at position 0 is kept, so ".rec" does not become an empty name; "night.v2.rec" loses
  // only ".rec".
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  // The folder is put in front as it is, so captureDir must end with its separator.
  const std::string stem = captureDir + base + ".report";
  std::string path = stem + ".pdf";
  // Tries " (2)" up to " (999)". If all are taken the last one is returned all the same, and
  // tryWrite refuses it until the user changes it.
  for (int n = 2; NameTaken(path) && n < 1000; ++n) path = stem + " (" + std::to_string(n) + ").pdf";
  return path;
}

ReportDialog::ReportDialog(const std::string& suggested, QWidget* parent) : QDialog(parent) {
  const HandOverTextTable& t = HandOverTexts();
  setWindowTitle(Text(t.reportTitle));
  referenceEdit = new QLineEdit(this);
  examinerEdit = new QLineEdit(this);
  notesEdit = new QPlainTextEdit(this);
  // Tab moves on to the next field instead of going into the notes.
  notesEdit->setTabChangesFocus(true);
  notesEdit->setFixedHeight(80);
  nameEdit = new QLineEdit(PathToQt(suggested), this);
  nameEdit->setMinimumWidth(420);
  refusalLabel = new QLabel(this);
  refusalLabel->setWordWrap(true);
  writeButton = new QPushButton(Text(t.writeReport), this);
  writeButton->setDefault(true);
  cancelButton = new QPushButton(Text(t.cancel), this);

  auto* form = new QFormLayout;
  form->addRow(Text(t.caseReference), referenceEdit);
  form->addRow(Text(t.examiner), examinerEdit);
  form->addRow(Text(t.notes), notesEdit);
  form->addRow(Text(t.saveAs), nameEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(writeButton);
  buttons->addWidget(cancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(refusalLabel);
  layout->addLayout(buttons);
  connect(writeButton, &QPushButton::clicked, this, &ReportDialog::tryWrite);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

std::string ReportDialog::reportPath() const { return PathFromQt(nameEdit->text().trimmed()); }

void ReportDialog::tryWrite() {
  const HandOverTextTable& t = HandOverTexts();
  const std::string path = reportPath();
  // The second test catches a path that names a folder but no file in it.
  if (path.empty() || NameOf(path).empty()) {
    refusalLabel->setText(Text(t.noName));
    return;
  }
  if (NameTaken(path)) {
    refusalLabel->setText(Text(t.nameTaken));
    return;
  }
  accept();
}
