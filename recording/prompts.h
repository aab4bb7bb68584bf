#pragma once

#include <string>

// The modal prompts of the main window, behind an interface so tests answer them.
class Prompts {
 public:
  virtual ~Prompts() = default;
  // The open-file dialog: the chosen path, or empty when cancelled.
  virtual std::string chooseFile() = 0;
  virtual void showError(const std::string& text) = 0;
  virtual void showInformation(const std::string& text) = 0;
  // A plain box with no icon.
  virtual void showNotice(const std::string& text) = 0;
  // The save dialog, opened at `suggested`: the chosen path, or empty when cancelled.
  // It never asks to overwrite: whoever asked refuses a name that exists. Prompts that
  // never save answer as a cancel.
  virtual std::string chooseSaveFile(const std::string& suggested) {
    (void)suggested;
    return {};
  }
  // A question with Yes and No: true for Yes. Prompts that never ask answer No.
  virtual bool askYesNo(const std::string& question) {
    (void)question;
    return false;
  }
  // The folder dialog: the chosen folder, or empty when cancelled. Prompts that never
  // choose a folder answer as a cancel.
  virtual std::string chooseFolder() { return {}; }
};
