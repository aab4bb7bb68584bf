#pragma once

#include <string>

#include "frame_view.h"

// Passes every prompt on and remembers whether the open dialog named a file, so the
// window knows a Load File replaced the recording rather than being cancelled.
class ChosenFileWatch : public Prompts {
 public:
  explicit ChosenFileWatch(Prompts& inner) : m_inner(inner) {}

  bool chosen() const { return m_chosen; }

  std::string chooseFile() override {
    std::string path = m_inner.chooseFile();
    m_chosen = m_chosen || !path.empty();
    return path;
  }
  void showError(const std::string& text) override { m_inner.showError(text); }
  void showInformation(const std::string& text) override { m_inner.showInformation(text); }
  void showNotice(const std::string& text) override { m_inner.showNotice(text); }

 private:
  Prompts& m_inner;
  bool m_chosen = false;
};
