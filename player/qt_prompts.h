#pragma once

#include <QString>

#include "recording/prompts.h"

class QWidget;

// The real modal boxes and open dialog, owned by `owner`, with `title` as caption.
// The only place that shows QMessageBox and QFileDialog.
class QtPrompts : public Prompts {
 public:
  QtPrompts(QWidget* owner, QString title) : m_owner(owner), m_title(std::move(title)) {}

  // The window the boxes belong to, when it exists only after these prompts.
  void setOwner(QWidget* owner) { m_owner = owner; }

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
};

// The standard box for an exception that escaped an event handler.
void ShowExceptionBox(const QString& what);
