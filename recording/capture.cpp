/*
 * Saves the current picture under a new numbered name. CapturePicture() picks the extension and
 * gives FirstNumberedName() a function that tries one name, writing the bytes in memory or, when
 * there are none, copying the temporary picture through CopyToNewFile().
 */
#include "recording/capture.h"

#include <cerrno>

#include <array>

#include "recording/file_handle.h"

NewFileOutcome CopyToNewFile(const std::string& from, const std::string& to) {
  const FileHandle source = OpenOwnFileForReading(from);
  if (!source.isOpen()) return NewFileOutcome::Failed;
  FileHandle target = CreateNewFile(to);
  // errno is read straight after the failed creation, before another call can change it.
  if (!target.isOpen()) return errno == EEXIST ? NewFileOutcome::Exists : NewFileOutcome::Failed;

  std::array<unsigned char, 65536> buffer{};
  std::uint64_t offset = 0;
  bool ok = true;
  for (;;) {
    // The offset grows by what was really read, so a short read loses nothing; 0 marks the end.
    const long n = source.readUpTo(offset, buffer.data(), buffer.size());
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!target.writeAt(offset, buffer.data(), static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
    offset += static_cast<std::uint64_t>(n);
  }
  // Failed copies also come through here, so that FinishNewFile() learns of the failure through
  // ok.
  return FinishNewFile(target, to, ok) ? NewFileOutcome::Written : NewFileOutcome::Failed;
}

CaptureOutcome CapturePicture(PlayerState& state, std::string* savedTo) {
  const auto saves = [&state](const std::string& name) {
    return (state.lastPictureRead ? WriteNewFile(name, state.lastPicture.data(), state.lastPicture.size())
                                  : CopyToNewFile(state.paths.TempPicturePath, name)) == NewFileOutcome::Written;
  };
  // Bytes that do not decode are kept as recorded, for whoever examines them, but never
  // under a picture's name: no viewer would open it.
  const bool picture = !state.lastPictureRead || state.lastPictureDecodes;
  const std::string saved =
      FirstNumberedName(state.paths.CaptureDir + state.CaptureBaseName, picture ? ".jpg" : ".bin", saves);
  if (saved.empty()) return CaptureOutcome::NotSaved;
  if (savedTo) *savedTo = saved;
  // Returns before the notice flag is touched, so the first real picture of the run still reports
  // SavedFirstInRun.
  if (!picture) return CaptureOutcome::SavedNotPicture;
  if (state.CaptureNoticeShown) return CaptureOutcome::Saved;
  state.CaptureNoticeShown = true;
  return CaptureOutcome::SavedFirstInRun;
}
