/*
 * Builds the recordings and the shown window that playback is measured on, and turns timed runs
 * into figures. A recording is written to disk first, then opened through the window's own button,
 * and its header scan is waited for. Load costs and play intervals are taken in seconds on that
 * same window, and their ratios go to the figures table.
 */
#include "bench/bench_window.h"

#include <QCoreApplication>
#include <QSlider>
#include <cstdlib>

#include "bench/figures.h"
#include "picture/jpeg_decoder.h"
#include "recording/file_handle.h"
#include "recording/file_system.h"
#include "recording/frame_loader.h"
#include "recording/recording_format.h"
#include "tests/player_window.h"
#include "tools/recording_writer.h"

BenchRecording::BenchRecording(int frames, bool largest, const std::string& name) : path(dir.file(name)) {
  RecordingSpec spec;
  spec.frames = frames;
  const std::string made = dir.file("MADE.DAT");
  WriteRecording(made, spec);
  const auto bytes = ReadFileBytes(made);
  // For 300 frames this gives 65,535 - 300 = 65,235. The blocks before it are never written, and
  // pictures[i] is frame first + i.
  if (largest) first = kMaxFrameCount - static_cast<std::uint32_t>(frames);
  FileHandle out(OpenDescriptor(path, OpenMode::CreateNew));
  if (!out.writeAt(FrameBlockOffset(first), bytes.data(), bytes.size())) std::abort();
  if (largest && !SetDescriptorSize(out.fd(), FrameBlockOffset(kMaxFrameCount))) std::abort();
  for (int i = 0; i < frames; ++i) pictures.push_back(PictureBytes(bytes, static_cast<std::uint32_t>(i)));
}

// Members are built in declaration order, so the state, prompts and folder exist before the window
// that uses them, and `form` can refer to it.
OpenWindow::OpenWindow(const std::string& recording)
    : window(StartPlayerWindow(state, prompts, startDir.path())), form(*window) {
  form.show();
  QCoreApplication::processEvents();
  // The click's file prompt is answered with this path, so it must be set first.
  prompts.path = recording;
  form.BitBtn1Click();
  QCoreApplication::processEvents();
  WaitForScan(form);
}

void OpenWindow::rescan() {
  form.scanResults().reset(state.FrameCount());
  form.headerScanner().start(prompts.path, state.FrameCount());
}

void OpenWindow::noScan() {
  form.headerScanner().cancel();
  form.scanResults().reset(state.FrameCount());
  QCoreApplication::processEvents();
}

LoadCosts MeasureLoadCosts(OpenWindow& w, const BenchRecording& rec) {
  LoadCosts costs;
  Picture scratch;
  w.state.SliderSuppressed = true;
  for (std::uint32_t i = 0; i < rec.pictures.size(); ++i) {
    // Waiting until the decode is done keeps it out of the timed load.
    w.form.decodeAhead().prepare(w.state.recording.fd(), rec.first + i);
    w.form.decodeAhead().waitIdle();
    const auto t0 = Clock::now();
    LoadFrame(w.state, w.form.core(), rec.first + i);
    const auto t1 = Clock::now();
    QCoreApplication::processEvents();  // the paint, which the wait holds
    // Read after the paint, so painting counts in neither sum.
    const auto t2 = Clock::now();
    DecodeJpeg(rec.pictures[i].data(), rec.pictures[i].size(), scratch);
    costs.withoutDecode += Seconds(t1 - t0);
    costs.bareDecode += Seconds(Clock::now() - t2);
  }
  w.state.SliderSuppressed = false;
  if (w.form.decodeAhead().taken() < rec.pictures.size()) std::abort();  // every load must have used its picture
  costs.withoutDecode /= static_cast<double>(rec.pictures.size());
  costs.bareDecode /= static_cast<double>(rec.pictures.size());
  return costs;
}

void ReportPlaybackInterval(benchmark::State& state, const std::string& name, double interval, const LoadCosts& costs) {
  // With 1 ms of load work, an interval of 3.09 ms gives 3.09 / 3 = 1.03, which meets the 1.05
  // limit.
  Report(state, name + "_ratio", interval / (0.002 + costs.withoutDecode), 1.05, "");
  ReportOnly(state, name + "_vs_decode_ratio", interval / (0.002 + costs.bareDecode));
  state.counters["interval_ms"] = interval * 1e3;
  state.counters["load_without_decode_ms"] = costs.withoutDecode * 1e3;
  state.counters["decode_ms"] = costs.bareDecode * 1e3;
}

void RunUntilPlaybackEnds(TForm1& form) {
  if (!RunEventsUntil([&form] { return !form.playing(); })) std::abort();  // a play that never ends
}

void SetFastestSpeed(OpenWindow& w) { w.form.controls().TrackBar2->setValue(20); }

// Needs at least two pictures, as it divides by their number less one: 300 frames in 1.296 s give
// 1.196 / 299, or 4 ms.
double PlayInterval(OpenWindow& w, const BenchRecording& rec) {
  SetFastestSpeed(w);
  w.state.LastShownFrame = rec.first;
  const auto p0 = Clock::now();
  w.form.BitBtn2Click();
  RunUntilPlaybackEnds(w.form);
  // Playback waits 100 ms before its first frame, then once after each of frames 1..N-1.
  return (Seconds(Clock::now() - p0) - 0.100) / static_cast<double>(rec.pictures.size() - 1);
}
