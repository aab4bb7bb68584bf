// Benchmarks of the scan, Go to time, opening, start-up, playback under X, the peers and
// the export, beside those of bench/playback_bench.cpp. Each figure is measured against
// its baseline in the same run and reported as a ratio.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "bench/bench_window.h"
#include "bench/figures.h"
#include "tests/decoding_view.h"
#include "recording/file_rules.h"
#include "recording/frame_loader.h"
#include "player/go_to_time_dialog.h"
#include "recording/header_scan.h"
#include "picture/jpeg_decoder.h"
#include "recording/open_recording.h"
#include "tests/player_window.h"
#include "tools/recording_writer.h"
#include "tests/test_support.h"
#include "player/unit1.h"
#include "texts/review_texts.h"
#include "export/annotated_copy.h"
#include "export/video_export.h"
#include "player/time_band.h"

namespace {

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A 65,535-block recording of headers and the first page of each picture, its headers
// (sparse: the rest of each picture is a hole), with a damaged run, a restart of the
// frame numbers and a clock jump to find.
RecordingSpec LargestHeadersSpec() {
  RecordingSpec spec;
  spec.numbersFrom = {{40000, 0}};
  spec.clockShiftFrom = {{50000, 3600}};
  return spec;
}

// True when the largest recording was written; otherwise the benchmark is skipped with an
// error and false comes back.
bool WrittenOrSkipped(benchmark::State& state, bool written) {
  if (written) return true;
  state.SkipWithError("cannot write the largest recording");
  for (auto _ : state) {
  }
  return false;
}

bool WriteLargestHeaders(const std::string& path) {
  FileHandle out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
  if (!out.isOpen()) return false;
  const RecordingSpec spec = LargestHeadersSpec();
  // The scan reads each picture's first page to see that its headers parse.
  const std::vector<std::uint8_t> picture = EncodeTestPicture(1, 640, 480, 85, 12);
  std::vector<std::uint8_t> page(kFrameHeaderSize + kPictureStartBytes);
  std::copy_n(picture.begin(), kPictureStartBytes, page.begin() + kFrameHeaderSize);
  for (std::uint32_t i = 0; i < kMaxFrameCount; ++i) {
    if (i >= 30000 && i < 30100) continue;  // zeros: damaged blocks
    WriteFrameHeader(TestFrameHeader(spec, static_cast<int>(i), 40000), page.data());
    if (!out.writeAt(FrameBlockOffset(i), page.data(), page.size())) return false;
  }
  return ftruncate(out.fd(), static_cast<off_t>(FrameBlockOffset(kMaxFrameCount))) == 0;
}

// The scan of the largest recording in the page cache, from its start on the window to
// its findings shown on the slider, against a bare scan of the same headers in one go.
void BM_ScanLargestRecording(benchmark::State& state) {
  TempDir dir;
  const std::string path = dir.file("LARGEST.DAT");
  if (!WrittenOrSkipped(state, WriteLargestHeaders(path))) return;
  OpenWindow w(path);  // its scan brings every header into the page cache
  double windowSeconds = 0, bareSeconds = 0;
  std::size_t marks = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    w.rescan();
    WaitForScan(w.form);
    QCoreApplication::processEvents();  // the slider's paint
    const auto t1 = Clock::now();
    const FileHandle file = OpenHeldForReading(path);
    const HeaderScan bare = ScanHeaders(file, kMaxFrameCount);
    const auto t2 = Clock::now();
    windowSeconds += Seconds(t1 - t0);
    bareSeconds += Seconds(t2 - t1);
    if (w.form.scanResults().stamps().size() != kMaxFrameCount || bare.marks.size() != 3) {
      state.SkipWithError("the scan did not read every block");
      return;
    }
    marks = w.form.scanResults().marks().size();
  }
  const auto n = static_cast<double>(state.iterations());
  Report(state, "scan_largest_seconds", windowSeconds / n, 1.0, " s");
  Report(state, "scan_largest_ratio", windowSeconds / bareSeconds, 1.25, "");
  state.counters["bare_scan_ms"] = bareSeconds * 1e3 / n;
  state.counters["marks"] = static_cast<double>(marks);
}
BENCHMARK(BM_ScanLargestRecording)->MinTime(2.0)->Unit(benchmark::kMillisecond);

// "Go to time" on the largest recording in the page cache with no scan at all, from the
// click on Go to the frame shown, against the same Go in a window whose scan is over.
void BM_GoToTimeLargestRecording(benchmark::State& state) {
  TempDir dir;
  const std::string path = dir.file("LARGEST.DAT");
  if (!WrittenOrSkipped(state, WriteLargestHeaders(path))) return;
  OpenWindow scanned(path);  // its scan brings every header into the page cache
  OpenWindow unscanned(path);
  unscanned.noScan();
  scanned.form.timeJump().open();
  unscanned.form.timeJump().open();
  // The headers the unscanned window's lookup reads itself, a slow card's cost.
  auto headerReads = std::make_shared<std::atomic<std::uint32_t>>(0);
  unscanned.form.timeJump().lookup().beforeRead = [headerReads](std::uint32_t) { ++*headerReads; };
  // Each Go to the time of a block of its own, spread over the whole recording.
  const auto goTo = [](OpenWindow& w, std::uint32_t block) {
    const FrameHeader h = TestFrameHeader(LargestHeadersSpec(), static_cast<int>(block), 40000);
    GoToTimeDialog* d = w.form.timeJump().dialog();
    d->setTyped(QString::fromStdString(DateText(h)), QString::fromStdString(TimeText(h)));
    const auto t0 = Clock::now();
    d->goButton->click();
    while (w.form.timeJump().waiting()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();  // the frame's paint
    const auto t1 = Clock::now();
    // The pictures are holes, so the frame shows as a bad one: its texts tell it.
    const bool shown =
        w.form.controls().Label2->text().toStdString() == DateText(h) && w.form.controls().Label3->text().toStdString() == TimeText(h);
    return std::make_pair(Seconds(t1 - t0), shown);
  };
  // Medians over the Go's, so one the shared machine's scheduler held up counts once.
  std::vector<double> ratios, unscannedSeconds, scannedSeconds, readsPerGo;
  std::uint32_t block = 12345;
  for (auto _ : state) {
    block = (block + 7919) % kMaxFrameCount;
    if (block >= 30000 && block < 30100) block = 30100;  // damaged: never a match
    const auto [withScan, scannedShown] = goTo(scanned, block);
    headerReads->store(0);
    const auto [noScan, unscannedShown] = goTo(unscanned, block);
    readsPerGo.push_back(headerReads->load());
    if (!scannedShown || !unscannedShown || !unscanned.form.scanResults().stamps().empty()) {
      state.SkipWithError("a Go did not show the frame recorded at its time");
      return;
    }
    ratios.push_back(noScan / withScan);
    unscannedSeconds.push_back(noScan);
    scannedSeconds.push_back(withScan);
  }
  const auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  Report(state, "go_to_time_unscanned_seconds", median(unscannedSeconds), 0.2, " s");
  Report(state, "go_to_time_unscanned_ratio", median(ratios), 2.5, "");
  // Each header at most once a lookup, and a binary search's few where the clock rises.
  Report(state, "go_to_time_unscanned_header_reads", *std::max_element(readsPerGo.begin(), readsPerGo.end()), 300, "");
  state.counters["scanned_go_ms"] = median(scannedSeconds) * 1e3;
  state.counters["unscanned_go_ms"] = median(unscannedSeconds) * 1e3;
}
BENCHMARK(BM_GoToTimeLargestRecording)->MinTime(2.0)->Unit(benchmark::kMillisecond);

// Runs playback-watch with `args` on the real program under X, in the directory of
// `rec`, whose recording is named "bench.dat"; its one number, or an error.
bool PlaybackWatch(const BenchRecording& rec, const QStringList& args, double& value, std::string& error) {
  const QString binDir = QCoreApplication::applicationDirPath();
  QProcess p;
  p.setWorkingDirectory(QString::fromStdString(rec.dir.path()));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("QT_QPA_PLATFORM");
  env.insert("DISPLAY", qEnvironmentVariable("BENCH_X_DISPLAY"));
  // Settings of its own: the user's recent recordings would start Load File elsewhere.
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(rec.dir.file("config")));
  p.setProcessEnvironment(env);
  p.start(binDir + "/playback-watch", args + QStringList{binDir + "/../vantrel-player"});
  p.waitForFinished(120000);
  bool ok = false;
  value = p.readAllStandardOutput().trimmed().toDouble(&ok);
  if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && ok) return true;
  error = "playback-watch failed: " + p.readAllStandardError().toStdString();
  return false;
}

bool SkipWithoutX(benchmark::State& state) {
  if (!qEnvironmentVariableIsEmpty("BENCH_X_DISPLAY")) return false;
  state.SkipWithError("BENCH_X_DISPLAY is not set: no X server to play in");
  for (auto _ : state) {
  }
  return true;
}

// The same on the real program under X: playback-watch opens a recording in it, plays
// it at the fastest speed and times the pictures as the X server receives them.
// Zoomed: the wheel zooms the picture area in about its middle before Play.
void BM_XPlayback(benchmark::State& state) {
  if (SkipWithoutX(state)) return;
  const bool zoomed = state.range(0) == 1;
  constexpr int kFrames = 300;
  // Frame 0 shows on opening; Play then shows frames 1 to 300.
  BenchRecording rec(kFrames + 1, false, "bench.dat");
  for (auto _ : state) {
    LoadCosts costs;
    {
      OpenWindow w(rec.path);
      costs = MeasureLoadCosts(w, rec);
    }
    double micros = 0;
    std::string error;
    const QStringList args =
        zoomed ? QStringList{"fastest-zoomed", QString::number(kFrames), QString::number(kZoomedSteps)}
               : QStringList{"fastest", QString::number(kFrames)};
    if (!PlaybackWatch(rec, args, micros, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    const double interval = micros * 1e-6;
    ReportPlaybackInterval(state, zoomed ? "x_playback_zoomed" : "x_playback", interval, costs);
  }
}
BENCHMARK(BM_XPlayback)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The real program's processor time over wall time during five seconds of playback at
// the design speed (152 ms a frame) under X, its worker thread and the X paints included.
void BM_XIdleCost(benchmark::State& state) {
  if (SkipWithoutX(state)) return;
  BenchRecording rec(200, false, "bench.dat");
  for (auto _ : state) {
    double percent = 0;
    std::string error;
    if (!PlaybackWatch(rec, {"design", "5"}, percent, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    Report(state, "x_idle_cpu_percent", percent, 3.0, " %");
  }
}
BENCHMARK(BM_XIdleCost)->Iterations(1)->Unit(benchmark::kMillisecond);

// Runs bench/peers.sh on the peers' copy of the frames in `dir`, under X when the
// benchmark has a server; its figures by name, in milliseconds. A peer whose tool is
// missing has no figures; its skip line goes to the report.
std::map<std::string, double> RunPeers(const std::string& dir, int frames) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!qEnvironmentVariableIsEmpty("BENCH_X_DISPLAY")) {
    env.insert("DISPLAY", qEnvironmentVariable("BENCH_X_DISPLAY"));
  } else {
    env.remove("DISPLAY");
  }
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start("bash", {QStringLiteral(VANTREL_SOURCE_DIR "/bench/peers.sh"), QString::fromStdString(dir),
                   QString::number(frames)});
  p.waitForFinished(600000);
  std::map<std::string, double> figures;
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    bool ok = false;
    const double value = fields.size() == 2 ? fields[1].toDouble(&ok) : 0;
    if (ok) figures[fields[0].toStdString()] = value;
  }
  return figures;
}

// The player beside its peers on the same frames, in one run: mpv playing untimed on
// X and to no output, ffmpeg decoding on one thread, libjpeg-turbo's own tjbench, and
// mpv's exact seeks to random frames, against the player's fastest playback on X, its
// processor time a frame at its fastest playback (offscreen), its bare decode and its
// jump to a random frame (offscreen, painted). Every ratio is the player's figure over
// the peer's, so below 1 the player is the quicker or spends less; none has a target.
void BM_Peers(benchmark::State& state) {
  constexpr int kFrames = 300;
  BenchRecording rec(kFrames + 1, false, "bench.dat");
  // The peers read the very pictures, byte for byte, as one Motion-JPEG stream.
  TempDir peers;
  for (std::size_t i = 0; i < rec.pictures.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%06zu.jpg", i);
    WriteFileBytes(peers.file(name), rec.pictures[i]);
  }
  WriteFileBytes(peers.file("picture.jpg"), rec.pictures[0]);
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-v", "error", "-framerate", "25", "-i", QString::fromStdString(peers.file("%06d.jpg")),
                          "-c:v", "copy", "-y", QString::fromStdString(peers.file("frames.avi"))});
  if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
    state.SkipWithError("ffmpeg is missing or could not put the frames into one video: no peers");
    return;
  }
  for (auto _ : state) {
    double jumpSeconds = 0, decodeSeconds = 0, cpuPerFrame = 0;
    {
      OpenWindow w(rec.path);
      std::minstd_rand random(1);
      constexpr int kJumps = 200;
      for (int i = 0; i < kJumps; ++i) {
        const auto frame = static_cast<std::uint32_t>(random() % rec.pictures.size());
        const auto t0 = Clock::now();
        w.form.jumpTo(frame);
        QCoreApplication::processEvents();  // the paint
        jumpSeconds += Seconds(Clock::now() - t0);
      }
      jumpSeconds /= kJumps;
      Picture scratch;
      for (const auto& picture : rec.pictures) {
        const auto t0 = Clock::now();
        DecodeJpeg(picture.data(), picture.size(), scratch);
        decodeSeconds += Seconds(Clock::now() - t0);
      }
      decodeSeconds /= static_cast<double>(rec.pictures.size());
      const double c0 = ProcessCpuSeconds();
      PlayInterval(w, rec);
      cpuPerFrame = (ProcessCpuSeconds() - c0) / static_cast<double>(rec.pictures.size() - 1);
    }
    double xInterval = 0;
    std::string error;
    if (qEnvironmentVariableIsEmpty("BENCH_X_DISPLAY") ||
        !PlaybackWatch(rec, {"fastest", QString::number(kFrames)}, xInterval, error)) {
      xInterval = 0;
    }
    xInterval *= 1e-3;  // microseconds to milliseconds
    std::map<std::string, double> peer = RunPeers(peers.path(), kFrames + 1);
    const auto ratio = [&](const std::string& name, double player, const std::string& peerName) {
      if (player > 0 && peer.count(peerName) != 0 && peer[peerName] > 0) ReportOnly(state, name, player / peer[peerName]);
    };
    ratio("peer_x_playback_vs_mpv_x11_frame_ratio", xInterval, "mpv_x11_frame_ms");
    ratio("peer_playback_cpu_vs_mpv_x11_cpu_ratio", cpuPerFrame * 1e3, "mpv_x11_cpu_ms");
    ratio("peer_playback_cpu_vs_mpv_null_cpu_ratio", cpuPerFrame * 1e3, "mpv_null_cpu_ms");
    ratio("peer_decode_vs_ffmpeg_frame_ratio", decodeSeconds * 1e3, "ffmpeg_frame_ms");
    ratio("peer_decode_vs_tjbench_frame_ratio", decodeSeconds * 1e3, "tjbench_frame_ms");
    ratio("peer_jump_vs_mpv_x11_seek_ratio", jumpSeconds * 1e3, "mpv_x11_seek_ms");
    state.counters["player_x_interval_ms"] = xInterval;
    state.counters["player_cpu_per_frame_ms"] = cpuPerFrame * 1e3;
    state.counters["player_decode_ms"] = decodeSeconds * 1e3;
    state.counters["player_jump_ms"] = jumpSeconds * 1e3;
    for (const auto& [name, value] : peer) state.counters[name] = value;
    if (peer.empty()) state.SkipWithError("no peer is installed (tools/install-deps.sh bench installs them)");
  }
}
BENCHMARK(BM_Peers)->Iterations(1)->Unit(benchmark::kMillisecond);

// Processor time over wall time during two seconds of playback at the design speed.
void BM_IdleCost(benchmark::State& state) {
  BenchRecording rec(40);
  OpenWindow w(rec.path);
  for (auto _ : state) {
    QTimer::singleShot(2000, &w.form, [&] { w.form.BitBtn2Click(); });  // Pause
    const double c0 = ProcessCpuSeconds();
    const auto t0 = Clock::now();
    w.form.BitBtn2Click();
    RunUntilPlaybackEnds(w.form);
    const double wall = Seconds(Clock::now() - t0);
    Report(state, "idle_cpu_percent", (ProcessCpuSeconds() - c0) / wall * 100.0, 3.0, " %");
  }
}
BENCHMARK(BM_IdleCost)->Iterations(1)->Unit(benchmark::kMillisecond);

double OpenSeconds(const std::string& path, const std::string& startDir, int times) {
  PlayerState s;
  s.paths = PathsFromStartDir(startDir);
  DecodingView view;  // no window, so opening is measured alone
  SilentPrompts prompts;
  prompts.path = path;
  const auto t0 = Clock::now();
  for (int i = 0; i < times; ++i) OpenRecording(s, view, prompts);
  return Seconds(Clock::now() - t0) / times;
}

// Peak resident memory, in KiB, of a child process that opens `path` a few times.
long PeakKib(const std::string& path, const std::string& startDir) {
  const pid_t child = fork();
  if (child == 0) {
    OpenSeconds(path, startDir, 5);
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return usage.ru_maxrss;
}

// Opening a sparse 4 GiB recording against a one-block recording.
void BM_OpenIsConstantTime(benchmark::State& state) {
  TempDir dir;
  RecordingSpec one;
  one.frames = 1;
  const std::string small = dir.file("ONE.DAT");
  WriteRecording(small, one);
  const std::string big = dir.file("BIG.DAT");
  WriteRecording(big, one);
  if (truncate(big.c_str(), 0x100000000ll) != 0) state.SkipWithError("cannot make a sparse 4 GiB file");
  double bigSeconds = 0, smallSeconds = 0;
  for (auto _ : state) {
    bigSeconds += OpenSeconds(big, dir.path(), 20);
    smallSeconds += OpenSeconds(small, dir.path(), 20);
  }
  Report(state, "open_4gib_ratio", bigSeconds / smallSeconds, 1.5, "");
  const long bigKib = PeakKib(big, dir.path()), smallKib = PeakKib(small, dir.path());
  Report(state, "open_peak_rss_difference_mib", std::abs(bigKib - smallKib) / 1024.0, 2.0, " MiB");
}
BENCHMARK(BM_OpenIsConstantTime)->MinTime(1.0)->Unit(benchmark::kMillisecond);

// Start to main window shown under X, against a window with the same kinds of widgets as
// the player's, which pays for the font system and the accessibility bridge as the player
// does; a minimal window without text, which pays for neither, is reported beside it.
// A start that shows no window is tried again, twice at most, and what window-watch said
// is printed; on a busy shared machine one start in a few hundred has failed so.
long StartMicros(const QString& watch, const QString& title, const QString& program, const QString& dir) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    QProcess p;
    p.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.insert("DISPLAY", qEnvironmentVariable("BENCH_X_DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(watch, {title, program});
    p.waitForFinished(40000);
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
      return p.readAllStandardOutput().trimmed().toLong();
    }
    std::fprintf(stderr, "start of %s failed (exit %d): %s\n", qPrintable(program), p.exitCode(),
                 p.readAllStandardError().constData());
  }
  return -1;
}

void BM_StartUp(benchmark::State& state) {
  if (qEnvironmentVariableIsEmpty("BENCH_X_DISPLAY")) {
    state.SkipWithError("BENCH_X_DISPLAY is not set: no X server to start the windows in");
    for (auto _ : state) {
    }
    return;
  }
  const QString binDir = QCoreApplication::applicationDirPath();
  const QString watch = binDir + "/window-watch";
  TempDir dir;
  const QString in = QString::fromStdString(dir.path());
  std::vector<long> player, minimal, widgets;
  for (auto _ : state) {
    for (int i = 0; i < 15; ++i) {
      player.push_back(StartMicros(watch, "Vantrel Player", binDir + "/../vantrel-player", in));
      minimal.push_back(StartMicros(watch, "Minimal Window", binDir + "/minimal_window", in));
      widgets.push_back(StartMicros(watch, "Widgets Window", binDir + "/widgets_window", in));
    }
  }
  auto median = [](std::vector<long> v) {
    std::sort(v.begin(), v.end());
    return static_cast<double>(v[v.size() / 2]);
  };
  if (std::count(player.begin(), player.end(), -1) + std::count(minimal.begin(), minimal.end(), -1) +
          std::count(widgets.begin(), widgets.end(), -1) >
      0) {
    state.SkipWithError("a window did not appear");
    return;
  }
  state.counters["player_start_ms"] = median(player) / 1e3;
  state.counters["minimal_start_ms"] = median(minimal) / 1e3;
  state.counters["widgets_start_ms"] = median(widgets) / 1e3;
  ReportOnly(state, "startup_ratio", median(player) / median(minimal));
  Report(state, "startup_widgets_ratio", median(player) / median(widgets), 1.15, "");
}
BENCHMARK(BM_StartUp)->Iterations(1)->Unit(benchmark::kMillisecond);

// A 65,535-block recording of 640x480 pictures of 45-52 KB, about 4 GiB: a few dozen
// pictures in turn, each block with a header of its own. Adds up the picture bytes.
bool WriteLargestPictures(const std::string& path, std::uint64_t& pictureBytes) {
  RecordingSpec spec;
  std::vector<std::vector<std::uint8_t>> pictures;
  for (int i = 0; i < 32; ++i)
    pictures.push_back(EncodeTestPicture(i, spec.width, spec.height, spec.quality, spec.texture));
  FileHandle out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
  if (!out.isOpen()) return false;
  constexpr std::uint32_t kStretch = 64;
  std::vector<std::uint8_t> stretch(kStretch * kFrameBlockSize);
  pictureBytes = 0;
  for (std::uint32_t first = 0; first < kMaxFrameCount; first += kStretch) {
    const std::uint32_t count = std::min(kStretch, kMaxFrameCount - first);
    for (std::uint32_t k = 0; k < count; ++k) {
      const auto& picture = pictures[(first + k) % pictures.size()];
      const FrameHeader header =
          TestFrameHeader(spec, static_cast<int>(first + k), static_cast<std::uint32_t>(picture.size()));
      const FrameBlock block = MakeFrameBlock(header, picture);
      std::copy(block.begin(), block.end(), stretch.begin() + static_cast<std::ptrdiff_t>(k) * kFrameBlockSize);
      pictureBytes += picture.size();
    }
    if (!out.writeAt(FrameBlockOffset(first), stretch.data(), count * kFrameBlockSize)) return false;
  }
  return true;
}

// The plain way to the same bytes: each block read whole, its picture bytes appended to
// one file, which is flushed to the disk at the end as the export flushes its files.
bool CopyPicturesPlainly(const std::string& recording, const std::string& target) {
  FileHandle in(::open(recording.c_str(), O_RDONLY));
  FileHandle out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
  if (!in.isOpen() || !out.isOpen()) return false;
  std::vector<std::uint8_t> block(kFrameBlockSize);
  std::vector<std::uint8_t> pending;
  pending.reserve(4 << 20);
  std::uint64_t at = 0;
  for (std::uint32_t i = 0; i < kMaxFrameCount; ++i) {
    if (!in.readAt(FrameBlockOffset(i), block.data(), block.size())) return false;
    const FrameHeader header = ParseFrameHeader(block.data());
    pending.insert(pending.end(), block.begin() + kFrameHeaderSize,
                   block.begin() + kFrameHeaderSize + header.jpegLength);
    if (pending.size() >= (4u << 20) || i + 1 == kMaxFrameCount) {
      if (!out.writeAt(at, pending.data(), pending.size())) return false;
      at += pending.size();
      pending.clear();
    }
  }
  return ::fsync(out.fd()) == 0;
}

// The processor time this process has used so far, user and system, in seconds.
double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Exporting the whole of the largest recording from the page cache (the video, its
// subtitles, frame list and checksums, every picture checked and hashed, the video and
// the whole source hashed, all flushed to the disk), against the plain copy of its
// picture bytes into one flushed file, in turns; with the processor time of each.
void BM_ExportLargestRecording(benchmark::State& state) {
  TempDir dir;
  const std::string recording = dir.file("LARGEST.DAT");
  std::uint64_t pictureBytes = 0;
  if (!WrittenOrSkipped(state, WriteLargestPictures(recording, pictureBytes))) return;
  double exportSeconds = 0, plainSeconds = 0, exportCpu = 0, plainCpu = 0;
  // Both end on the shared disk; the median of the turns' ratios steadies the figure.
  std::vector<double> ratios;
  for (auto _ : state) {
    double exportTurn = 0, plainTurn = 0;
    {
      TempDir out;
      ExportRequest request;
      request.recordingPath = recording;
      request.first = 0;
      request.last = kMaxFrameCount - 1;
      request.videoPath = out.file("largest.avi");
      request.probe = CheckPicture;
      ExportControl control;
      const double cpu0 = ProcessorSeconds();
      const auto t0 = Clock::now();
      const ExportResult result = ExportVideo(request, control);
      exportTurn = Seconds(Clock::now() - t0);
      exportCpu += ProcessorSeconds() - cpu0;
      if (result.outcome != ExportOutcome::Written || result.exported != kMaxFrameCount) {
        state.SkipWithError("the export failed");
        return;
      }
    }
    {
      TempDir out;
      const double cpu0 = ProcessorSeconds();
      const auto t0 = Clock::now();
      const bool copied = CopyPicturesPlainly(recording, out.file("plain.bin"));
      plainTurn = Seconds(Clock::now() - t0);
      plainCpu += ProcessorSeconds() - cpu0;
      if (!copied) {
        state.SkipWithError("the plain copy failed");
        return;
      }
    }
    exportSeconds += exportTurn;
    plainSeconds += plainTurn;
    ratios.push_back(exportTurn / plainTurn);
  }
  const auto n = static_cast<double>(state.iterations());
  std::sort(ratios.begin(), ratios.end());
  Report(state, "export_largest_ratio", ratios[ratios.size() / 2], 1.3, "");
  ReportOnly(state, "export_largest_mb_per_s", static_cast<double>(pictureBytes) / 1e6 / (exportSeconds / n));
  ReportOnly(state, "plain_copy_largest_mb_per_s", static_cast<double>(pictureBytes) / 1e6 / (plainSeconds / n));
  ReportOnly(state, "export_largest_cpu_s", exportCpu / n);
  ReportOnly(state, "plain_copy_largest_cpu_s", plainCpu / n);
}
BENCHMARK(BM_ExportLargestRecording)->Iterations(5)->Unit(benchmark::kMillisecond);

// Seconds to make the annotated copy of `pictures` into a new file in `folder`: decoded,
// the band drawn, encoded again, written and read back for its digest; 0 on a failure.
double AnnotatedCopySeconds(const std::vector<std::vector<std::uint8_t>>& pictures, const FrameBand& band,
                            unsigned threads, const TempDir& folder) {
  const FileHandle out(OpenDescriptor(folder.file("copy" + std::to_string(threads) + ".avi"), OpenMode::CreateNew));
  if (!out.isOpen()) return 0;
  std::atomic<bool> cancel{false};
  AnnotatedCopyOptions options;
  options.threads = threads;
  AviStreamInfo stream;  // the recording's 640x480
  BlockStamp stamp;
  stamp.year = 10;  // 2010
  stamp.month = 4;
  stamp.day = 2;
  const auto t0 = Clock::now();
  AnnotatedCopy copy(out, stream, pictures.size(), band, cancel, options);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    stamp.frameNumber = static_cast<std::int32_t>(i);
    stamp.second = static_cast<std::uint8_t>(i % 60);
    if (!copy.add(pictures[i].data(), pictures[i].size(), stamp)) return 0;
  }
  Sha256Digest digest{};
  if (!copy.finish(digest)) return 0;
  return Seconds(Clock::now() - t0);
}

// The annotated copy of 300 recorder pictures against a plain decode of the same
// pictures on one thread, in turns: with one worker (the work a picture costs) and with
// the workers it takes by itself (how long the user waits).
void BM_AnnotatedCopy(benchmark::State& state) {
  const BenchRecording rec(300);
  const TimeBand band;
  std::vector<double> oneWorker, ownWorkers;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    Picture picture;
    for (const auto& bytes : rec.pictures) {
      if (!DecodeJpeg(bytes.data(), bytes.size(), picture)) {
        state.SkipWithError("a picture did not decode");
        return;
      }
    }
    const double decode = Seconds(Clock::now() - t0);
    TempDir folder;
    const double one = AnnotatedCopySeconds(rec.pictures, band, 1, folder);
    const double own = AnnotatedCopySeconds(rec.pictures, band, 0, folder);
    if (one == 0 || own == 0) {
      state.SkipWithError("the annotated copy failed");
      return;
    }
    oneWorker.push_back(one / decode);
    ownWorkers.push_back(own / decode);
  }
  std::sort(oneWorker.begin(), oneWorker.end());
  std::sort(ownWorkers.begin(), ownWorkers.end());
  Report(state, "annotated_copy_vs_decode_ratio", oneWorker[oneWorker.size() / 2], 3.0, "");
  ReportOnly(state, "annotated_copy_workers_vs_decode_ratio", ownWorkers[ownWorkers.size() / 2]);
}
BENCHMARK(BM_AnnotatedCopy)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace
