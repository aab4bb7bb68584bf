#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/unit1.h"
#include "recording/player_state.h"
#include "recording/prompts.h"
#include "tests/test_support.h"

// What the window benchmarks share: a recording and a shown window to measure on, and
// the play loop's timings.

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Answers every prompt at once; the file dialog with the queued path.
class SilentPrompts : public Prompts {
 public:
  std::string path;
  std::string chooseFile() override { return path; }
  void showError(const std::string&) override {}
  void showInformation(const std::string&) override {}
  void showNotice(const std::string&) override {}
};

// A realistic recording: 640x480 pictures of about 25-60 KB. With `largest`, the frames
// are the last ones of a sparse 65,535-block recording, where the position slider spans
// 32,767 steps.
struct BenchRecording {
  TempDir dir;
  std::string path;
  std::vector<std::vector<std::uint8_t>> pictures;
  std::uint32_t first = 0;

  explicit BenchRecording(int frames, bool largest = false, const std::string& name = "BENCH.DAT");
};

// A shown main window, started in its own directory, with a recording open and its
// header scan over, so a figure measures what it names and not the scan besides.
struct OpenWindow {
  TempDir startDir;
  PlayerState state;
  SilentPrompts prompts;
  std::unique_ptr<TForm1> window;
  TForm1& form;

  explicit OpenWindow(const std::string& recording);

  // Forgets the scan's findings and scans the recording again.
  void rescan();
  // Stops any scan and forgets its findings: the window as it was before scans.
  void noScan();
};

// What a frame costs the play loop outside its wait, measured on a shown window: the
// mean LoadFrame when its picture was decoded ahead (the reads, tmp.jpg, the texts, the
// slider), and the mean bare decode of the same pictures.
struct LoadCosts {
  double withoutDecode = 0;
  double bareDecode = 0;
};
LoadCosts MeasureLoadCosts(OpenWindow& w, const BenchRecording& rec);

// A play loop's mean frame interval against 2 ms + the load's work that cannot overlap
// the wait, and against 2 ms + a bare decode: `name`_ratio and `name`_vs_decode_ratio.
void ReportPlaybackInterval(benchmark::State& state, const std::string& name, double interval, const LoadCosts& costs);

// Runs the window's events while it plays.
void RunUntilPlaybackEnds(TForm1& form);

// The mean frame interval of the play loop at the fastest speed over the last 300
// frames of the largest recording, or over a whole recording, from `rec.first` on.
double PlayInterval(OpenWindow& w, const BenchRecording& rec);
// Sets the speed slider to its fastest end, where the play loop waits 2 ms a frame: the
// speed every interval figure is measured at.
void SetFastestSpeed(OpenWindow& w);

// Zoom steps in for the zoomed playback figures: 1.25^6, 381 %, the step nearest 4x.
constexpr int kZoomedSteps = 6;
