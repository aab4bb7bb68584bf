/*
 * Runs one recovery from opening the source to the finished result. The source is opened and the
 * output folder checked before anything is created there; then FindFrames passes each block to a
 * callback that puts its bytes in the output's store and its description in the found list.
 * ArrangeRecordings turns that list into recordings, and the report and the final renames come
 * last. The facts for the report are gathered in one ReportFacts along the way. Returns before the
 * commit rely on the destructors of the local objects to remove what was made.
 */
#include "salvage/recovery.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "recording/recording_format.h"
#include "salvage/arranged_output.h"
#include "salvage/card_layout.h"
#include "salvage/found_list.h"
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
    // Both leave the switch for the general text below, which adds the system's wording for the
    // error number.
    case SourceOpening::Failed:
    case SourceOpening::Opened: break;
  }
  return t.sourceFailed.shown() + path + " (" + std::system_category().message(error) + ")";
}

// The error_code overload makes a missing path or a failed look come back as false instead of an
// exception.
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
  // Tested ahead of the handle, so that a stop during the wait is reported as a cancellation and
  // not as an unreadable source.
  if (opening == SourceOpening::Cancelled) return Ended(RecoveryOutcome::Cancelled, texts.cancelled.shown());
  if (!source.isOpen()) {
    return Ended(RecoveryOutcome::SourceUnreadable, OpeningMessage(opening, request.source, error, why));
  }
  if (!IsFolder(request.outputFolder)) {
    return Ended(RecoveryOutcome::OutputRefused, texts.outputNotFolder.shown() + request.outputFolder);
  }
  // Has to come before openStore, which already writes into the folder: on the source, that write
  // could land on the very data to be recovered.
  if (FolderIsOnSource(request.outputFolder, facts.source)) {
    return Ended(RecoveryOutcome::OutputRefused, texts.outputOnSource.shown());
  }

  RecoveryOutput output(request.outputFolder);
  FoundList found;
  if (!output.openStore() || !found.create(output.scratchNear())) {
    return Ended(RecoveryOutcome::WriteFailed, texts.cannotSave.shown());
  }
  facts.layout = FindCardLayout(source, facts.source.size);

  SourceStream stream(source, facts.source.size, stop);
  RecoveryCounts& counts = facts.counts;
  // The store is written first because the place it returns goes into the block's spoolIndex,
  // which the list entry needs so that addBlock can find the bytes again. A false from here ends
  // the search as KeepFailed.
  const BlockKeeper keep = [&](const std::uint8_t* block, FoundBlock& block_found) {
    const std::int64_t place = output.storeBlock(block);
    if (place < 0) return false;
    block_found.spoolIndex = static_cast<std::uint32_t>(place);
    std::uint64_t listed = 0;
    if (!found.append(block_found, listed)) return false;
    // Counted only once both the store and the list have taken the block.
    const FoundHow how = block_found.how;
    (how == FoundHow::Whole ? counts.whole : how == FoundHow::Joined ? counts.joined : counts.partial)++;
    return true;
  };
  const auto reading = [&](const FindProgress& p) {
    if (progress) progress({RecoveryPhase::Reading, p.bytesDone, p.bytesTotal, p.framesFound});
  };
  const FindOutcome finding =
      FindFrames(stream, source, facts.source.size, facts.layout, keep, stop, reading, request.checkThreads);
  if (finding == FindOutcome::Stopped) return Ended(RecoveryOutcome::Cancelled, texts.cancelled.shown());
  if (finding == FindOutcome::KeepFailed) return Ended(RecoveryOutcome::WriteFailed, texts.cannotSave.shown());

  // Filled early but returned only at the end: a later Ended builds a new result, so a cancelled
  // or failed run carries no digest or unreadable ranges.
  RecoveryResult result;
  facts.bytesRead = stream.bytesRead();
  facts.sourceDigest = HexOf(stream.finish());
  facts.unreadable = stream.unreadable();
  result.unreadable = facts.unreadable;
  result.sourceDigest = facts.sourceDigest;

  ArrangedOutput arranged(output, stop, progress, found.count());
  const ArrangeOutcome arranging = ArrangeRecordings(found, output.scratchNear(), arranged, stop);
  // addBlock returns the same false for a stop as for a failed write, so the flag is looked at
  // again before a failure is reported. From here on stop is no longer consulted.
  if (arranging == ArrangeOutcome::Stopped || stop.load()) {
    return Ended(RecoveryOutcome::Cancelled, texts.cancelled.shown());
  }
  if (arranging == ArrangeOutcome::Failed) return Ended(RecoveryOutcome::WriteFailed, texts.cannotSave.shown());
  // counts refers into facts, so these values must be set before ReportHead reads them, as must
  // the finishing time.
  counts.duplicatesDropped = arranged.duplicatesDropped();
  counts.recordings = output.recordings();
  counts.blocksWritten = arranged.blocks();
  facts.recordings = arranged.recordings();
  facts.finished = NowSeconds();
  if (!output.writeReport(ReportHead(facts), arranged.pairLines(), ReportTail()) || !output.commit()) {
    return Ended(RecoveryOutcome::WriteFailed, texts.cannotSave.shown());
  }
  result.counts = counts;
  result.reportPath = output.reportPath();
  for (std::size_t r = 0; r < output.recordings(); ++r) result.recordingPaths.push_back(output.recordingPath(r));
  // With no recording the report has still been committed, so reportPath is valid for NoneFound
  // too.
  result.outcome = output.recordings() == 0 ? RecoveryOutcome::NoneFound : RecoveryOutcome::Written;
  if (result.outcome == RecoveryOutcome::NoneFound) result.message = texts.noneFound.shown();
  return result;
}
