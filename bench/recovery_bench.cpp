// Recovery's figures, each measured against a baseline in the same run:
// - the one pass over a 4 GiB card image (every frame checked in full: header, end
//   marker, a strict decode; the SHA-256 of every byte read) against reading the image
//   with cat, both read from the disk. Before each read the image's pages are written
//   back and dropped from the page cache, and mincore shows none left; the pass, cat and
//   the SHA-256 alone take turns going first over a few rounds, and the figures are the
//   rounds' medians. The reads and the SHA-256 alone, on the pass's two threads, are the
//   floor any pass that hashes the image stands on (one SHA-256 cannot be spread over
//   processors). The target, at most 1.25, is against the slower of cat and that floor:
//   where the disk reads faster than one processor hashes, the SHA-256 is the limit. The
//   strict checks' cost in core-seconds, spread over every processor, is reported beside;
// - the same pass against cat with the disk's reads held to a card reader's rate
//   (300 MB/s, a fast USB 3 reader; Linux's block I/O throttle on this process), the
//   rate at which recovery reads a card: at most 1.25, as the recovery is asked to be;
// - the same from a warm page cache (reported: then the SHA-256 alone takes several
//   times cat's time, which the `sha256_floor` figure shows);
// - the peak resident memory of a whole recovery of the image by the command-line
//   program over that program doing nothing (at most 64 MiB);
// - the peak resident memory of what recovery holds after its pass (the found blocks
//   arranged into recordings and listed) for a card of 128 GiB, over the same for an
//   empty one: none of it grows with the card (at most 64 MiB);
// - the pictures of a recording deleted from a fragmented FAT16 card that recovery gives
//   back, against those the general-purpose carver PhotoRec finds on the same image
//   (reported; skipped with a line when PhotoRec is not installed).
// The images are made on the fly and removed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "bench/figures.h"
#include "recording/file_rules.h"
#include "recording/recording_format.h"
#include "salvage/card_layout.h"
#include "salvage/frame_check.h"
#include "salvage/frame_finder.h"
#include "salvage/picture_checks.h"
#include "salvage/read_ahead.h"
#include "salvage/recovery.h"
#include "salvage/source_stream.h"
#include "tests/card_images.h"
#include "tests/test_support.h"
#include "tools/recording_writer.h"

namespace {

constexpr std::uint32_t kFrames = 65535;  // a whole 4 GiB recording
constexpr std::uint64_t kImageBytes = std::uint64_t{kFrames} * kFrameBlockSize;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool g_imageMade = false;

const std::string& ImagePath() {
  static const std::string path = [] {
    const std::string p = "/var/tmp/vantrel-recovery-bench-" + std::to_string(::getpid()) + ".img";
    g_imageMade = true;
    // Sixty-four pictures of the recorder's size, each block with its own header.
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int i = 0; i < 64; ++i) pictures.push_back(EncodeTestPicture(i, 640, 480, 85, 12));
    {
      std::ofstream out(p, std::ios::binary | std::ios::trunc);
      RecordingSpec spec;
      for (std::uint32_t i = 0; i < kFrames; ++i) {
        const auto& picture = pictures[i % pictures.size()];
        const FrameBlock block = MakeFrameBlock(
            TestFrameHeader(spec, static_cast<int>(i), static_cast<std::uint32_t>(picture.size())), picture);
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
      }
    }
    // On the disk, so that its pages can be dropped from the cache.
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      ::fdatasync(fd);
      ::close(fd);
    }
    return p;
  }();
  return path;
}

struct RemoveImage {
  ~RemoveImage() {
    if (!g_imageMade) return;
    std::error_code ignored;
    std::filesystem::remove(ImagePath(), ignored);
  }
};

// The image's pages resident in the page cache.
std::uint64_t ResidentPages(int fd, std::uint64_t size) {
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return size;  // unknown: counted as resident
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((size + page - 1) / page);
  std::uint64_t count = resident.size();
  if (::mincore(map, size, resident.data()) == 0) {
    count = static_cast<std::uint64_t>(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; }));
  }
  ::munmap(map, size);
  return count;
}

// Writes the image's pages back and drops them from the page cache (the image's alone),
// so that the next read of it comes from the disk: DONTNEED leaves a dirty page in place.
// False when some page stays resident.
bool DropFromCache(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool dropped = false;
  for (int attempt = 0; attempt < 5 && !dropped; ++attempt) {
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    dropped = ResidentPages(fd, kImageBytes) == 0;
  }
  ::close(fd);
  return dropped;
}

// The folder this program is in.
std::filesystem::path ProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// Runs `arguments` under GNU time, its output thrown away; the peak resident memory it
// reached in KiB, or -1 when it did not start or exited with a status other than
// `wanted`. A program started from this one straight away would count this program's
// own peak as its own: Linux keeps a process's peak across the exec.
long PeakKilobytesOf(const std::vector<std::string>& arguments, int wanted, const TempDir& dir) {
  const std::string peak = dir.file("peak");
  std::string command = "/usr/bin/time -f %M -o '" + peak + "'";
  for (const std::string& a : arguments) command += " '" + a + "'";
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != wanted) return -1;
  long kilobytes = -1;
  std::ifstream(peak) >> kilobytes;
  return kilobytes;
}

double CatSeconds() {
  const std::string command = "cat '" + ImagePath() + "' > /dev/null";
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  return Seconds(start);
}

// The pass as recovery runs it, its found blocks kept nowhere; its time, and the
// frames found in `found`.
double PassSeconds(std::uint64_t& found) {
  const auto start = std::chrono::steady_clock::now();
  const FileHandle source = OpenHeldForReading(ImagePath());
  const auto size = static_cast<std::uint64_t>(source.size());
  std::atomic<bool> stop{false};
  SourceStream stream(source, size, stop);
  const CardLayout layout = FindCardLayout(source, size);
  found = 0;
  FindFrames(stream, source, size, layout, [&](const std::uint8_t*, FoundBlock&) { return ++found > 0; }, stop,
             nullptr);
  benchmark::DoNotOptimize(stream.finish());
  return Seconds(start);
}

// The image's reads and SHA-256 alone, as the pass does them (reading on one thread,
// hashing the same buffers on another): the least any pass that hashes it takes.
double Sha256Seconds() {
  const auto start = std::chrono::steady_clock::now();
  const FileHandle source = OpenHeldForReading(ImagePath());
  std::atomic<bool> stop{false};
  SourceStream stream(source, static_cast<std::uint64_t>(source.size()), stop);
  {
    ReadAhead reads(stream, kReadBytes, 0, kReadsAhead);
    for (ReadAhead::Chunk chunk = reads.next(); chunk.size > 0; chunk = reads.next()) reads.giveBack(chunk);
  }
  benchmark::DoNotOptimize(stream.finish());
  if (stream.bytesRead() != kImageBytes) return -1;
  return Seconds(start);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double MegabytesPerSecond(double seconds) { return static_cast<double>(kImageBytes) / seconds / 1e6; }

// The strict checks' cost, one thread, from memory: the core-seconds the checks of every
// block of the image take (the pictures repeat, so a few rounds of them tell it).
double CheckCoreSeconds() {
  std::vector<FrameBlock> blocks;
  RecordingSpec spec;
  for (int i = 0; i < 64; ++i) {
    const std::vector<std::uint8_t> picture = EncodeTestPicture(i, 640, 480, 85, 12);
    blocks.push_back(MakeFrameBlock(TestFrameHeader(spec, i, static_cast<std::uint32_t>(picture.size())), picture));
  }
  constexpr int kRoundsOfPictures = 8;
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < kRoundsOfPictures; ++round) {
    for (const FrameBlock& block : blocks) {
      const std::uint32_t length = StampFromHeader(block.data()).jpegLength;
      benchmark::DoNotOptimize(PictureIsWhole(block.data() + kFrameHeaderSize, length));
      benchmark::DoNotOptimize(DigestsOfBlock(block.data(), length));
    }
  }
  return Seconds(start) / (kRoundsOfPictures * blocks.size()) * kFrames;
}

// The seconds of each of `sides` in each of `rounds`, every one read from the disk (the
// image's pages dropped from the cache first), the side going first turning from round
// to round: times[round][side]. Empty, the benchmark skipped, when pages stay in the
// cache or a side fails (its time not above 0).
std::vector<std::vector<double>> TimedFromDisk(benchmark::State& state, int rounds,
                                               const std::vector<std::function<double()>>& sides) {
  std::vector<std::vector<double>> times(rounds, std::vector<double>(sides.size(), 0));
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn < sides.size(); ++turn) {
      const std::size_t side = (round + turn) % sides.size();
      if (!DropFromCache(ImagePath())) {
        state.SkipWithError("the image's pages stay in the page cache");
        return {};
      }
      times[round][side] = sides[side]();
      if (times[round][side] <= 0) {
        state.SkipWithError("cat or a read failed, or frames were missed");
        return {};
      }
    }
  }
  return times;
}

// The pass's seconds, or -1 when it missed frames.
double WholePassSeconds() {
  std::uint64_t found = 0;
  const double seconds = PassSeconds(found);
  return found == kFrames ? seconds : -1;
}

// Rounds of the pass, cat and the SHA-256 alone, each read from the disk; which goes
// first turns from round to round, and the figures are the rounds' medians.
constexpr int kDiskRounds = 5;

void BM_RecoveryPassFromDisk(benchmark::State& state) {
  double load[1] = {0};
  ::getloadavg(load, 1);
  for (auto _ : state) {
    std::vector<double> passes, cats, hashes, passOverCat, hashOverCat, passOverFloor;
    const auto rounds = TimedFromDisk(state, kDiskRounds, {WholePassSeconds, CatSeconds, Sha256Seconds});
    if (rounds.empty()) return;
    for (const std::vector<double>& seconds : rounds) {
      passes.push_back(seconds[0]);
      cats.push_back(seconds[1]);
      hashes.push_back(seconds[2]);
      passOverCat.push_back(seconds[0] / seconds[1]);
      hashOverCat.push_back(seconds[2] / seconds[1]);
      passOverFloor.push_back(seconds[0] / std::max(seconds[1], seconds[2]));
    }
    // The target stands on the higher of the two limits: cat's, and the one SHA-256's.
    Report(state, "recovery_from_disk_floor_ratio", Median(passOverFloor), 1.25, "");
    ReportOnly(state, "recovery_from_disk_ratio", Median(passOverCat));
    ReportOnly(state, "recovery_from_disk_sha256_floor_ratio", Median(hashOverCat));
    ReportOnly(state, "recovery_from_disk_mb_per_s", MegabytesPerSecond(Median(passes)));
    ReportOnly(state, "cat_from_disk_mb_per_s", MegabytesPerSecond(Median(cats)));
    ReportOnly(state, "sha256_from_disk_mb_per_s", MegabytesPerSecond(Median(hashes)));
  }
  const unsigned processors = std::clamp(std::thread::hardware_concurrency(), 1u, kMostCheckThreads);
  const double checks = CheckCoreSeconds();
  ReportOnly(state, "recovery_check_threads", processors);
  ReportOnly(state, "recovery_checks_core_seconds", checks);
  ReportOnly(state, "recovery_checks_floor_mb_per_s", MegabytesPerSecond(checks / processors));
  ReportOnly(state, "load_average_at_start", load[0]);
  ::getloadavg(load, 1);
  ReportOnly(state, "load_average_at_end", load[0]);
}

// Holds this process's reads of the disk under `path`, and its children's, to `bytes` a
// second while it lives, with a block I/O throttle group of its own (cgroup v1 blkio).
class ReadRateLimit {
 public:
  ReadRateLimit(const std::string& path, std::uint64_t bytes) {
    const std::string root = "/sys/fs/cgroup/blkio";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !std::filesystem::exists(root + "/blkio.throttle.read_bps_device")) {
      m_why = "no block I/O throttle (cgroup v1 blkio) on this machine";
      return;
    }
    // Throttle rules take a whole disk: a partition's disk is the folder above it.
    std::string device = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    const std::string sysfs = "/sys/dev/block/" + device;
    if (std::filesystem::exists(sysfs + "/partition")) std::ifstream(sysfs + "/../dev") >> device;
    m_group = root + "/vantrel-bench-" + std::to_string(::getpid());
    std::error_code error;
    if (!std::filesystem::create_directory(m_group, error) ||
        !Write(m_group + "/blkio.throttle.read_bps_device", device + " " + std::to_string(bytes)) ||
        !Write(m_group + "/cgroup.procs", std::to_string(::getpid()))) {
      m_why = "the block I/O throttle could not be set (not root?)";
    }
  }
  ~ReadRateLimit() {
    if (m_group.empty()) return;
    Write("/sys/fs/cgroup/blkio/cgroup.procs", std::to_string(::getpid()));
    ::rmdir(m_group.c_str());
  }
  const std::string& unavailable() const { return m_why; }

 private:
  static bool Write(const std::string& file, const std::string& text) {
    std::ofstream out(file);
    out << text << std::flush;
    return static_cast<bool>(out);
  }
  std::string m_group;
  std::string m_why;
};

constexpr std::uint64_t kCardReaderBytesPerSecond = 300'000'000;
constexpr int kCardRateRounds = 3;

void BM_RecoveryPassAtCardReaderRate(benchmark::State& state) {
  ImagePath();
  const ReadRateLimit limit(ImagePath(), kCardReaderBytesPerSecond);
  if (!limit.unavailable().empty()) {
    std::printf("The pass at a card reader's rate: skipped, %s\n", limit.unavailable().c_str());
    return;
  }
  for (auto _ : state) {
    std::vector<double> passes, cats, passOverCat;
    const auto rounds = TimedFromDisk(state, kCardRateRounds, {WholePassSeconds, CatSeconds});
    if (rounds.empty()) return;
    for (const std::vector<double>& seconds : rounds) {
      passes.push_back(seconds[0]);
      cats.push_back(seconds[1]);
      passOverCat.push_back(seconds[0] / seconds[1]);
    }
    Report(state, "recovery_at_card_reader_rate_ratio", Median(passOverCat), 1.25, "");
    ReportOnly(state, "recovery_at_card_reader_rate_mb_per_s", MegabytesPerSecond(Median(passes)));
    ReportOnly(state, "cat_at_card_reader_rate_mb_per_s", MegabytesPerSecond(Median(cats)));
  }
}

void BM_RecoveryMemory(benchmark::State& state) {
  const std::filesystem::path programs = ProgramFolder();
  const std::string recover = (programs.parent_path() / "vantrel-recover").string();
  const std::string arrange = (programs / "arrange-memory").string();
  constexpr std::uint64_t kCardBlocks = 2 * 1024 * 1024;  // 128 GiB of blocks
  for (auto _ : state) {
    const TempDir dir;
    const std::string output = dir.file("recovered");
    std::filesystem::create_directory(output);
    // Usage refused: the program started with nothing to do.
    const long idle = PeakKilobytesOf({recover}, 2, dir);
    const long whole = PeakKilobytesOf({recover, ImagePath(), output}, 0, dir);
    std::error_code ignored;
    std::filesystem::remove_all(output, ignored);
    const long none = PeakKilobytesOf({arrange, "0", dir.path()}, 0, dir);
    const long card = PeakKilobytesOf({arrange, std::to_string(kCardBlocks), dir.path()}, 0, dir);
    const long image = PeakKilobytesOf({arrange, std::to_string(kFrames), dir.path()}, 0, dir);
    if (idle < 0 || whole < 0 || none < 0 || card < 0 || image < 0) {
      state.SkipWithError("vantrel-recover or arrange-memory failed, or GNU time is not installed (Debian package time)");
      return;
    }
    Report(state, "recovery_whole_peak_rss_added_MiB", static_cast<double>(whole - idle) / 1024.0, 64, " MiB");
    Report(state, "recovery_arranging_128GiB_card_peak_rss_added_MiB", static_cast<double>(card - none) / 1024.0, 64,
           " MiB");
    ReportOnly(state, "recovery_arranging_4GiB_card_peak_rss_added_MiB", static_cast<double>(image - none) / 1024.0);
  }
}

void BM_RecoveryPassFromCache(benchmark::State& state) {
  for (auto _ : state) {
    CatSeconds();  // the image in the page cache
    const double cat = CatSeconds();
    std::uint64_t found = 0;
    const double pass = PassSeconds(found);
    const double hash = Sha256Seconds();
    if (cat <= 0 || hash <= 0 || found != kFrames) {
      state.SkipWithError("cat or a read failed, or frames were missed");
      return;
    }
    ReportOnly(state, "recovery_from_cache_ratio", pass / cat);
    ReportOnly(state, "recovery_from_cache_sha256_floor_ratio", hash / cat);
  }
}

// Every picture of a recording on a fragmented FAT16 card, deleted (0) or quick-formatted
// over (1): how many recovery gives back, how many PhotoRec carves, byte for byte.
void BM_PicturesFoundOnAFragmentedCard(benchmark::State& state) {
  const bool formatted = state.range(0) == 1;
  const std::string figure = formatted ? "formatted_card_pictures" : "deleted_card_pictures";
  for (auto _ : state) {
    TempDir dir;
    RecordingSpec spec;
    spec.frames = 60;
    spec.writeIndex = false;
    const std::string recording = dir.file("VIDEO01.DAT");
    std::string why;
    if (!WriteRecording(recording, spec) || !CardToolsPresent(why)) {
      state.SkipWithError(why.empty() ? "the recording could not be made" : why.c_str());
      return;
    }
    const std::string card = CardImage({"mkfs:16:64:163840", "fill:200:32768", "delete-odd", "copy:{0}:VIDEO01.DAT",
                                        formatted ? "format" : "delete:VIDEO01.DAT"},
                                       {recording}, why);
    if (card.empty()) {
      state.SkipWithError(why.c_str());
      return;
    }
    const std::vector<std::uint8_t> original = ReadFileBytes(recording);
    std::vector<std::vector<std::uint8_t>> pictures;
    for (std::uint32_t i = 0; i < FrameCount(original.size()); ++i) pictures.push_back(PictureBytes(original, i));
    ReportOnly(state, figure, static_cast<double>(pictures.size()));

    // Recovery's: the pictures in the recordings written.
    const std::string ours = dir.file("ours");
    std::filesystem::create_directory(ours);
    std::atomic<bool> stop{false};
    const RecoveryResult result = RecoverRecordings({card, ours, "recovery_bench"}, stop, nullptr);
    std::set<std::vector<std::uint8_t>> recovered;
    for (const std::string& path : result.recordingPaths) {
      const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
      for (std::uint32_t i = 0; i < FrameCount(bytes.size()); ++i) recovered.insert(PictureBytes(bytes, i));
    }
    ReportOnly(state, figure + "_recovered",
               static_cast<double>(std::count_if(pictures.begin(), pictures.end(),
                                                 [&](const auto& p) { return recovered.count(p) != 0; })));

    // PhotoRec's, JPEG only, over the whole image: a carved file counts when it starts
    // with one of the pictures (it may run on past the end marker).
    if (std::system("command -v photorec >/dev/null") != 0) {
      std::printf("PhotoRec is not installed (Debian package testdisk): its count is left out\n");
      continue;
    }
    const std::string carved = dir.file("photorec");
    std::filesystem::create_directory(carved);
    const std::string command = "photorec /d '" + carved + "/f' /cmd '" + card +
                                "' partition_none,fileopt,everything,disable,jpg,enable,wholespace,search"
                                " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("photorec failed");
      return;
    }
    std::vector<std::vector<std::uint8_t>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(carved)) {
      if (entry.is_regular_file() && entry.path().extension() == ".jpg") files.push_back(ReadFileBytes(entry.path().string()));
    }
    const auto carvedWhole = [&](const std::vector<std::uint8_t>& picture) {
      return std::any_of(files.begin(), files.end(), [&](const std::vector<std::uint8_t>& file) {
        return file.size() >= picture.size() && std::equal(picture.begin(), picture.end(), file.begin());
      });
    };
    ReportOnly(state, figure + "_photorec",
               static_cast<double>(std::count_if(pictures.begin(), pictures.end(), carvedWhole)));
    ReportOnly(state, figure + "_photorec_files", static_cast<double>(files.size()));
  }
}

BENCHMARK(BM_PicturesFoundOnAFragmentedCard)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecoveryPassFromDisk)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecoveryPassAtCardReaderRate)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecoveryMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecoveryPassFromCache)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  RemoveImage removeAtEnd;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return PrintFigures();
}
