/*
 * Turns the command line of an export into an action with its values, and runs the export it
 * describes. ReadExportCommandLine prints nothing: help, version and refusals come back as text
 * with the action. RunExportCommand expects an answer whose action is Export; it makes both paths
 * absolute, checks the recording and the range, then hands the work to ExportVideo. Progress and
 * messages go to `err` and the JSON to `out`, so a program can read `out` by itself. The exit
 * status is 0 for a written export and 1 otherwise.
 */
#include "player/export_command.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <filesystem>
#include <limits>
#include <system_error>

#include "export/sha256.h"
#include "look/qt_path.h"
#include "look/qt_text.h"
#include "player/command_line.h"
#include "player/export_messages.h"
#include "player/export_request.h"
#include "recording/file_handle.h"
#include "recording/file_rules.h"
#include "recording/file_system.h"
#include "recording/recording_format.h"
#include "texts/text_table.h"

#ifdef _WIN32
#include <io.h>
// Windows has these two under names with an underscore.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

QString Refusal(const QString& reason) { return reason + '\n' + Text(CommandLineTexts().exportUsage); }

// A frame number as typed: digits only; one too large for any frame stays too large.
std::optional<std::uint64_t> FrameNumber(const QString& text) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
  if (!digits.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  // Past the digit check a failed conversion means overflow. 18446744073709551616, which is 2^64,
  // becomes the largest 64-bit value and so stays a number for the range check to judge.
  const qulonglong n = text.toULongLong(&ok);
  return ok ? n : std::numeric_limits<std::uint64_t>::max();
}

// `path` from the folder the program runs in: the export names its files, and finds
// INDEX.CFG, by the folders of the paths it is given.
std::string Absolute(const std::string& path) {
  std::error_code error;
  // The file need not exist for this, as the video is yet to be written. On an error the path
  // stays as given.
  const std::filesystem::path full = std::filesystem::absolute(std::filesystem::u8path(path), error);
  return error ? path : full.u8string();
}

void Line(std::FILE* to, const std::string& text) {
  std::fprintf(to, "%s\n", text.c_str());
  std::fflush(to);
}

// The SHA-256 of a whole file as hex; empty when it cannot be read.
std::string FileSha256(const std::string& path) {
  FileHandle file(OpenDescriptor(path, OpenMode::ReadNoFollow));
  if (!file.isOpen()) return {};
  Sha256 hash;
  std::vector<std::uint8_t> buffer(1 << 20);
  // Moves on by what was read, so a short read loses nothing; 0 is the end and a negative count
  // gives the empty answer. An empty file still gives the hash of no bytes.
  for (std::uint64_t offset = 0;;) {
    const long n = file.readUpTo(offset, buffer.data(), buffer.size());
    if (n < 0) return {};
    if (n == 0) break;
    hash.update(buffer.data(), static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return HexOf(hash.finish());
}

const char* OutcomeName(ExportOutcome outcome) {
  switch (outcome) {
    case ExportOutcome::Written: return "written";
    case ExportOutcome::Cancelled: return "cancelled";
    case ExportOutcome::NameTaken: return "name taken";
    case ExportOutcome::NothingToExport: return "nothing to export";
    case ExportOutcome::Failed: return "failed";
  }
  return "failed";
}

QString JsonName(const std::string& path) { return PathToQt(path); }

void PrintJson(std::FILE* out, const QJsonObject& result) {
  const QByteArray text = QJsonDocument(result).toJson(QJsonDocument::Indented);
  std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), out);
  std::fflush(out);
}

// Tells a refusal or failure before any export: on `err`, and as JSON when asked.
int Refuse(const ExportCommandLine& commandLine, std::FILE* out, std::FILE* err, const char* outcome,
           const std::string& text) {
  Line(err, text);
  // This object holds just the outcome and the message, so a reader of the JSON cannot count on
  // the other keys of a finished run.
  if (commandLine.json) PrintJson(out, QJsonObject{{"outcome", outcome}, {"message", QString::fromStdString(text)}});
  return 1;
}

}  // namespace

ExportCommandLine ReadExportCommandLine(const QStringList& arguments, const std::vector<std::string>& paths) {
  const CommandLineTextTable& t = CommandLineTexts();
  QCommandLineParser parser;
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
  const QCommandLineOption from(QStringLiteral("from"), QString(), QStringLiteral("N"));
  const QCommandLineOption to(QStringLiteral("to"), QString(), QStringLiteral("N"));
  const QCommandLineOption json(QStringLiteral("json"), QString());
  const QCommandLineOption burnIn(QStringLiteral("burn-in"), QString());
  parser.addOptions({help, version, from, to, json, burnIn});

  ExportCommandLine answer;
  // parse hands errors back, where process would print them and end the program.
  const bool parsed = parser.parse(arguments);
  // Help and version are looked at before `parsed`, so they are answered even beside an unknown
  // option.
  if (parser.isSet(help)) {
    answer.action = ExportCommandLine::Action::Help;
    answer.text = Text(t.exportUsage) + '\n' + Text(t.exportHelp);
    return answer;
  }
  if (parser.isSet(version)) {
    answer.action = ExportCommandLine::Action::Version;
    answer.text = QStringLiteral("vantrel-export (") + Text(MainTexts().title) + ' ' + Text(MainTexts().version) + ')';
    return answer;
  }
  // The returns from here to the last check are refusals, so the action is set once and replaced
  // at the end.
  answer.action = ExportCommandLine::Action::Refused;
  if (!parsed) {
    // An option without its value is the one error not about an unknown name.
    const QStringList unknown = parser.unknownOptionNames();
    answer.text = Refusal(unknown.isEmpty() ? Text(t.frameNumberMissing)
                                            : Text(t.unknownOption).arg(unknown.join(QStringLiteral(", "))));
    return answer;
  }
  // The pairs point at an option and at its place in the answer, which stays empty when the option
  // is not given.
  for (const auto& [option, frame] : {std::pair{&from, &answer.from}, std::pair{&to, &answer.to}}) {
    if (!parser.isSet(*option)) continue;
    const QString value = parser.value(*option);
    *frame = FrameNumber(value);
    if (!*frame) {
      answer.text = Refusal(Text(t.notAFrameNumber).arg(value));
      return answer;
    }
  }
  const std::vector<std::string> named = PositionalPaths(arguments, paths, {QStringLiteral("from"), QStringLiteral("to")});
  // The parser's own count and the count of raw paths both have to be two; the second also guards
  // the reads of named[0] and named[1].
  if (parser.positionalArguments().size() != 2 || named.size() != 2) {
    answer.text = Refusal(Text(t.missingArguments));
    return answer;
  }
  answer.action = ExportCommandLine::Action::Export;
  answer.recording = named[0];
  answer.video = named[1];
  answer.json = parser.isSet(json);
  answer.burnIn = parser.isSet(burnIn);
  return answer;
}

int RunExportCommand(const ExportCommandLine& commandLine, std::FILE* out, std::FILE* err, ExportControl& control) {
  const std::string recordingPath = Absolute(commandLine.recording);
  const std::string videoPath = Absolute(commandLine.video);

  // Opened as Load File opens a recording: only a regular file, held while it is read.
  const FileHandle recording = OpenHeldForReading(recordingPath);
  if (!recording.isOpen() || DescribeDescriptor(recording.fd()).kind != NameKind::Regular) {
    return Refuse(commandLine, out, err, "failed", MainTexts().fileError.shown());
  }
  const std::int64_t size = recording.size();
  // A negative size is taken as 0 and not as a huge unsigned number.
  const std::uint32_t frameCount = FrameCount(size < 0 ? 0 : static_cast<std::uint64_t>(size));
  if (frameCount == 0) return Refuse(commandLine, out, err, "refused", CommandLineTexts().noFrames.shown());
  // Kept in 64 bits until RefuseExport has seen them: cut to 32 bits first, 4294967296 would turn
  // into frame 0. frameCount - 1 cannot wrap, as 0 was refused above.
  const std::uint64_t first = commandLine.from.value_or(0);
  const std::uint64_t last = commandLine.to.value_or(frameCount - 1);
  const ExportRefusal refusal = RefuseExport(frameCount, first, last, videoPath);
  if (refusal.kind != ExportRefusal::Kind::None) {
    return Refuse(commandLine, out, err, "refused", ExportRefusalText(refusal, frameCount).toStdString());
  }

  // The identity comes from the descriptor checked above, not from looking the path up again.
  ExportRequest request = MakeExportRequest(recordingPath, IdentityOf(recording.fd()), static_cast<std::uint32_t>(first),
                                            static_cast<std::uint32_t>(last), videoPath, commandLine.burnIn);
  // One line, rewritten in place on a terminal; elsewhere a line at each hundredth.
  const bool terminal = isatty(fileno(err)) != 0;
  // Both ends count, so 10 to 19 gives 10.
  const std::uint32_t total = request.last - request.first + 1;
  std::uint32_t shownStep = 0;
  request.afterBlock = [&](std::uint32_t done) {
    // The product is made in 64 bits, since 32 overflow from 42949673 blocks on. Of 250 blocks, 1
    // and 2 give step 0 and print nothing, and 3 gives step 1 and prints.
    const std::uint32_t step = static_cast<std::uint32_t>(std::uint64_t{done} * 100 / total);
    if (step == shownStep && done != total) return;
    shownStep = step;
    const QString text = Text(CommandLineTexts().exportProgress).arg(done).arg(total);
    std::fprintf(err, terminal ? "\r%s" : "%s\n", ConsoleBytes(text).constData());
    std::fflush(err);
  };
  const ExportResult result = ExportVideo(request, control);
  // Ends the rewritten line, so the message starts on one of its own.
  if (terminal) std::fputc('\n', err);
  // The window says nothing of a cancel, which the user saw happen; here it is told.
  const std::string message = result.outcome == ExportOutcome::Cancelled
                                  ? std::string(CommandLineTexts().exportCancelled.shown())
                                  : ExportOutcomeText(result, videoPath);
  Line(err, message);

  if (commandLine.json) {
    QJsonArray files;
    // Outcomes other than Written leave the list empty.
    if (result.outcome == ExportOutcome::Written) {
      const ExportPaths p = ExportPathsFor(videoPath);
      std::vector<const std::string*> written{&p.video, &p.subtitles, &p.frameList, &p.checksums, &p.manifest};
      if (result.annotated) written.push_back(&p.annotated);
      for (const std::string* path : written) {
        // The hash is read back from the file on disk after the export; a file that cannot be read
        // gets an empty string.
        files.append(QJsonObject{{"path", JsonName(*path)}, {"sha256", QString::fromStdString(FileSha256(*path))}});
      }
    }
    // `from` and `to` are the range used, with the defaults filled in. Numbers become qint64
    // because QJsonValue has no unsigned constructor.
    PrintJson(out, QJsonObject{
                       {"outcome", OutcomeName(result.outcome)},
                       {"message", QString::fromStdString(message)},
                       {"recording", JsonName(recordingPath)},
                       {"from", static_cast<qint64>(request.first)},
                       {"to", static_cast<qint64>(request.last)},
                       {"exported", static_cast<qint64>(result.exported)},
                       {"skipped", static_cast<qint64>(result.skipped)},
                       {"frameRate", QJsonObject{{"rate", static_cast<qint64>(result.stream.rate)},
                                                 {"scale", static_cast<qint64>(result.stream.scale)}}},
                       {"files", files},
                   });
  }
  return result.outcome == ExportOutcome::Written ? 0 : 1;
}
