/*
 * Turns finished actions of the player into lines of the action log. The methods called on an
 * action read the player state as it stands at that moment, gather or hash what the line needs,
 * and pass the built line to the log. Captures and exports are also kept in memory, in order.
 * Stopping a record is the one action whose line can come later: a background job hashes the file,
 * and its completion callback writes the line using the source remembered when recording started.
 * Starting another record first settles a job that is still running.
 */
#include "player/action_recorder.h"

#include <map>

#include "export/video_export.h"
#include "handover/file_digest.h"
#include "recording/file_rules.h"
#include "recording/header_scan.h"
#include "texts/text_table.h"

namespace {

// The digests NAME.sha256 gives, by the file name each line names.
std::map<std::string, std::string> ChecksumLines(const std::string& path) {
  // Reads at most the first 4096 bytes, and only lines ended by a newline count. A line is cut by
  // position: characters 0 to 63 are the digest, 64 and 65 the two spaces, and the name starts at
  // 66, so a line needs at least 67 characters. An unreadable or empty file gives an empty map.
  std::map<std::string, std::string> digests;
  const FileHandle file = OpenOwnFileForReading(path);
  std::string text(4096, '\0');
  const long n = file.isOpen() ? file.readUpTo(0, text.data(), text.size()) : -1;
  if (n <= 0) return digests;
  text.resize(static_cast<std::size_t>(n));
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    // "DIGEST  NAME"; an escaped name (a leading backslash) is not one the export makes.
    if (line.size() > 66 && line[64] == ' ' && line[65] == ' ') digests[line.substr(66)] = line.substr(0, 64);
  }
  return digests;
}

}  // namespace

// Converting to a fixed offset first makes Qt's ISO format print that offset; a plain local time
// would be printed without one. Two hours ahead of UTC, an afternoon time ends as 14:00:00+02:00.
std::string LocalTimeText(const QDateTime& at) {
  return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODate).toStdString();
}

// The clock is looked up through m_now for each stamp, so one set later by setClock applies to the
// lines that follow. The state and the prompts are held by reference and must outlive the
// recorder.
ActionRecorder::ActionRecorder(const PlayerState& state, Prompts& prompts, QObject* parent)
    : QObject(parent),
      m_state(state),
      m_now([] { return QDateTime::currentDateTime(); }),
      m_log(
          state.paths.CaptureDir + "actions.log", [this] { return LocalTimeText(m_now()); },
          [&prompts] { prompts.showError(HandOverTexts().cannotWriteActionLog.shown()); }),
      m_recordHash([this](FileDigest& digest) {
        // Runs when the hashing job finishes, so it uses m_recordSource as it is then. A digest
        // that failed still gets its line, with an empty hash.
        m_log.write(kRecordStopAction,
                    RecordStopLine(m_recordSource, m_state.paths.RecordPath, digest.size / kFrameBlockSize,
                                   digest.ok ? HexOf(digest.digest) : std::string()));
      }) {}

void ActionRecorder::opened() {
  if (m_state.fileState != FileState::Loaded) return;
  m_log.write(kOpenAction, OpenedLine(m_state.recordingPath, m_state.recording.size(), m_state.recordingIdentity,
                                      m_state.FrameCount()));
}

void ActionRecorder::captured(const std::string& file) {
  CaptureFacts facts;
  facts.source = m_state.recordingPath;
  facts.frame = m_state.LastShownFrame;
  std::uint8_t header[kFrameHeaderFieldBytes];
  // The range check comes before the cast: a frame of -1 would otherwise become a huge unsigned
  // position. If the frame is out of range, the read fails or the header is invalid, the capture
  // is still logged, with placeholders for date and time.
  const bool read = facts.frame >= 0 && facts.frame < m_state.FrameCount() &&
                    m_state.recording.readAt(FrameBlockOffset(static_cast<std::uint32_t>(facts.frame)), header,
                                             sizeof header);
  const FrameHeader parsed = read ? ParseFrameHeader(header) : FrameHeader();
  if (read && IsValidHeader(parsed)) {
    facts.frameNumber = std::to_string(parsed.frameNumber);
    facts.date = DateText(parsed);
    facts.time = TimeText(parsed);
  } else {
    facts.date = kDatePlaceholder;
    facts.time = kTimePlaceholder;
  }
  facts.file = file;
  facts.sha256 = Sha256HexOfOwnFile(file);
  m_log.write(kCaptureAction, CaptureLine(facts));
  m_captures.push_back(std::move(facts));
}

void ActionRecorder::recordStarted() {
  // A record.tag still being hashed is emptied now: its stop's line goes without the hash.
  if (m_recordHash.running()) {
    // Cancelling and writing the stop line must come before m_recordSource is replaced, or the
    // earlier stop would name the new recording. It also keeps that stop ahead of the next start
    // in the log.
    m_recordHash.cancel();
    m_log.write(kRecordStopAction, RecordStopLine(m_recordSource, m_state.paths.RecordPath, 0, std::string()));
  }
  m_recordSource = m_state.recordingPath;
  m_log.write(kRecordStartAction, RecordStartLine(m_recordSource, m_state.paths.RecordPath, m_state.LastShownFrame));
}

void ActionRecorder::recordStopped() {
  auto handle = std::make_shared<FileHandle>(OpenOwnFileForReading(m_state.paths.RecordPath));
  if (!handle->isOpen()) {
    m_log.write(kRecordStopAction, RecordStopLine(m_recordSource, m_state.paths.RecordPath, 0, std::string()));
    return;
  }
  // record.tag may hold gigabytes: hashed off the window's thread, the line written when done.
  m_recordHash.start([handle](JobChannel<FileDigest>& channel) {
    channel.post(DigestOfFile(*handle, channel.stopFlag()));
  });
}

void ActionRecorder::exported(std::uint32_t first, std::uint32_t last, const std::string& videoPath,
                              const ExportResult& result) {
  if (result.outcome != ExportOutcome::Written) return;
  const ExportPaths paths = ExportPathsFor(videoPath);
  const auto listed = ChecksumLines(paths.checksums);
  // A file the checksum list doesn't name gets an empty hash; the export is logged all the same.
  const auto fromList = [&listed](const std::string& path) {
    const auto found = listed.find(NameOf(path));
    return found == listed.end() ? std::string() : found->second;
  };
  ExportFacts facts;
  facts.source = m_state.recordingPath;
  facts.first = first;
  facts.last = last;
  facts.exported = result.exported;
  facts.skipped = result.skipped;
  facts.files = {
      {kVideoRole, paths.video, fromList(paths.video)},
      {"subtitles", paths.subtitles, fromList(paths.subtitles)},
      {"frame_list", paths.frameList, fromList(paths.frameList)},
      {"checksums", paths.checksums, Sha256HexOfOwnFile(paths.checksums)},
      {"manifest", paths.manifest, Sha256HexOfOwnFile(paths.manifest)},
  };
  if (result.annotated) facts.files.push_back({kAnnotatedCopyRole, paths.annotated, fromList(paths.annotated)});
  m_log.write(kExportAction, ExportLine(facts));
  m_exports.push_back(std::move(facts));
}

void ActionRecorder::timeSynced(const std::string& file, const QDateTime& at) {
  m_log.write(kTimeSyncAction, TimeSyncLine(file, at.toString(QStringLiteral("yyyy-MM-ddTHH:mm")).toStdString()));
}

void ActionRecorder::reported(const std::string& source, const std::string& file) {
  m_log.write(kReportAction, ReportLine(source, file, Sha256HexOfOwnFile(file)));
}

void ActionRecorder::bookmarked(const std::string& change, const Bookmark& bookmark) {
  m_log.write(kBookmarkAction, BookmarkLine(m_state.recordingPath, change, bookmark.position, bookmark.frameNumber,
                                            bookmark.recordedTime, bookmark.note));
}
