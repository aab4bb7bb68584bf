// Feeds arbitrary bytes through opening and loading: the first 64 bytes become
// INDEX.CFG, the rest the recording. Every frame is loaded through a view that runs
// the real decoder and stretch.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "decoding_view.h"
#include "frame_loader.h"
#include "open_recording.h"
#include "record_file.h"

namespace {

class FixedPrompts : public Prompts {
 public:
  explicit FixedPrompts(std::string path) : m_path(std::move(path)) {}
  std::string chooseFile() override { return m_path; }
  void showError(const std::string&) override {}
  void showInformation(const std::string&) override {}
  void showNotice(const std::string&) override {}

 private:
  std::string m_path;
};

const std::string& WorkDir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/vantrel-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    return std::string(made);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t indexBytes = size < kIndexFileSize ? size : kIndexFileSize;
  const std::string recording = WorkDir() + "/REC.DAT";
  if (!WriteWholeFile(WorkDir() + "/INDEX.CFG", data, indexBytes)) std::abort();
  if (!WriteWholeFile(recording, data + indexBytes, size - indexBytes)) std::abort();

  PlayerState state;
  state.paths = PathsFromStartDir(WorkDir());
  DecodingView view;
  FixedPrompts prompts(recording);
  OpenRecording(state, view, prompts);
  if (state.fileState != FileState::Loaded) std::abort();
  for (std::uint32_t i = 0; i < state.FrameCount(); ++i) LoadFrame(state, view, i);
  return 0;
}
