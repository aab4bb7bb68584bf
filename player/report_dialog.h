#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Examination report": the case fields, each optional, and the name to save the report
// as. A name that is taken or empty is refused with a line saying so.
class ReportDialog : public QDialog {
  Q_OBJECT
 public:
  // `suggested` is the name offered first.
  ReportDialog(const std::string& suggested, QWidget* parent = nullptr);

  QLineEdit* referenceEdit;
  QLineEdit* examinerEdit;
  QPlainTextEdit* notesEdit;
  QLineEdit* nameEdit;
  QPushButton* writeButton;
  QPushButton* cancelButton;
  QLabel* refusalLabel;

  // The chosen name, in the file system's bytes.
  std::string reportPath() const;

 private:
  void tryWrite();
};

// The report's name offered for `recordingPath`: `captureDir` + the recording's name
// without its extension + ".report.pdf", with " (2)", " (3)"… before ".pdf" when taken.
std::string SuggestedReportPath(const std::string& captureDir, const std::string& recordingPath);
