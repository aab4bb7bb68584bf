// Feeds arbitrary bytes through opening and loading. The input is a recording in its
// compact form (compact_recording.h), laid out as the INDEX.CFG and block file the
// player would find, so mutations land on fields and pictures rather than padding.
// Every frame is loaded through a view that runs the real decoder and stretch.

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/compact_recording.h"
#include "tests/decoding_view.h"
#include "recording/frame_loader.h"
#include "recording/open_recording.h"
#include "recording/record_file.h"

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
  const ExpandedRecording files = ExpandCompactRecording(data, size);
  const std::string index = WorkDir() + "/INDEX.CFG";
  const std::string recording = WorkDir() + "/REC.DAT";
  if (files.hasIndex) {
    if (!WriteWholeFile(index, files.index.data(), files.index.size())) std::abort();
  } else if (std::remove(index.c_str()) != 0 && errno != ENOENT) {
    std::abort();
  }
  if (!WriteWholeFile(recording, files.blocks.data(), files.blocks.size())) std::abort();

  PlayerState state;
  state.paths = PathsFromStartDir(WorkDir());
  // One view for every input, so its picture buffers are reused as the window's are;
  // each opening sets its slider afresh.
  static DecodingView view;
  FixedPrompts prompts(recording);
  OpenRecording(state, view, prompts);
  if (state.fileState != FileState::Loaded) std::abort();
  for (std::uint32_t i = 0; i < state.FrameCount(); ++i) LoadFrame(state, view, i);
  return 0;
}
