#include "salvage/recovery.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "recording/recording_format.h"
#include "salvage/card_layout.h"
#include "salvage/frame_finder.h"
#include "salvage/recording_split.h"
#include "salvage/recovery_output.h"
#include "salvage/recovery_report.h"
#include "salvage/recovery_texts.h"
#include "salvage/source_device.h"
#include "salvage/source_stream.h"

namespace {

std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

RecoveryResult Ended(RecoveryOutcome outcome, std::string message) {
  RecoveryResult result;
  result.outcome = outcome;
  result.message = std::move(message);
  return result;
}

std::string OpeningMessage(SourceOpening opening, const std::string& path, int error, const std::string& why) {
  const RecoveryTextTable& t = RecoveryTexts();
  switch (opening) {
    case SourceOpening::Missing: return t.sourceMissing.shown() + path;
    case SourceOpening::NotPermitted: return t.sourceNotPermitted.shown() + path + (why.empty() ? "" : "\n" + why);
    case SourceOpening::Cancelled: return t.cancelled.shown();
    case SourceOpening::NotSource: return t.sourceNotSource.shown() + path;
    case SourceOpening::Failed:
    case SourceOpening::Opened: break;
  }
  return t.sourceFailed.shown() + path + " (" + std::system_category().message(error) + ")";
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(std::filesystem::u8path(path), error);
}

}  // namespace

RecoveryResult RecoverRecordings(const RecoveryRequest& request, const std::atomic<bool>& stop,
                                 const std::function<void(const RecoveryProgress&)>& progress) {
  const RecoveryTextTable& texts = RecoveryTexts();
  ReportFacts facts;
  facts.programName = request.programName;
  facts.sourcePath = request.source;
  facts.started = NowSeconds();

  SourceOpening opening = SourceOpening::Failed;
  int error = 0;
  std::string why;
  const FileHandle source = OpenSourceReadOnly(request.source, stop, opening, facts.source, error, why);
  if (opening == SourceOpening::Cancelled) return Ended(RecoveryOutcome::Cancelled, texts.cancelled.shown());
  if (!source.isOpen()) {
    return Ended(RecoveryOutcome::SourceUnreadable, OpeningMessage(opening, request.source, error, why));
  }
  if (!IsFolder(request.outputFolder)) {
    return Ended(RecoveryOutcome::OutputRefused, texts.outputNotFolder.shown() + request.outputFolder);
  }
  if (FolderIsOnSource(request.outputFolder, facts.source)) {
    return Ended(RecoveryOutcome::OutputRefused, texts.outputOnSource.shown());
  }

  RecoveryOutput output(request.outputFolder);
  if (!output.openStore()) return Ended(RecoveryOutcome::WriteFailed, texts.cannotSave.shown());
  facts.layout = FindCardLayout(source, facts.source.size);

  SourceStream stream(source, facts.source.size, stop);
  std::vector<FoundBlock> found;
  const BlockKeeper keep = [&](const std::uint8_t* block, FoundBlock& block_found) {
    const std::int64_t place = output.storeBlock(block);
    block_found.spoolIndex = static_cast<std::uint32_t>(place);
    return place >= 0;
  };
  const auto reading = [&](const FindProgress& p) {
    if (progress) progress({RecoveryPhase::Reading, p.bytesDone, p.bytesTotal, p.framesFound});
  };
  const FindOutcome finding = FindFrames(stream, source, facts.source.size, facts.layout, keep, stop, reading, found,
                                         request.checkThreads);
  if (finding == FindOutcome::Stopped) return Ended(RecoveryOutcome::Cancelled, texts.cancelled.shown());
  if (finding == FindOutcome::KeepFailed) return Ended(RecoveryOutcome::WriteFailed, texts.cannotSave.shown());

  RecoveryResult result;
  facts.bytesRead = stream.bytesRead();
  facts.sourceDigest = HexOf(stream.finish());
  facts.unreadable = stream.unreadable();
  result.unreadable = facts.unreadable;
  result.sourceDigest = facts.sourceDigest;

  const RecordingArrangement arrangement = ArrangeRecordings(found);
  RecoveryCounts& counts = facts.counts;
  for (const FoundBlock& block : found) {
    (block.how == FoundHow::Whole ? counts.whole : block.how == FoundHow::Joined ? counts.joined : counts.partial)++;
  }
  counts.duplicatesDropped = arrangement.duplicatesDropped;
  counts.recordings = arrangement.recordings.size();
  for (const auto& recording : arrangement.recordings) counts.blocksWritten += recording.size();

  output.chooseNames(arrangement.recordings.size());
  std::uint64_t written = 0;
  const auto blockWritten = [&] {
    if (progress && (++written % 64 == 0 || written == counts.blocksWritten)) {
      progress({RecoveryPhase::Writing, written, counts.blocksWritten, found.size()});
    }
  };
  for (std::size_t r = 0; r < arrangement.recordings.size(); ++r) {
    const auto& blocks = arrangement.recordings[r];
    if (!output.writeRecording(r, found, blocks, BlockListText(found, blocks), stop, blockWritten)) {
      if (stop.load()) return Ended(RecoveryOutcome::Cancelled, texts.cancelled.shown());
      return Ended(RecoveryOutcome::WriteFailed, texts.cannotSave.shown());
    }
    facts.recordingNames.push_back(output.recordingName(r));
  }
  facts.finished = NowSeconds();
  if (stop.load()) return Ended(RecoveryOutcome::Cancelled, texts.cancelled.shown());
  if (!output.writeReport(ReportText(facts, found, arrangement)) || !output.commit()) {
    return Ended(RecoveryOutcome::WriteFailed, texts.cannotSave.shown());
  }
  result.counts = counts;
  result.reportPath = output.reportPath();
  for (std::size_t r = 0; r < arrangement.recordings.size(); ++r) result.recordingPaths.push_back(output.recordingPath(r));
  result.outcome = arrangement.recordings.empty() ? RecoveryOutcome::NoneFound : RecoveryOutcome::Written;
  if (result.outcome == RecoveryOutcome::NoneFound) result.message = texts.noneFound.shown();
  return result;
}
