/*
 * Makes the examination report in two stages. start sends a worker to hash the recording, scan its
 * headers and read the index and pictures into one Gathered, posting percentages on the way; take
 * shows these and passes the finished Gathered to finish, which lays out the PDF and writes it.
 * Success, failure and cancel all leave through end, which lets just the first of them count. The
 * worker works on copies of the request's fields, so it can go on after the dialog is gone.
 */
#include "player/report_run.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>

#include "handover/action_log.h"
#include "handover/file_digest.h"
#include "handover/recording_facts.h"
#include "look/qt_path.h"
#include "look/qt_text.h"
#include "picture/jpeg_encoder.h"
#include "player/examination_report.h"
#include "recording/file_rules.h"
#include "recording/header_scan.h"
#include "texts/text_table.h"

// Filled by the worker alone and read by the dialog once it has been posted, so it needs no lock.
// ok stays false when the recording could not be opened, was another file, or its hashing failed
// or was stopped.
struct ReportRun::Gathered {
  bool ok = false;
  FileDigest digest;
  QString modified;
  bool indexRead = false;
  IndexTable words{};
  HeaderScan scan;
  // The picture of each capture, then of each export's first frame; empty when unread.
  std::vector<std::vector<std::uint8_t>> pictures;
};

namespace {

// The most read for one picture, 131072 bytes; it also bounds the buffer when a header gives a
// larger length.
constexpr std::uint32_t kThumbnailBytes = 65536 * 2;

// A file that cannot be read gives an empty vector rather than an error: the report is still made,
// with no thumbnail there.
std::vector<std::uint8_t> ReadPictureFile(const std::string& path) {
  const FileHandle file = OpenOwnFileForReading(path);
  std::vector<std::uint8_t> bytes(kThumbnailBytes);
  const long n = file.isOpen() ? file.readUpTo(0, bytes.data(), bytes.size()) : -1;
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

// The block number comes from the export and may lie beyond what the scan found, so it is checked
// before stamps is indexed. The JPEG starts right after the block's header, hence the added
// kFrameHeaderSize.
std::vector<std::uint8_t> ReadBlockPicture(const FileHandle& file, const HeaderScan& scan, std::uint32_t block) {
  if (block >= scan.stamps.size() || !scan.stamps[block].hasPicture) return {};
  std::vector<std::uint8_t> bytes(std::min<std::uint32_t>(scan.stamps[block].jpegLength, kThumbnailBytes));
  if (!file.readAt(FrameBlockOffset(block) + kFrameHeaderSize, bytes.data(), bytes.size())) return {};
  return bytes;
}

// Empty or undecodable bytes give a null image. The shape is kept within 320 by 240: a 640 by 360
// picture becomes 320 by 180.
QImage Thumbnail(const std::vector<std::uint8_t>& bytes) {
  QImage image;
  if (bytes.empty() || !image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "JPEG")) return {};
  // Qt's smooth scaling spreads a large picture over threads of its own pool; a thumbnail
  // at twice the size it is printed at needs none of that.
  return image.scaled(320, 240, Qt::KeepAspectRatio, Qt::FastTransformation);
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

ReportRun::ReportRun(ReportRequest request, QWidget* parent)
    : QDialog(parent), m_request(std::move(request)), m_worker([this](News& news) { take(news); }) {
  const HandOverTextTable& t = HandOverTexts();
  setWindowTitle(Text(t.reportTitle));
  setWindowModality(Qt::WindowModal);
  progressLabel = new QLabel(Text(t.reading).arg(0), this);
  progressLabel->setMinimumWidth(320);
  cancelButton = new QPushButton(Text(t.cancel), this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(progressLabel);
  layout->addWidget(cancelButton, 0, Qt::AlignRight);
  connect(cancelButton, &QPushButton::clicked, this, &ReportRun::reject);
}

void ReportRun::start() {
  const ReportRequest& r = m_request;
  // Copies are captured, and no pointer to the dialog, because the worker may outlive it. identity
  // is compared on the opened handle, so a file put under the same name since is not taken for the
  // recording; when it is not known, whatever is at the path is read.
  m_worker.start([source = r.sourcePath, index = r.indexPath, identity = r.identity, count = r.frameCount,
                  captures = r.captures, exports = r.exports, ended = m_workerEnded](JobChannel<News>& channel) {
    auto gathered = std::make_shared<Gathered>();
    const FileHandle file = OpenHeldForReading(source);
    if (file.isOpen() && (!identity.known || SameFile(IdentityOf(file.fd()), identity))) {
      // Starts at -1 so that 0 percent is posted too. Afterwards a post is made only when the
      // whole number changes, which keeps a large file from flooding the window with news.
      int posted = -1;
      gathered->digest = DigestOfFile(file, channel.stopFlag(), [&](std::uint64_t done, std::uint64_t total) {
        // An empty file counts as 100 percent, which avoids dividing by zero; otherwise 50 of 200
        // bytes gives 25.
        const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
        if (percent != posted) channel.post(News{posted = percent, nullptr});
      });
      if (gathered->digest.ok && !channel.stopped()) {
        gathered->ok = true;
        gathered->modified = QFileInfo(PathToQt(source)).lastModified().toString(Qt::ISODate);
        // The scan must come before the export pictures, which are located through its stamps.
        gathered->scan = ScanHeaders(file, count);
        std::uint8_t words[kIndexFileSize];
        const FileHandle indexFile = OpenHeldForReading(index);
        const long n = indexFile.isOpen() ? indexFile.readUpTo(0, words, sizeof words) : -1;
        // An index file that opens but is empty counts as read, with its words left at zero; only
        // a failed open or read makes this false.
        gathered->indexRead = n >= 0;
        if (n > 0) ReadIndexWords(words, static_cast<std::size_t>(n), gathered->words);
        // Each capture and export adds exactly one entry, empty if need be. finish pairs them by
        // position, so skipping one would put later pictures under the wrong captions.
        for (const CaptureFacts& c : captures) gathered->pictures.push_back(ReadPictureFile(c.file));
        for (const ExportFacts& e : exports) gathered->pictures.push_back(ReadBlockPicture(file, gathered->scan, e.first));
      }
    }
    // Posted on failure too, with ok false: a non-null gathered is what tells take that the work
    // is over.
    channel.post(News{100, gathered});
    ended->store(true);
  });
  show();
}

void ReportRun::take(News& news) {
  // News already on its way when the user cancels is dropped here, so no report is written after a
  // cancel.
  if (m_ended) return;
  if (!news.gathered) {
    progressLabel->setText(Text(HandOverTexts().reading).arg(news.percent));
    return;
  }
  if (!news.gathered->ok) {
    end(ReportOutcome::Failed);
    return;
  }
  finish(*news.gathered);
}

void ReportRun::finish(const Gathered& g) {
  const HandOverTextTable& t = HandOverTexts();
  const ReportRequest& r = m_request;
  ReportContent c;
  c.caseReference = r.reference;
  c.examiner = r.examiner;
  c.notes = r.notes;
  c.sourcePath = PathToQt(r.sourcePath);
  c.sourceSize = g.digest.size;
  c.sourceSha256 = Q(HexOf(g.digest.digest));
  c.sourceModified = g.modified;
  c.indexRead = g.indexRead;
  c.indexWords = g.words;
  c.stamps = g.scan.stamps;
  c.marks = g.scan.marks;
  c.facts = FactsOf(g.scan.stamps);
  // One counter runs through both loops, captures first and exports second, in the order the
  // worker filled pictures.
  std::size_t picture = 0;
  for (const CaptureFacts& capture : r.captures) {
    ReportOutput out;
    out.thumbnail = Thumbnail(g.pictures[picture++]);
    out.caption = Text(t.captureOf).arg(capture.frame) + QStringLiteral(" — ") + Q(capture.date) + " " +
                  Q(capture.time);
    out.files.push_back({PathToQt(capture.file), Q(capture.sha256)});
    c.outputs.push_back(std::move(out));
  }
  for (const ExportFacts& e : r.exports) {
    ReportOutput out;
    out.thumbnail = Thumbnail(g.pictures[picture++]);
    out.caption = Text(t.exportOf).arg(e.first).arg(e.last);
    for (const WrittenFile& f : e.files) out.files.push_back({PathToQt(f.path), Q(f.sha256)});
    // Where a copy was made from the video, the two say which is which.
    const auto named = [&e](const char* role) {
      const auto found = std::find_if(e.files.begin(), e.files.end(), [role](const WrittenFile& f) { return f.role == role; });
      return found == e.files.end() ? QString() : QFileInfo(PathToQt(found->path)).fileName();
    };
    if (!named(kAnnotatedCopyRole).isEmpty()) {
      out.notes << named(kVideoRole) + QStringLiteral(": ") + Text(t.originalVideo)
                << named(kAnnotatedCopyRole) + QStringLiteral(": ") + Text(t.derivedCopy)
                << Text(t.derivedHow).arg(kEncodeQuality);
    }
    c.outputs.push_back(std::move(out));
  }
  c.bookmarks = r.bookmarks;
  // The action log is read now, not by the worker, so it includes lines added while the recording
  // was being hashed.
  for (const std::string& line : ActionLinesForSource(r.actionLogPath, r.sourcePath)) c.actionLines << Q(line);
  c.program = r.program;
  c.computerTime = r.computerTime;
  const QByteArray pdf = RenderReportPdf(c);
  const NewFileOutcome written =
      WriteNewFileByRename(r.reportPath, reinterpret_cast<const std::uint8_t*>(pdf.constData()),
                           static_cast<std::size_t>(pdf.size()));
  // Every other outcome of the write, such as a name that cannot be used, is reported as Failed.
  end(written == NewFileOutcome::Written ? ReportOutcome::Written : ReportOutcome::Failed);
}

// Escape and closing the window come here as well as the button. The worker is told to stop but
// not waited for; workerEnded() tells when it has returned.
void ReportRun::reject() {
  m_worker.cancel();
  end(ReportOutcome::Cancelled);
}

// m_ended is set before hide and the signal, so a call made from within either changes nothing.
// The signal goes last, as no member is touched after it.
void ReportRun::end(ReportOutcome outcome) {
  if (m_ended) return;
  m_ended = true;
  hide();
  emit ended(outcome);
}
