#pragma once

#include <QString>
#include <functional>
#include <string>

#include "recording/prompts.h"

class QWidget;

// The real modal boxes and open dialog, owned by `owner`, with `title` as caption.
// The only place that shows QMessageBox and QFileDialog.
class QtPrompts : public Prompts {
 public:
  QtPrompts(QWidget* owner, QString title) : m_owner(owner), m_title(std::move(title)) {}

  // The window the boxes belong to, when it exists only after these prompts.
  void setOwner(QWidget* owner) { m_owner = owner; }
  // Where the open dialog starts, asked each time it opens (the folder of the recording
  // opened last); empty for the dialog's own choice.
  void setStartFolder(std::function<std::string()> folder) { m_startFolder = std::move(folder); }

  std::string chooseFile() override;
  void showError(const std::string& text) override;
  void showInformation(const std::string& text) override;
  void showNotice(const std::string& text) override;
  std::string chooseSaveFile(const std::string& suggested) override;
  bool askYesNo(const std::string& question) override;
  std::string chooseFolder() override;

 private:
  QWidget* m_owner;
  QString m_title;
  std::function<std::string()> m_startFolder;
};

// The standard box for an exception that escaped an event handler.
void ShowExceptionBox(const QString& what);
