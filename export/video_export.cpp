#include "export/video_export.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "export/annotated_copy.h"
#include "export/export_pipeline.h"
#include "export/export_texts.h"
#include "recording/file_rules.h"
#include "recording/file_system.h"
#include "recording/header_scan.h"
#include "recording/recording_format.h"
#include "export/sha256.h"
#include "export/staged_files.h"
#include "export/stale_exports.h"

namespace {

// Pictures tried for the video's width and height before it is taken as 640x480.
constexpr std::size_t kSizeProbes = 16;
// The most a FAT file holds.
constexpr std::uint64_t kFatFileBytes = 0xFFFFFFFFull;
// Room for the four texts beside the video: a frame list line and a subtitle cue a
// block, and the manifest and checksums.
constexpr std::uint64_t kTextBytesPerBlock = 384;
constexpr std::uint64_t kTextBytes = 16 * 1024;

enum File : std::size_t { kVideo, kSubtitles, kFrameList, kChecksums, kManifest, kAnnotated };

// The export's final names in File's order: the five, and the copy's when asked for.
std::vector<std::string> FinalNames(const ExportPaths& paths, bool annotated) {
  std::vector<std::string> names{paths.video, paths.subtitles, paths.frameList, paths.checksums, paths.manifest};
  if (annotated) names.push_back(paths.annotated);
  return names;
}

// A regular file and, when the request names one, the very file the player has open.
bool IsRequestedFile(const FileHandle& file, const ExportRequest& request) {
  const NameInfo info = DescribeDescriptor(file.fd());
  if (info.kind != NameKind::Regular) return false;
  return !request.identity.known || SameFile(info.identity, request.identity);
}

// The SHA-256 of the small file at `path`, read with the rules for files the player
// only reads; false when there is none or it cannot be read.
bool HashSmallFile(const std::string& path, Sha256Digest& digest) {
  const FileHandle file = OpenHeldForReading(path);
  if (!file.isOpen() || DescribeDescriptor(file.fd()).kind != NameKind::Regular) return false;
  Sha256 hash;
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (std::uint64_t at = 0;;) {
    const long n = file.readUpTo(at, buffer.data(), buffer.size());
    if (n < 0) return false;
    if (n == 0) break;
    hash.update(buffer.data(), static_cast<std::size_t>(n));
    at += static_cast<std::uint64_t>(n);
  }
  digest = hash.finish();
  return true;
}

bool SameStamp(const BlockStamp& a, const BlockStamp& b) {
  return a.hasPicture == b.hasPicture && a.magic == b.magic && a.frameNumber == b.frameNumber &&
         a.jpegLength == b.jpegLength && a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

// What became of a write that failed, from its errno.
ExportFailure WriteFailure(int error) {
  switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return ExportFailure::TargetFull;
    case EFBIG: return ExportFailure::TooLargeForTarget;
    default: return ExportFailure::WriteFailed;
  }
}

struct Exporter {
  const ExportRequest& request;
  ExportControl& control;
  FileHandle source;
  FileVersion version;  // the recording's, when the export began
  std::unique_ptr<ChangeWatch> watch;
  std::vector<BlockRecord> blocks;
  std::vector<std::uint32_t> exportedSizes;
  std::unique_ptr<AnnotatedCopy> copy;  // when the annotated copy is asked for
  ExportResult failed;  // why, once something failed
  // When set, given each exported picture in the video's order on a thread of its own
  // (see PipelineWork::eachPicture).
  std::function<bool(const std::uint8_t*, std::size_t, const BlockStamp&)> eachPicture;

  ExportResult fail(ExportOutcome outcome, ExportFailure failure = ExportFailure::None) {
    ExportResult result = failed;
    if (failure != ExportFailure::None) result.failure = failure;
    result.outcome = control.cancel ? ExportOutcome::Cancelled : outcome;
    if (result.outcome != ExportOutcome::Failed) result.failure = ExportFailure::None;
    return result;
  }

  // False, noting why, when the recording is no longer as it was when the export began.
  bool sourceUnchanged() {
    if (!watch->changed() && SameVersion(VersionOf(source.fd()), version)) return true;
    failed.failure = ExportFailure::SourceChanged;
    return false;
  }
  // Notes why a read of the recording failed: it changed, or it cannot be read.
  bool sourceFailed() {
    if (sourceUnchanged()) failed.failure = ExportFailure::SourceUnreadable;
    return false;
  }
  // Notes why a write failed, from the errno it left.
  bool targetFailed() {
    failed.failure = WriteFailure(errno);
    return false;
  }

  // The stamps of the stretch's blocks; false when a read fails or comes short. A
  // picture said to run past the end of the recording is skipped with the damaged headers.
  bool readStamps(std::uint64_t sourceSize) {
    std::vector<BlockStamp> stamps;
    const std::uint32_t count = request.last - request.first + 1;
    if (ReadBlockStamps(source, request.first, count, stamps, control.cancel) != count) return sourceFailed();
    blocks.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      BlockRecord& block = blocks[i];
      block.index = request.first + i;
      block.stamp = stamps[i];
      const bool whole = FrameBlockOffset(block.index) + kFrameHeaderSize + stamps[i].jpegLength <= sourceSize;
      block.stamp.hasPicture = stamps[i].hasPicture && whole;
      block.outcome = block.stamp.hasPicture ? BlockOutcome::Exported : BlockOutcome::SkippedDamagedHeader;
      if (block.stamp.hasPicture) exportedSizes.push_back(block.stamp.jpegLength);
    }
    return true;
  }

  // Whether the files fit the target: its free space, FAT's file size and the
  // characters FAT and exFAT refuse in a name. False, noting why, when they do not.
  bool fitsTarget(const AviLayout& layout, const ExportPaths& paths) {
    const TargetVolume target = request.lookAtTarget ? request.lookAtTarget(FolderOf(paths.video))
                                                     : LookAtTarget(FolderOf(paths.video));
    for (const std::string& path : FinalNames(paths, request.band != nullptr)) {
      failed.refusedCharacter = RefusedNameCharacter(NameOf(path), target.fileSystem);
      if (failed.refusedCharacter != 0) {
        failed.failure = ExportFailure::NameRefused;
        return false;
      }
    }
    if (target.fileSystem == TargetFileSystem::Fat && layout.fileSize() > kFatFileBytes) {
      failed.failure = ExportFailure::TooLargeForFat;
      failed.neededBytes = layout.fileSize();
      return false;
    }
    std::uint64_t needed = layout.fileSize() + kTextBytes + kTextBytesPerBlock * blocks.size();
    if (request.band) {
      const std::uint64_t pictureBytes = std::accumulate(exportedSizes.begin(), exportedSizes.end(), std::uint64_t{0});
      needed += AnnotatedCopyBytes(pictureBytes, exportedSizes.size());
    }
    if (target.spaceKnown && needed > target.freeBytes) {
      failed.failure = ExportFailure::NotEnoughSpace;
      failed.neededBytes = needed;
      failed.freeBytes = target.freeBytes;
      return false;
    }
    return true;
  }

  // The width and height of the first pictures that decode, 640x480 when none does.
  AviStreamInfo pictureSize() const {
    AviStreamInfo info;
    if (!request.probe) return info;
    std::vector<std::uint8_t> picture;
    std::size_t tried = 0;
    for (const BlockRecord& block : blocks) {
      if (block.outcome != BlockOutcome::Exported) continue;
      if (++tried > kSizeProbes) break;
      picture.resize(block.stamp.jpegLength);
      if (!source.readAt(FrameBlockOffset(block.index) + kFrameHeaderSize, picture.data(), picture.size())) break;
      std::uint32_t width = 0, height = 0;
      const PictureSoundness soundness = request.probe(picture.data(), picture.size(), width, height);
      if (soundness != PictureSoundness::DoesNotDecode && width > 0 && height > 0) {
        info.width = width;
        info.height = height;
        break;
      }
    }
    return info;
  }

  // The frame rate from the recorded times of the first and last exported frames.
  AviStreamInfo rate() const {
    std::int64_t firstTime = -1, lastTime = -1;
    for (const BlockRecord& block : blocks) {
      if (block.outcome == BlockOutcome::SkippedDamagedHeader) continue;
      if (firstTime < 0 && lastTime < 0) firstTime = StampSeconds(block.stamp);
      lastTime = StampSeconds(block.stamp);
    }
    const bool timed = firstTime >= 0 && lastTime >= 0;
    return RateForStretch(static_cast<std::uint32_t>(exportedSizes.size()), timed ? lastTime - firstTime : 0);
  }

  // True when the header of the stretch's block `k` as read again is the one read
  // before; false, noting why, when it is not (the file changed) or the export is
  // cancelled. A picture found to run past the end of the recording stays skipped.
  bool blockReadAgain(std::size_t k, const std::uint8_t* header) {
    if (control.cancel) return false;
    const BlockRecord& block = blocks[k];
    BlockStamp stamp = StampFromHeader(header);
    stamp.hasPicture = stamp.hasPicture && block.stamp.hasPicture;
    if (!SameStamp(stamp, block.stamp)) {
      failed.failure = ExportFailure::SourceChanged;
      return false;
    }
    control.blocksDone.fetch_add(1);
    if (request.afterBlock) request.afterBlock(static_cast<std::uint32_t>(k + 1));
    return true;
  }

  // Writes the video, checking and hashing every picture, the video and the whole
  // recording on the way; false, noting why, on a failed read or write or a cancel.
  bool writeVideo(const AviLayout& layout, const FileHandle& out, std::uint64_t sourceSize, Sha256Digest& videoDigest,
                  Sha256Digest& sourceDigest) {
    PipelineWork work;
    work.source = &source;
    work.sourceSize = sourceSize;
    work.blocks = &blocks;
    work.layout = &layout;
    work.video = &out;
    work.probe = request.probe;
    work.cancel = &control.cancel;
    work.afterRead = [this](std::size_t k, const std::uint8_t* header) { return blockReadAgain(k, header); };
    work.eachPicture = eachPicture;
    const PipelineOutcome outcome = RunExportPipeline(work);
    switch (outcome.stop) {
      case PipelineOutcome::Stop::None: break;
      case PipelineOutcome::Stop::SourceRead: return sourceFailed();
      case PipelineOutcome::Stop::VideoWrite: errno = outcome.writeError; return targetFailed();
      case PipelineOutcome::Stop::Cancelled:
      case PipelineOutcome::Stop::ByReader:
      case PipelineOutcome::Stop::ByConsumer: return false;
    }
    videoDigest = outcome.videoDigest;
    sourceDigest = outcome.sourceDigest;
    return true;
  }

  ExportResult run() {
    const ExportPaths paths = ExportPathsFor(request.videoPath);
    if (!ExportNameIsFile(request.videoPath)) return fail(ExportOutcome::Failed, ExportFailure::NameIsFolder);
    StagedFiles staged(FinalNames(paths, request.band != nullptr));
    // The copy's workers write into one of the staged files: they stop before it goes.
    const struct CopyStop {
      std::unique_ptr<AnnotatedCopy>& copy;
      ~CopyStop() { copy.reset(); }
    } copyStop{copy};
    if (staged.anyFinalTaken()) return fail(ExportOutcome::NameTaken);

    source = OpenHeldForReading(request.recordingPath);
    if (!source.isOpen()) return fail(ExportOutcome::Failed, ExportFailure::SourceUnreadable);
    // Another file at the recording's name is not the recording the player shows.
    if (!IsRequestedFile(source, request)) return fail(ExportOutcome::Failed, ExportFailure::SourceChanged);
    watch = std::make_unique<ChangeWatch>(source.fd());
    version = VersionOf(source.fd());
    const std::int64_t sourceSize = source.size();
    if (sourceSize < 0 || request.first > request.last ||
        request.last >= FrameCount(static_cast<std::uint64_t>(sourceSize))) {
      return fail(ExportOutcome::Failed, ExportFailure::SourceUnreadable);
    }
    control.blocksTotal = request.last - request.first + 1;

    if (!readStamps(static_cast<std::uint64_t>(sourceSize))) return fail(ExportOutcome::Failed);
    if (exportedSizes.empty()) return fail(ExportOutcome::NothingToExport);
    AviStreamInfo stream = rate();
    const AviStreamInfo size = pictureSize();
    stream.width = size.width;
    stream.height = size.height;
    const AviLayout layout(exportedSizes, stream, request.partBytes);
    if (!fitsTarget(layout, paths)) return fail(ExportOutcome::Failed);

    if (!staged.create()) {
      failed.failure = errno == EINVAL ? ExportFailure::NameRefused : WriteFailure(errno);
      return fail(ExportOutcome::Failed);
    }
    if (!staged.unnamed() && !request.staleFoldersList.empty()) {
      RememberExportFolder(request.staleFoldersList, FolderOf(paths.video));
    }
    if (request.band) {
      AnnotatedCopyOptions options;
      options.partBytes = request.partBytes;
      copy = std::make_unique<AnnotatedCopy>(staged.file(kAnnotated), stream, exportedSizes.size(), *request.band,
                                             control.cancel, options);
      eachPicture = [this](const std::uint8_t* picture, std::size_t size, const BlockStamp& stamp) {
        return copy->add(picture, size, stamp);
      };
    }
    Sha256Digest videoDigest{}, annotatedDigest{};
    ManifestFacts facts;
    const bool videoWritten =
        writeVideo(layout, staged.file(kVideo), static_cast<std::uint64_t>(sourceSize), videoDigest, facts.sourceDigest);
    // A copy that failed stops the video too; its write's errno tells why.
    if (copy && (videoWritten || failed.failure == ExportFailure::None) && !copy->finish(annotatedDigest)) {
      if (errno != ECANCELED) targetFailed();
      return fail(ExportOutcome::Failed);
    }
    copy.reset();
    if (!videoWritten) return fail(ExportOutcome::Failed);

    // The manifest's digest, the frame list and the video describe one content only if
    // nothing wrote to the recording while they were read.
    if (!sourceUnchanged()) return fail(ExportOutcome::Failed);
    facts.hasIndexFile =
        HashSmallFile(IndexPathFor(request.recordingPath), facts.indexDigest);

    const std::string subtitles = SubtitleText(blocks, stream);
    const std::string frameList = FrameListText(blocks);
    std::string checksums = ChecksumLine(videoDigest, NameOf(paths.video)) +
                            ChecksumLine(Sha256Of(subtitles.data(), subtitles.size()), NameOf(paths.subtitles)) +
                            ChecksumLine(Sha256Of(frameList.data(), frameList.size()), NameOf(paths.frameList));
    if (request.band) {
      checksums = AnnotatedChecksumsHeading(NameOf(paths.video), NameOf(paths.annotated)) + checksums +
                  ChecksumLine(annotatedDigest, NameOf(paths.annotated));
      facts.annotatedName = NameOf(paths.annotated);
    }
    facts.videoName = NameOf(paths.video);
    facts.checksumsName = NameOf(paths.checksums);
    facts.sourceName = NameOf(request.recordingPath);
    facts.sourceSize = static_cast<std::uint64_t>(sourceSize);
    facts.first = blocks.front();
    facts.last = blocks.back();
    facts.exported = static_cast<std::uint32_t>(exportedSizes.size());
    facts.skipped = static_cast<std::uint32_t>(blocks.size() - exportedSizes.size());
    facts.stream = stream;
    facts.program = request.program;
    facts.exportedAt = request.exportedAt;
    const std::string manifest = ManifestText(facts);

    const std::pair<File, const std::string*> texts[] = {
        {kSubtitles, &subtitles}, {kFrameList, &frameList}, {kChecksums, &checksums}, {kManifest, &manifest}};
    for (const auto& [file, text] : texts) {
      if (!staged.file(file).writeAt(0, text->data(), text->size()) && !targetFailed()) {
        return fail(ExportOutcome::Failed);
      }
    }
    // Once every file is flushed, the last look at the recording and the last chance
    // for a cancel: after that the names follow at once.
    bool changed = false;
    const StagedFiles::Commit commit = staged.commit([this, &changed] {
      if (!sourceUnchanged()) {
        changed = true;
        return false;
      }
      control.placing = true;
      return !control.cancel.load();
    });
    if (commit == StagedFiles::Commit::Withheld) {
      return changed ? fail(ExportOutcome::Failed) : fail(ExportOutcome::Cancelled);
    }
    if (commit == StagedFiles::Commit::Failed) {
      failed.failure = ExportFailure::WriteFailed;
      return fail(ExportOutcome::Failed);
    }

    ExportResult result;
    result.outcome = ExportOutcome::Written;
    result.exported = facts.exported;
    result.skipped = facts.skipped;
    result.stream = stream;
    result.annotated = request.band != nullptr;
    return result;
  }
};

}  // namespace

ExportPaths ExportPathsFor(const std::string& videoPath) {
  std::string name = videoPath;
  if (name.size() >= 4) {
    std::string end = name.substr(name.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (end == ".avi") name.resize(name.size() - 4);
  }
  return {name + ".avi", name + ".srt", name + ".frames.csv", name + ".sha256", name + ".txt", name + ".annotated.avi"};
}

bool ExportNamesTaken(const std::string& videoPath) {
  return StagedFiles(FinalNames(ExportPathsFor(videoPath), true)).anyFinalTaken();
}

bool ExportNameIsFile(const std::string& videoPath) {
  const std::string name = NameOf(ExportPathsFor(videoPath).video);
  return name.size() > 4;
}

char RefusedNameCharacter(const std::string& name, TargetFileSystem kind) {
  if (!kNamesRefuseFatCharacters && kind != TargetFileSystem::Fat && kind != TargetFileSystem::ExFat) return 0;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || std::strchr("\"*:<>?\\|", c) != nullptr) return c;
  }
  return 0;
}

std::string GigabytesText(std::uint64_t bytes, bool roundUp) {
  const std::uint64_t tenths = roundUp ? (bytes + 99999999) / 100000000 : bytes / 100000000;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

AviStreamInfo RateForStretch(std::uint32_t frames, std::int64_t seconds) {
  AviStreamInfo info;
  if (frames < 2) return info;
  const std::int64_t intervals = frames - 1;
  const std::int64_t span = std::max<std::int64_t>(seconds, 1);
  if (seconds < 0 || intervals <= span) return info;
  std::int64_t rate = intervals, scale = span;
  const double exact = static_cast<double>(intervals) / static_cast<double>(span);
  const double twelfths = std::round(exact * 12);
  if (exact < 5 && std::fabs(exact - twelfths / 12) <= 0.004 * exact) {
    rate = static_cast<std::int64_t>(twelfths);
    scale = 12;
  }
  const std::int64_t divisor = std::gcd(rate, scale);
  info.rate = static_cast<std::uint32_t>(rate / divisor);
  info.scale = static_cast<std::uint32_t>(scale / divisor);
  return info;
}

bool CancelExport(ExportControl& control) {
  control.cancel = true;
  return !control.placing.load();
}

ExportResult ExportVideo(const ExportRequest& request, ExportControl& control) {
  Exporter exporter{request, control, FileHandle(), {}, nullptr, {}, {}, nullptr, {}, {}};
  return exporter.run();
}
