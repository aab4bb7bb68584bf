// Benchmarks of the per-frame path and of playback on a shown window (offscreen), on
// every platform the player is built for. Each figure is measured against its baseline
// in the same run and reported as a ratio.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/bench_window.h"
#include "bench/figures.h"
#include "picture/jpeg_decoder.h"
#include "recording/frame_loader.h"
#include "recording/header_scan.h"
#include "tests/player_window.h"
#include "texts/review_texts.h"

namespace {

// LoadFrame end to end, painting included, against a decode of the same picture shown
// and painted in the same window's picture area: what any frame costs at the least.
// The baseline decodes through the load's own drawing of its picture, from where the
// load reads it into and into the buffer it decodes into: a decode's speed moves by
// several per cent with where its input and output lie, from one start of a program to
// the next, which is not the load's work. The figure is the median over frames of each
// frame's ratio, so a frame that the shared machine's scheduler interrupted does not
// count for more than one.
void BM_FrameCost(benchmark::State& state) {
  const bool largest = state.range(0) == 1;
  BenchRecording rec(40, largest);
  OpenWindow w(rec.path);
  w.state.SliderSuppressed = true;  // only the frame itself, as in playback
  double loadSeconds = 0, baselineSeconds = 0, decodeSeconds = 0;
  std::vector<double> ratios;
  std::uint32_t frame = 0;
  auto load = [&] {
    const auto t0 = Clock::now();
    LoadFrame(w.state, w.form.core(), rec.first + frame);
    QCoreApplication::processEvents();  // the paint
    return Seconds(Clock::now() - t0);
  };
  auto decodeAndPaint = [&] {
    const std::vector<std::uint8_t>& picture = rec.pictures[frame];
    std::copy(picture.begin(), picture.end(), w.state.FrameBuffer.begin());
    const auto t0 = Clock::now();
    w.form.core().drawPicture(w.state.paths.TempPicturePath, w.state.FrameBuffer.data(), picture.size());
    decodeSeconds += Seconds(Clock::now() - t0);
    QCoreApplication::processEvents();
    return Seconds(Clock::now() - t0);
  };
  bool loadFirst = true;
  for (auto _ : state) {
    // Each goes first every other frame, so neither gains from the other's warm caches.
    const double loaded = loadFirst ? load() : 0, baseline = decodeAndPaint();
    const double loadTime = loadFirst ? loaded : load();
    loadSeconds += loadTime;
    baselineSeconds += baseline;
    ratios.push_back(loadTime / baseline);
    loadFirst = !loadFirst;
    frame = (frame + 1) % rec.pictures.size();
  }
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  Report(state, largest ? "frame_cost_ratio_largest_recording" : "frame_cost_ratio", ratios[ratios.size() / 2], 1.10,
         "");
  const auto n = static_cast<double>(state.iterations());
  state.counters["decode_ms"] = decodeSeconds * 1e3 / n;
  state.counters["decode_and_paint_ms"] = baselineSeconds * 1e3 / n;
  state.counters["load_ms"] = loadSeconds * 1e3 / n;
}
BENCHMARK(BM_FrameCost)->Arg(0)->Arg(1)->MinTime(3.0)->Unit(benchmark::kMillisecond);

// The mean frame interval of a real play loop at the fastest speed (offscreen) against
// 2 ms + what LoadFrame does that cannot overlap the wait, and against 2 ms + a bare
// decode, measured on the same window. Zoomed: the same playback with the picture area
// zoomed in about its middle, against the same costs measured fitted, and against
// fitted playback in turns with it on the same window, which a busy machine slows alike.
void BM_FastPlayback(benchmark::State& state) {
  const bool zoomed = state.range(0) == 1;
  BenchRecording rec(300);
  OpenWindow w(rec.path);
  for (auto _ : state) {
    const LoadCosts costs = MeasureLoadCosts(w, rec);
    if (!zoomed) {
      ReportPlaybackInterval(state, "fast_playback", PlayInterval(w, rec), costs);
      continue;
    }
    constexpr int kRounds = 3;
    double fitted = 0, enlarged = 0;
    for (int round = 0; round < kRounds; ++round) {
      fitted += PlayInterval(w, rec);
      for (int i = 0; i < kZoomedSteps; ++i) w.form.pictureZoom().zoomIn();
      enlarged += PlayInterval(w, rec);
      if (w.form.controls().Image1->view().steps != kZoomedSteps) std::abort();  // playback must keep the zoom
      w.form.pictureZoom().fit();
    }
    ReportPlaybackInterval(state, "fast_playback_zoomed", enlarged / kRounds, costs);
    Report(state, "fast_playback_zoomed_vs_fitted_ratio", enlarged / fitted, 1.05, "");
  }
}
BENCHMARK(BM_FastPlayback)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Plays a recording backwards from its last frame to frame 0 at the fastest speed, as
// Other functions › Play backwards does; the mean frame interval.
double PlayBackwardsInterval(OpenWindow& w, const BenchRecording& rec) {
  QAction* backwards = nullptr;
  for (QAction* item : w.form.controls().N3->menu()->actions()) {
    if (item->text() == QString::fromUtf8(ReviewTexts().playBackwardsItem.english)) backwards = item;
  }
  if (!backwards || rec.first != 0) std::abort();
  SetFastestSpeed(w);
  w.state.LastShownFrame = static_cast<std::int64_t>(rec.pictures.size()) - 1;
  const auto p0 = Clock::now();
  backwards->trigger();
  RunUntilPlaybackEnds(w.form);
  // The 100 ms before the first frame, then a wait after each of frames N-2..0.
  return (Seconds(Clock::now() - p0) - 0.100) / static_cast<double>(rec.pictures.size() - 1);
}

// Backwards playback at the fastest speed against forwards playback of the same frames,
// in turns on one window, so a busy machine slows both alike: every frame is a whole
// picture, so going back costs what going on does.
void BM_BackwardsPlayback(benchmark::State& state) {
  BenchRecording rec(300);
  OpenWindow w(rec.path);
  for (auto _ : state) {
    constexpr int kRounds = 3;
    double forwards = 0, backwards = 0;
    for (int round = 0; round < kRounds; ++round) {
      forwards += PlayInterval(w, rec);
      backwards += PlayBackwardsInterval(w, rec);
    }
    Report(state, "backwards_vs_forwards_playback_ratio", backwards / forwards, 1.05, "");
    state.counters["backwards_interval_ms"] = backwards / kRounds * 1e3;
    state.counters["forwards_interval_ms"] = forwards / kRounds * 1e3;
  }
}
BENCHMARK(BM_BackwardsPlayback)->Iterations(1)->Unit(benchmark::kMillisecond);

// Full screen against the window: the same 300 frames at the fastest speed in turns on
// one window, once in it and once with the picture alone on the whole 1920x1080 screen,
// fitted with its shape kept (1440x1080). Reported, with no target: drawing the picture
// five times as large is the difference.
void BM_FullScreenPlayback(benchmark::State& state) {
  BenchRecording rec(300);
  OpenWindow w(rec.path);
  for (auto _ : state) {
    constexpr int kRounds = 3;
    double windowed = 0, whole = 0;
    for (int round = 0; round < kRounds; ++round) {
      windowed += PlayInterval(w, rec);
      w.form.fullScreen().toggle();
      QCoreApplication::processEvents();
      if (w.form.controls().Image1->width() != 1440 || w.form.controls().Image1->height() != 1080) std::abort();
      whole += PlayInterval(w, rec);
      w.form.fullScreen().toggle();
      QCoreApplication::processEvents();
    }
    ReportOnly(state, "fullscreen_vs_windowed_playback_ratio", whole / windowed);
    state.counters["fullscreen_interval_ms"] = whole / kRounds * 1e3;
    state.counters["windowed_interval_ms"] = windowed / kRounds * 1e3;
  }
}
BENCHMARK(BM_FullScreenPlayback)->Iterations(1)->Unit(benchmark::kMillisecond);

// Fast playback while the header scan runs against the same playback without one, in
// turns on one window. `slowCard`: one scan that lasts the whole playback, its reads
// paced as on a slow card, the marks filling in as it goes; otherwise scans from the
// page cache back to back, one after the other, for the whole playback.
void BM_FastPlaybackDuringScan(benchmark::State& state) {
  const bool slowCard = state.range(0) == 1;
  BenchRecording rec(300, true);
  OpenWindow w(rec.path);
  HeaderScanner& scanner = w.form.headerScanner();
  if (slowCard) {
    // 1,024 stretches of 64 headers at 2 ms each: the scan outlasts the playback.
    scanner.afterStretch = [](std::uint32_t, const std::atomic<bool>&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
  }
  bool again = false;
  int scansEnded = 0;
  QObject::connect(&scanner, &HeaderScanner::finished, &w.form, [&] {
    ++scansEnded;
    if (again) w.rescan();
  });
  double withScan = 0, without = 0;
  int scanningAtEnd = 0, rounds = 0;
  for (auto _ : state) {
    for (int round = 0; round < 3; ++round, ++rounds) {
      w.noScan();
      without += PlayInterval(w, rec);

      again = !slowCard;
      w.rescan();
      withScan += PlayInterval(w, rec);
      scanningAtEnd += scanner.scanning() ? 1 : 0;
      again = false;
      WaitForScan(w.form);
    }
  }
  Report(state, slowCard ? "fast_playback_scan_ratio" : "fast_playback_rescan_ratio", withScan / without, 1.05, "");
  state.counters["interval_ms"] = without * 1e3 / rounds;
  state.counters["interval_scan_ms"] = withScan * 1e3 / rounds;
  state.counters["scans_ended"] = scansEnded;
  state.counters["still_scanning_at_end"] = scanningAtEnd;
}
BENCHMARK(BM_FastPlaybackDuringScan)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
