/*
 * Puts the program's questions and messages into modal Qt dialogs; each call returns only once the
 * user has answered. Message texts are read as UTF-8, while paths go through PathToQt and
 * PathFromQt. The three message kinds share one helper and differ only in icon.
 */
#include "player/qt_prompts.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "look/qt_path.h"
#include "player/modal_hold.h"

namespace {

void ShowBox(QWidget* owner, QMessageBox::Icon icon, const QString& title, const std::string& text) {
  QMessageBox box(icon, title, QString::fromStdString(text), QMessageBox::Ok, owner);
  // Declared after the box, so it spans exec() and ends before the box is destroyed.
  const ModalBox shown;
  box.exec();
}

}  // namespace

std::string QtPrompts::chooseFile() {
  // No filter and no title of the program's own; it starts where the user last opened
  // a recording.
  const QString path =
      QFileDialog::getOpenFileName(m_owner, QString(), m_startFolder ? PathToQt(m_startFolder()) : QString());
  return PathFromQt(path);
}

std::string QtPrompts::chooseSaveFile(const std::string& suggested) {
  // Qt asks nothing when an existing file is picked, so the returned path may name one.
  const QString path =
      QFileDialog::getSaveFileName(m_owner, QString(), PathToQt(suggested), QStringLiteral("AVI (*.avi)"), nullptr,
                                   QFileDialog::DontConfirmOverwrite);
  return PathFromQt(path);
}

bool QtPrompts::askYesNo(const std::string& question) {
  const ModalBox shown;
  // No is the default button, so Enter gives false, as does closing the box.
  return QMessageBox::question(m_owner, m_title, QString::fromStdString(question), QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

std::string QtPrompts::chooseFolder() { return PathFromQt(QFileDialog::getExistingDirectory(m_owner)); }

void QtPrompts::showError(const std::string& text) { ShowBox(m_owner, QMessageBox::Critical, m_title, text); }

void QtPrompts::showInformation(const std::string& text) { ShowBox(m_owner, QMessageBox::Information, m_title, text); }

void QtPrompts::showNotice(const std::string& text) { ShowBox(m_owner, QMessageBox::NoIcon, m_title, text); }

void ShowExceptionBox(const QString& what) {
  // Has no QtPrompts to take an owner or caption from.
  QMessageBox::critical(nullptr, QCoreApplication::applicationName(), what);
}
