// The recovery's one pass over a 4 GiB card image against reading the image with cat,
// in the same run with the page cache in the same state for both: every frame checked
// in full (header, end marker, a strict decode) and the SHA-256 of every byte read.
// Reported: the pass's time over cat's (the target is at most 1.25), and the peak
// resident memory the pass added. The image is made on the fly and removed.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

#include "recording/file_rules.h"
#include "salvage/card_layout.h"
#include "salvage/frame_finder.h"
#include "salvage/source_stream.h"
#include "tools/recording_writer.h"

namespace {

constexpr std::uint32_t kFrames = 65535;  // a whole 4 GiB recording

const std::string& ImagePath() {
  static const std::string path = [] {
    const std::string p = "/var/tmp/vantrel-recovery-bench-" + std::to_string(::getpid()) + ".img";
    // Sixty-four pictures of the recorder's size, each block with its own header.
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int i = 0; i < 64; ++i) pictures.push_back(EncodeTestPicture(i, 640, 480, 85, 12));
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    RecordingSpec spec;
    for (std::uint32_t i = 0; i < kFrames; ++i) {
      const auto& picture = pictures[i % pictures.size()];
      const FrameBlock block =
          MakeFrameBlock(TestFrameHeader(spec, static_cast<int>(i), static_cast<std::uint32_t>(picture.size())), picture);
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    }
    return p;
  }();
  return path;
}

struct RemoveImage {
  ~RemoveImage() {
    std::error_code ignored;
    std::filesystem::remove(ImagePath(), ignored);
  }
};

double g_catSeconds = 0;

long PeakKilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_CatImage(benchmark::State& state) {
  const std::string command = "cat '" + ImagePath() + "' > /dev/null";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("cat failed");
    g_catSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames * kFrameBlockSize);
}

void BM_RecoveryPass(benchmark::State& state) {
  const long before = PeakKilobytes();
  std::uint64_t found = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const FileHandle source = OpenHeldForReading(ImagePath());
    const auto size = static_cast<std::uint64_t>(source.size());
    std::atomic<bool> stop{false};
    SourceStream stream(source, size, stop);
    const CardLayout layout = FindCardLayout(source, size);
    std::vector<FoundBlock> blocks;
    FindFrames(stream, source, size, layout, [](const std::uint8_t*, FoundBlock&) { return true; }, stop, nullptr,
               blocks);
    benchmark::DoNotOptimize(stream.finish());
    found = blocks.size();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames * kFrameBlockSize);
  state.counters["frames_found"] = static_cast<double>(found);
  state.counters["ratio_to_cat"] = g_catSeconds > 0 ? seconds / g_catSeconds : 0;
  state.counters["peak_rss_added_MiB"] = static_cast<double>(PeakKilobytes() - before) / 1024.0;
}

// cat first, then the pass, each once more after a warm-up read, so both see a warm cache.
BENCHMARK(BM_CatImage)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecoveryPass)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatImage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecoveryPass)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  RemoveImage removeAtEnd;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
