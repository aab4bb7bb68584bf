/*
 * Puts into words why an export is refused beforehand and how one ended. RefuseExport makes the
 * checks and returns a kind with the detail its message needs; ExportRefusalText turns that into a
 * line. ExportOutcomeText does the same for a finished export and takes the reason for a failure
 * from ExportFailureText.
 */
#include "player/export_messages.h"

#include "look/qt_path.h"
#include "look/qt_text.h"
#include "player/export_progress.h"
#include "recording/file_rules.h"
#include "recording/file_system.h"
#include "texts/fill_text.h"
#include "texts/text_table.h"

namespace {

// Where the video was saved, then each of the five files by name with what it is for,
// then how many blocks were left out of the video and why.
std::string WrittenNotice(const ExportResult& result, const std::string& videoPath) {
  const ExportTextTable& t = ExportTexts();
  const ExportPaths paths = ExportPathsFor(videoPath);
  std::string text = std::string(t.videoSaveTo.shown()) + FolderOf(videoPath) + kPathSeparator;
  const auto line = [&text](const TextRow& row, std::initializer_list<std::string> with) {
    text += "\n" + FillText(row.shown(), with);
  };
  line(t.videoFile, {NameOf(paths.video), FrameCountText(result.exported)});
  line(t.subtitlesFile, {NameOf(paths.subtitles)});
  line(t.frameListFile, {NameOf(paths.frameList)});
  line(t.checksumsFile, {NameOf(paths.checksums)});
  line(t.manifestFile, {NameOf(paths.manifest)});
  if (result.annotated) line(t.annotatedFile, {NameOf(paths.annotated)});
  // 0, 1 and more skipped blocks each have a row of their own, and whichever is chosen is handed
  // both the count and the frame list's name.
  const TextRow& skipped =
      result.skipped == 0 ? t.noneSkipped : result.skipped == 1 ? t.oneSkipped : t.someSkipped;
  line(skipped, {std::to_string(result.skipped), NameOf(paths.frameList)});
  return text;
}

}  // namespace

// The frames come as 64 bits so that a number too large for any frame is refused and not cut down
// to a valid one: 4294967296 would become 0. Checks on the numbers and the text come before those
// that look at the disk.
ExportRefusal RefuseExport(std::uint32_t frameCount, std::uint64_t first, std::uint64_t last,
                           const std::string& videoPath) {
  using Kind = ExportRefusal::Kind;
  // An empty recording is always refused here. Equal ends pass both checks and export a single
  // frame.
  if (first >= frameCount || last >= frameCount) return {Kind::NoSuchFrame};
  if (first > last) return {Kind::FromAfterTo};
  if (PathToQt(videoPath).trimmed().isEmpty()) return {Kind::NoName};
  if (!ExportNameIsFile(videoPath)) return {Kind::NameIsFolder};
  // A folder mistyped, or on a drive that is gone, is said to be so before anything is
  // written, not found out as a write that failed.
  const std::string folder = FolderOf(videoPath);
  const NameKind folderKind = LookAtName(folder).kind;
  if (folderKind == NameKind::Missing || folderKind == NameKind::Regular) return {Kind::NoFolder, 0, folder};
  // The name tested is the one the video will really get, without its folder, and the rules are
  // those of the file system that folder is on. A result of 0 means that no character is refused.
  const char refused =
      RefusedNameCharacter(NameOf(ExportPathsFor(videoPath).video), LookAtTarget(FolderOf(videoPath)).fileSystem);
  if (refused != 0) return {Kind::NameRefused, refused};
  if (ExportNamesTaken(videoPath)) return {Kind::NameTaken};
  return {};
}

QString ExportRefusalText(const ExportRefusal& refusal, std::uint32_t frameCount) {
  const ExportTextTable& t = ExportTexts();
  switch (refusal.kind) {
    case ExportRefusal::Kind::None: return {};
    // Names the highest index that can be typed, one less than the count: 999 for 1000 frames.
    case ExportRefusal::Kind::NoSuchFrame: return Text(t.noSuchFrame).arg(frameCount == 0 ? 0 : frameCount - 1);
    case ExportRefusal::Kind::FromAfterTo: return Text(t.fromAfterTo);
    case ExportRefusal::Kind::NoName: return Text(t.noName);
    case ExportRefusal::Kind::NameIsFolder: return Text(t.nameIsFolder);
    case ExportRefusal::Kind::NoFolder: return Text(t.noFolder).arg(PathToQt(refusal.folder));
    // The length of 1 is needed because a lone character has no terminating zero after it.
    case ExportRefusal::Kind::NameRefused: return Text(t.nameRefused).arg(QString::fromLatin1(&refusal.character, 1));
    case ExportRefusal::Kind::NameTaken: return Text(t.nameTaken);
  }
  return {};
}

std::string ExportOutcomeText(const ExportResult& result, const std::string& videoPath) {
  const ExportTextTable& t = ExportTexts();
  switch (result.outcome) {
    case ExportOutcome::Written: return WrittenNotice(result, videoPath);
    case ExportOutcome::NothingToExport: return t.nothingToExport.shown();
    case ExportOutcome::Cancelled: return {};
    case ExportOutcome::NameTaken: return t.cannotSaveVideo.shown();
    // Without a known reason only the general line is shown, with no empty line under it.
    case ExportOutcome::Failed: {
      const std::string reason = ExportFailureText(result);
      return std::string(t.cannotSaveVideo.shown()) + (reason.empty() ? "" : "\n" + reason);
    }
  }
  return t.cannotSaveVideo.shown();
}
