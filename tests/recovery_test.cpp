// Recovering recordings from card images made with the real tools: every frame comes
// back byte for byte, the source stays exactly as it was, and the output opens in the
// player as any recording. Faults: noise that looks like frames, read errors, a stalled
// source with a cancel, a full disk, names already taken.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>

#include "export/sha256.h"
#include "recording/open_recording.h"
#include "salvage/card_layout.h"
#include "salvage/frame_finder.h"
#include "salvage/recovery.h"
#include "salvage/recovery_texts.h"
#include "tests/card_images.h"
#include "tests/fake_frame_view.h"
#include "tests/stall_mount.h"
#include "tests/test_support.h"
#include "tools/recording_writer.h"

namespace {

// Reads the whole file into memory and gives its SHA-256 as hex text. The scenario test compares
// it directly with `result.sourceDigest` and looks for it in the report, so both must use the same
// hex spelling.
std::string DigestOfFile(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  return HexOf(Sha256Of(bytes.data(), bytes.size()));
}

// A file that cannot be opened gives an empty string, so a missing report or list shows up as a
// failed check on its contents, not as an error here. Binary mode keeps the bytes as they are on
// disk.
std::string Text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Counts newline characters, so a last line without one would not be counted.
std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// Every name in a folder, its subfolders' too, as paths relative to it.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  // Folders are listed as names of their own, besides the files in them, so an empty folder left
  // behind is noticed too.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.insert(std::filesystem::relative(entry.path(), folder).string());
  }
  return names;
}

// Runs a recovery to its end on the calling thread: `stop` is local and stays false. Tests that
// cancel or choose `checkThreads` call RecoverRecordings themselves.
RecoveryResult Recover(const std::string& source, const std::string& output) {
  std::atomic<bool> stop{false};
  return RecoverRecordings({source, output, "recovery_test"}, stop, nullptr);
}

// A recording of `frames` full-size frames starting at `hour`:00:00, as the recorder
// writes it; its pictures are large enough to span two 32 KiB clusters.
std::string MakeRecording(const TempDir& dir, const std::string& name, int frames, int hour, int texture = 12) {
  RecordingSpec spec;
  spec.frames = frames;
  spec.hour = hour;
  spec.minute = 0;
  spec.second = 0;
  spec.texture = texture;
  spec.writeIndex = false;
  const std::string path = dir.file(name);
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be used
  // in a function that returns a string. After a failure the path is still returned and the test
  // goes on.
  EXPECT_TRUE(WriteRecording(path, spec));
  return path;
}

// What a scenario's source should give back.
struct Expected {
  // The defaults describe a plain success with nothing joined, partial or repeated, so a scenario
  // sets just what differs.
  RecoveryOutcome outcome = RecoveryOutcome::Written;
  // The recordings' bytes, in output order.
  std::vector<std::string> recordings;
  std::uint64_t joined = 0;
  std::uint64_t partial = 0;
  std::uint64_t duplicates = 0;
};

// One row of the scenario test. `make` runs inside the test, so it can use the test's own
// temporary folder and report through `why`.
struct Scenario {
  const char* description;
  // Makes the source in `dir`; fills `expected`; an empty path skips with `why`.
  std::function<std::string(const TempDir& dir, Expected& expected, std::string& why)> make;
};

// An empty result with "not installed" in `why` makes the callers' tests skip; an empty result
// with another reason makes them fail. `files` are the recordings that the steps name as {0}, {1}
// and so on.
std::string CardWith(const std::vector<std::string>& steps, const std::vector<std::string>& files, std::string& why) {
  if (!CardToolsPresent(why)) return {};
  return CardImage(steps, files, why);
}

// Fills the card with 200 files of 32 KiB, one cluster each, then deletes every other one. That
// leaves 100 free holes of one cluster, so a file copied next is scattered over them before it
// reaches the free space behind.
const std::vector<std::string> kFragmentedFat16 = {"mkfs:16:64:163840", "fill:200:32768", "delete-odd"};

// Builds a scenario in which a 60-frame recording is copied into the holes and `lastStep` then
// takes away its directory entry's use. The lambda keeps the bare pointer, so `lastStep` must
// outlive the scenario; the callers pass string literals.
Scenario FragmentedCard(const char* description, const char* lastStep) {
  return {description, [lastStep](const TempDir& dir, Expected& e, std::string& why) {
            const std::string recording = MakeRecording(dir, "VIDEO01.DAT", 60, 15);
            // A copy, since the shared list is also the start of other cards.
            std::vector<std::string> steps = kFragmentedFat16;
            steps.push_back("copy:{0}:VIDEO01.DAT");
            steps.push_back(lastStep);
            e.recordings = {recording};
            // 100 one-cluster holes: the first 50 blocks are split in two.
            e.joined = 50;
            return CardWith(steps, {recording}, why);
          }};
}

// Writes `recording`'s clusters into the holes of a fresh exFAT image: every other
// cluster from cluster 10 for the first `holes` clusters, then one after another.
std::string FragmentedExFat(const TempDir& dir, const std::string& recording, std::string& why) {
  // Just an empty exFAT card is asked of the tools; the clusters are placed by hand below, because
  // the test needs to know exactly which ones the recording takes.
  const std::string formatted = CardWith({"exfat:32:65536"}, {}, why);
  if (formatted.empty()) return {};
  const std::string image = dir.file("exfat.img");
  // The writes go to a copy in the test's folder, so the image that CardWith returned keeps its
  // contents.
  std::filesystem::copy_file(formatted, image);
  CardLayout layout;
  {
    const FileHandle file = OpenHeldForReading(image);
    // The cluster size and positions come from the same layout code that the recovery uses. The
    // inner scope ends the read handle's life before the image is opened for writing.
    layout = FindCardLayout(file, static_cast<std::uint64_t>(file.size()));
  }
  const std::vector<std::uint8_t> bytes = ReadFileBytes(recording);
  // `in` together with `out` opens the existing image without emptying it; `out` alone would cut
  // it to zero bytes.
  std::fstream out(image, std::ios::in | std::ios::out | std::ios::binary);
  // Whole clusters only: the division drops a remainder. The scenario's 30 blocks of two 32 KiB
  // clusters give 60, with nothing left over.
  const std::size_t clusters = bytes.size() / layout.clusterBytes;
  for (std::size_t i = 0; i < clusters; ++i) {
    // Pieces 0 to 39 go to clusters 10, 12, ... 88, so each of the first 20 blocks is split in
    // two. Piece 40 goes to cluster 130 and piece 59 to 149, in one run, so the last ten blocks
    // lie whole. No cluster is used twice.
    const std::uint64_t cluster = i < 40 ? 10 + 2 * i : 90 + i;
    // Only cluster contents are written. The card gets no directory entry for the recording, so
    // the blocks can be found by their contents alone.
    out.seekp(static_cast<std::streamoff>(layout.clusterStart(static_cast<std::uint32_t>(cluster))));
    out.write(reinterpret_cast<const char*>(bytes.data() + i * layout.clusterBytes),
              static_cast<std::streamsize>(layout.clusterBytes));
  }
  // A failed seek or write stays set in the stream, so one check after the loop covers every
  // cluster. What is still buffered goes to the image when `out` is destroyed on return, before
  // the caller reads it.
  return out ? image : std::string();
}

// Bytes that look like frames at first sight but are not: MPEG audio frames (FF FB),
// random bytes, a whole JPEG that is not in a frame, a block with a good header whose
// picture is another frame's halves.
std::string Noise(const TempDir& dir) {
  std::vector<std::uint8_t> bytes;
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  // A linear congruential generator on 32 bits, where overflow wraps by definition. The callers
  // take its top byte, since the low bits of such a generator repeat after short periods.
  const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int frame = 0; frame < 2000; ++frame) {  // 417-byte frames of 128 kbit/s audio at 44.1 kHz
    const std::uint8_t head[] = {0xFF, 0xFB, 0x90, 0x64};
    bytes.insert(bytes.end(), head, head + 4);
    for (int i = 4; i < 417; ++i) bytes.push_back(static_cast<std::uint8_t>(next() >> 24));
  }
  // Zeros up to the next 512-byte sector, so that the next piece starts on a sector: 2000 * 417 =
  // 834000 bytes become 834048.
  bytes.resize((bytes.size() + 511) / 512 * 512);
  for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<std::uint8_t>(next() >> 24));
  bytes.resize((bytes.size() + 511) / 512 * 512);
  // A decodable picture with no frame header before it. It starts on a sector after the padding
  // above, and must still not be taken for a frame.
  const std::vector<std::uint8_t> loose = EncodeTestPicture(3, 640, 480, 85, 12);
  bytes.insert(bytes.end(), loose.begin(), loose.end());
  bytes.resize((bytes.size() + 511) / 512 * 512);
  // FF FB followed by a picture, but the date's fields are out of range.
  FrameHeader header = TestFrameHeader(RecordingSpec{}, 0, static_cast<std::uint32_t>(loose.size()));
  // The length in the header fits the picture that follows, so it is the impossible month that has
  // to rule this block out.
  header.month = 0;
  const FrameBlock block = MakeFrameBlock(header, loose);
  bytes.insert(bytes.end(), block.begin(), block.end());
  const std::string path = dir.file("noise.img");
  EXPECT_TRUE(WriteFileBytes(path, bytes));
  return path;
}

// Carries no state; it only gives the test its Scenario parameter.
class RecoveryScenarioTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(RecoveryScenarioTest, GivesBackEveryFrameAndLeavesTheSourceAsItWas) {
  TempDir dir;
  Expected expected;
  std::string why;
  const std::string source = GetParam().make(dir, expected, why);
  // Absent card tools skip the test. A card that could not be made for another reason falls
  // through to the assertion below and fails.
  if (source.empty() && !why.empty() && why.find("not installed") != std::string::npos) GTEST_SKIP() << why;
  ASSERT_FALSE(source.empty()) << why;
  // Taken before the run, so that it can be held against both the source afterwards and the digest
  // that the recovery reports.
  const std::string before = DigestOfFile(source);
  const std::string output = dir.file("out");
  std::filesystem::create_directory(output);

  const RecoveryResult result = Recover(source, output);

  EXPECT_EQ(DigestOfFile(source), before) << "the source was changed";
  // Stops here on a wrong outcome: the paths and counts checked below would mean nothing.
  ASSERT_EQ(result.outcome, expected.outcome) << GetParam().description << ": " << result.message;
  EXPECT_EQ(result.sourceDigest, before) << "the report's digest is that of every byte of the source";
  EXPECT_EQ(result.counts.joined, expected.joined);
  EXPECT_EQ(result.counts.partial, expected.partial);
  EXPECT_EQ(result.counts.duplicatesDropped, expected.duplicates);
  // The loop below indexes `recordingPaths` by the expected recordings, so the counts must agree
  // first. With NoneFound both are empty and the loop does not run.
  ASSERT_EQ(result.recordingPaths.size(), expected.recordings.size());
  const std::string report = Text(result.reportPath);
  // Checked for each outcome in the table: a run that finds no frame still writes a report with
  // the source's digest.
  EXPECT_NE(report.find(before), std::string::npos) << report;

  for (std::size_t r = 0; r < expected.recordings.size(); ++r) {
    const std::string& path = result.recordingPaths[r];
    const std::vector<std::uint8_t> original = ReadFileBytes(expected.recordings[r]);
    const std::vector<std::uint8_t> recovered = ReadFileBytes(path);
    // The count comes from the original's size, so it does not lean on what the recovery says it
    // found.
    const std::uint32_t frames = FrameCount(original.size());
    // Equal sizes keep the block comparisons below inside `recovered`, and show that nothing was
    // added, such as the garbage after a cut recording.
    ASSERT_EQ(recovered.size(), original.size()) << path;
    for (std::uint32_t i = 0; i < frames; ++i) {
      // Compared block by block, so that a failure names the block that differs.
      EXPECT_EQ(std::memcmp(recovered.data() + FrameBlockOffset(i), original.data() + FrameBlockOffset(i),
                            kFrameBlockSize),
                0)
          << GetParam().description << ": block " << i << " of " << path;
    }
    // The player opens it as any recording: the counts and frame 0.
    PlayerState state;
    state.paths = PathsFromStartDir(dir.path());
    FakeFrameView view;
    // The callback hands the recovered file's path to the player's own opening code, which must
    // accept it without special treatment.
    ASSERT_EQ(OpenRecordingFrom(state, view, [&] { return path; }), OpenOutcome::Opened);
    EXPECT_EQ(view.totalText, std::to_string(frames));
    // The expected number is read from the header of the original's last block, not assumed to be
    // `frames - 1`.
    EXPECT_EQ(view.lastFrameText, std::to_string(ParseFrameHeader(original.data() + FrameBlockOffset(frames - 1)).frameNumber));
    EXPECT_EQ(view.frameNumberText, "0");
    // The zero is part of the text, so these names hold for up to nine recordings in a scenario.
    const std::string list = Text(output + "/RECOVERED_0" + std::to_string(r + 1) + ".csv");
    // One heading line and one line for each frame: 12 frames make 13 lines.
    EXPECT_EQ(Lines(list), frames + 1u) << list.substr(0, 300);
  }
  // Nothing but the results is left: no temporaries, no block store.
  std::set<std::string> wanted{NameOf(result.reportPath)};
  for (std::size_t r = 0; r < expected.recordings.size(); ++r) {
    const std::string name = "RECOVERED_0" + std::to_string(r + 1);
    // Four names for each recording: its folder, the recording and INDEX.CFG inside it, and the
    // list beside the folder. Comparing whole sets catches both a missing file and a leftover one.
    wanted.insert({name, name + "/" + name + ".DAT", name + "/INDEX.CFG", name + ".csv"});
  }
  EXPECT_EQ(Names(output), wanted);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, RecoveryScenarioTest,
    ::testing::Values(
        Scenario{"a recording whose end is garbage",
                 [](const TempDir& dir, Expected& e, std::string&) {
                   const std::string recording = MakeRecording(dir, "A.DAT", 12, 15);
                   std::vector<std::uint8_t> bytes = ReadFileBytes(recording);
                   // A repeating pattern with no connection to the recording. The output must end
                   // at the twelfth block, because its size has to equal the original's.
                   for (int i = 0; i < 700000; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 131 >> 3));
                   EXPECT_TRUE(WriteFileBytes(dir.file("cut.img"), bytes));
                   e.recordings = {recording};
                   return dir.file("cut.img");
                 }},
        FragmentedCard("a file never closed (size 0) on a fragmented FAT16 card", "unclose:VIDEO01.DAT"),
        FragmentedCard("a file deleted from a fragmented FAT16 card", "delete:VIDEO01.DAT"),
        FragmentedCard("a fragmented FAT16 card quick-formatted over its recording", "format"),
        Scenario{"a file never closed on a FAT32 card of 2 KiB clusters: pieces joined along the table's chain",
                 [](const TempDir& dir, Expected& e, std::string& why) {
                   const std::string recording = MakeRecording(dir, "VIDEO01.DAT", 20, 15);
                   e.recordings = {recording};
                   // 200 * 2 KiB is 400 KiB. Six blocks of 64 KiB take 384 KiB of it, and the
                   // seventh starts in the last holes and ends behind them; later blocks lie
                   // whole.
                   e.joined = 7;  // 200 holes of 2 KiB: the first seven blocks in pieces
                   return CardWith({"gpt:2048", "mkfs:32:4:160000:2048", "fill:400:2048", "delete-odd",
                                    "copy:{0}:VIDEO01.DAT", "unclose:VIDEO01.DAT"},
                                   {recording}, why);
                 }},
        Scenario{"two recordings on one card, the frame numbers starting again",
                 [](const TempDir& dir, Expected& e, std::string& why) {
                   const std::string first = MakeRecording(dir, "VIDEO01.DAT", 15, 15);
                   // Both recordings number their frames from 0 but differ in hour and texture.
                   // Duplicates are expected to stay at 0, so an equal frame number alone must not
                   // make two frames the same.
                   const std::string second = MakeRecording(dir, "VIDEO02.DAT", 10, 17, 20);
                   e.recordings = {first, second};
                   return CardWith({"mkfs:16:64:163840", "copy:{0}:VIDEO01.DAT", "copy:{1}:VIDEO02.DAT"},
                                   {first, second}, why);
                 }},
        Scenario{"a recording in the holes of an exFAT card",
                 [](const TempDir& dir, Expected& e, std::string& why) {
                   const std::string recording = MakeRecording(dir, "VIDEO01.DAT", 30, 15);
                   e.recordings = {recording};
                   // 40 scattered clusters, two to a block.
                   e.joined = 20;
                   return FragmentedExFat(dir, recording, why);
                 }},
        Scenario{"a deleted copy beside the live one: each frame kept once",
                 [](const TempDir& dir, Expected& e, std::string&) {
                   const std::string recording = MakeRecording(dir, "A.DAT", 8, 15);
                   std::vector<std::uint8_t> bytes = ReadFileBytes(recording);
                   // A separate copy, since a vector must not be given its own elements as the
                   // range to insert.
                   const std::vector<std::uint8_t> again = bytes;
                   // Five empty sectors between the copies, so the second one starts on a sector
                   // but not at a multiple of the block size from the first.
                   bytes.resize(bytes.size() + 5 * 512, 0);
                   bytes.insert(bytes.end(), again.begin(), again.end());
                   EXPECT_TRUE(WriteFileBytes(dir.file("twice.img"), bytes));
                   e.recordings = {recording};
                   // All eight blocks of the second copy are dropped.
                   e.duplicates = 8;
                   return dir.file("twice.img");
                 }},
        Scenario{"audio frames, random bytes and a loose picture: no frame",
                 [](const TempDir& dir, Expected& e, std::string&) {
                   // `recordings` stays empty, so the test also checks that the report is the only
                   // thing in the output folder.
                   e.outcome = RecoveryOutcome::NoneFound;
                   return Noise(dir);
                 }}));

TEST(RecoveryPartialTest, AGoodHeaderWhosePictureCannotBeCompletedIsKeptFlagged) {
  TempDir dir;
  const std::string recording = MakeRecording(dir, "A.DAT", 6, 15);
  std::vector<std::uint8_t> bytes = ReadFileBytes(recording);
  // Block 2's picture loses its second half: nothing on the source completes it.
  std::memset(bytes.data() + FrameBlockOffset(2) + 30000, 0, kFrameBlockSize - 30000);
  ASSERT_TRUE(WriteFileBytes(dir.file("card.img"), bytes));
  const std::string output = dir.file("out");
  std::filesystem::create_directory(output);
  const RecoveryResult result = Recover(dir.file("card.img"), output);
  ASSERT_EQ(result.outcome, RecoveryOutcome::Written);
  EXPECT_EQ(result.counts.whole, 5u);
  EXPECT_EQ(result.counts.partial, 1u);
  ASSERT_EQ(result.recordingPaths.size(), 1u);
  const std::vector<std::uint8_t> recovered = ReadFileBytes(result.recordingPaths[0]);
  ASSERT_EQ(recovered.size(), bytes.size());
  // Compared with the damaged bytes, not with the recording: a partial frame is written just as it
  // lies on the source, in its place between blocks 1 and 3.
  EXPECT_EQ(std::memcmp(recovered.data(), bytes.data(), bytes.size()), 0);
  const std::string list = Text(output + "/RECOVERED_01.csv");
  // The leading newline ties the match to the start of a line. Frame 2 of a recording that begins
  // at 15:00:00 has the time 15:00:02.
  EXPECT_NE(list.find("\n2,2,2010/04/02,15:00:02,partial,"), std::string::npos) << list;
}

// The pictures are checked on worker threads; what is found must not depend on how many.
TEST(RecoveryThreadsTest, ManyCheckingThreadsWriteTheSameFilesAsOne) {
  TempDir dir;
  const std::string recording = MakeRecording(dir, "VIDEO01.DAT", 60, 15);
  std::string why;
  std::vector<std::string> steps = kFragmentedFat16;
  // The copy takes 120 clusters: 100 in the holes, which hold blocks 0 to 49, and 20 in one run
  // behind them, which hold blocks 50 to 59.
  steps.insert(steps.end(), {"copy:{0}:VIDEO01.DAT", "delete:VIDEO01.DAT"});
  const std::string card = CardWith(steps, {recording}, why);
  if (card.empty() && why.find("not installed") != std::string::npos) GTEST_SKIP() << why;
  ASSERT_FALSE(card.empty()) << why;
  std::vector<std::uint8_t> bytes = ReadFileBytes(card);
  // Block 55 lies whole in the image; a stray marker in the middle of its picture keeps
  // its end marker in place but fails the decode.
  const std::vector<std::uint8_t> original = ReadFileBytes(recording);
  const std::uint8_t* block55 = original.data() + FrameBlockOffset(55);
  // The first 1024 bytes, the header and the start of the picture, are enough to find the block in
  // the image without knowing where the card tools placed it.
  const auto where = std::search(bytes.begin(), bytes.end(), block55, block55 + 1024);
  ASSERT_NE(where, bytes.end());
  const std::uint32_t length = ParseFrameHeader(block55).jpegLength;
  where[kFrameHeaderSize + length / 2] = 0xFF;
  where[kFrameHeaderSize + length / 2 + 1] = 0xD0;
  // Audio frames, random bytes and a loose picture after the card's end.
  const std::vector<std::uint8_t> noise = ReadFileBytes(Noise(dir));
  // Growing the vector can move its storage and leave `where` dangling, so the marker has to be
  // written before this.
  bytes.insert(bytes.end(), noise.begin(), noise.end());
  const std::string source = dir.file("damaged.img");
  ASSERT_TRUE(WriteFileBytes(source, bytes));

  std::map<unsigned, std::map<std::string, std::string>> files;  // name -> bytes, per thread count
  for (const unsigned threads : {1u, 6u}) {
    const std::string output = dir.file("out" + std::to_string(threads));
    std::filesystem::create_directory(output);
    std::atomic<bool> stop{false};
    RecoveryRequest request{source, output, "recovery_test"};
    // The one setting that differs between the two runs.
    request.checkThreads = threads;
    const RecoveryResult result = RecoverRecordings(request, stop, nullptr);
    ASSERT_EQ(result.outcome, RecoveryOutcome::Written) << result.message;
    // Block 55 is not among the joined ones, so the damage leaves this count at 50.
    EXPECT_EQ(result.counts.joined, 50u) << threads << " threads";
    EXPECT_GE(result.counts.partial, 1u) << threads << " threads: the damaged block";
    for (const std::string& name : Names(output)) {
      // A folder has no contents to compare; the files in it have entries of their own.
      if (std::filesystem::is_directory(output + "/" + name)) continue;
      std::string text = Text(output + "/" + name);
      // The report's times of day are the one thing that differs.
      for (const char* line : {"Started: ", "Finished: "}) {
        const std::size_t at = text.find(line);
        // Removes the line from its label up to the newline, which stays, so the remaining lines
        // are still compared in place.
        if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
      }
      files[threads][name] = text;
    }
  }
  // The same number of files, and below every name of the first run found in the second, together
  // mean that the two sets of names are equal.
  ASSERT_EQ(files[1].size(), files[6].size());
  for (const auto& [name, text] : files[1]) {
    // Must come before the lookup below, because operator[] would quietly add an empty entry for a
    // missing name.
    ASSERT_EQ(files[6].count(name), 1u) << name;
    // EXPECT_TRUE on the comparison, since EXPECT_EQ would print both files' contents on a
    // failure.
    EXPECT_TRUE(files[6][name] == text) << name << " differs";
  }
}

// The pass reads the source in large reads and checks pictures ahead of where it looks,
// from the read after the one it looks at too: blocks across two reads come back whole
// with any number of checking threads, and a damaged one there still fails its check.
TEST(RecoveryThreadsTest, BlocksAcrossThePassReadsAreCheckedAsAnyOther) {
  TempDir dir;
  // Derived from the read size, so the source still runs past the end of the second read if either
  // constant changes.
  const int frames = static_cast<int>(2 * kReadBytes / kFrameBlockSize) + 4;
  const std::vector<std::uint8_t> original = ReadFileBytes(MakeRecording(dir, "A.DAT", frames, 15));
  // One sector in front, so that the end of every read falls inside a block.
  std::vector<std::uint8_t> bytes(512, 0);
  bytes.insert(bytes.end(), original.begin(), original.end());
  // With n blocks to a read, block n - 1 would end exactly at the read's end. The sector in front
  // pushes it 512 bytes on, so its last 512 bytes come with the next read.
  const std::size_t across = kReadBytes / kFrameBlockSize - 1;  // the block across the first read's end
  // The extra 512 is the sector in front; block offsets count from the start of the recording.
  const std::size_t damaged = 512 + FrameBlockOffset(static_cast<std::uint32_t>(across));
  const std::uint32_t length = ParseFrameHeader(original.data() + FrameBlockOffset(static_cast<std::uint32_t>(across))).jpegLength;
  bytes[damaged + kFrameHeaderSize + length / 2] = 0xFF;
  bytes[damaged + kFrameHeaderSize + length / 2 + 1] = 0xD0;
  ASSERT_TRUE(WriteFileBytes(dir.file("card.img"), bytes));

  for (const unsigned threads : {1u, 6u}) {
    const std::string output = dir.file("out" + std::to_string(threads));
    std::filesystem::create_directory(output);
    std::atomic<bool> stop{false};
    RecoveryRequest request{dir.file("card.img"), output, "recovery_test"};
    request.checkThreads = threads;
    const RecoveryResult result = RecoverRecordings(request, stop, nullptr);
    ASSERT_EQ(result.outcome, RecoveryOutcome::Written) << result.message;
    // Every block but the damaged one, which includes the undamaged block across the second read's
    // end.
    EXPECT_EQ(result.counts.whole, static_cast<std::uint64_t>(frames - 1)) << threads << " threads";
    EXPECT_EQ(result.counts.partial, 1u) << threads << " threads";
    ASSERT_EQ(result.recordingPaths.size(), 1u);
    const std::vector<std::uint8_t> recovered = ReadFileBytes(result.recordingPaths[0]);
    // The leading sector is left out and the damage kept: the damaged block is written as it lies
    // on the source.
    EXPECT_TRUE(recovered == std::vector<std::uint8_t>(bytes.begin() + 512, bytes.end())) << threads << " threads";
    const std::string list = Text(output + "/RECOVERED_01.csv");
    const std::size_t line = list.find("\n" + std::to_string(across) + "," + std::to_string(across) + ",");
    ASSERT_NE(line, std::string::npos) << list.substr(0, 300);
    // Looks at this frame's line only. The search for its end starts one past `line`, which is
    // itself the newline before it.
    EXPECT_NE(list.substr(line, list.find('\n', line + 1) - line).find(",partial,"), std::string::npos)
        << threads << " threads";
  }
}

TEST(RecoveryOutputTest, NamesAlreadyTakenAreNeverReplaced) {
  TempDir dir;
  const std::string recording = MakeRecording(dir, "A.DAT", 3, 15);
  const std::string output = dir.file("out");
  // Number 01 is taken by its folder and 02 by its list alone. Either is enough to pass over the
  // number as a whole, so the recording and its list share the name RECOVERED_03.
  std::filesystem::create_directories(output + "/RECOVERED_01");
  ASSERT_TRUE(WriteFileBytes(output + "/RECOVERED_01/keep", {1, 2, 3}));
  ASSERT_TRUE(WriteFileBytes(output + "/RECOVERED_02.csv", {4}));
  ASSERT_TRUE(WriteFileBytes(output + "/recover-report.txt", {5}));
  const RecoveryResult result = Recover(recording, output);
  ASSERT_EQ(result.outcome, RecoveryOutcome::Written);
  EXPECT_EQ(result.recordingPaths, std::vector<std::string>{output + "/RECOVERED_03/RECOVERED_03.DAT"});
  // The report is numbered apart from the recordings: its first free name is the one with -2.
  EXPECT_EQ(result.reportPath, output + "/recover-report-2.txt");
  // The old files are read back, because a file that was overwritten would still have its name.
  EXPECT_EQ(ReadFileBytes(output + "/RECOVERED_01/keep"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(ReadFileBytes(output + "/RECOVERED_02.csv"), std::vector<std::uint8_t>{4});
  EXPECT_EQ(ReadFileBytes(output + "/recover-report.txt"), std::vector<std::uint8_t>{5});
}

TEST(RecoveryOutputTest, AFullDiskLeavesNothingHalfWritten) {
  TempDir dir;
  const std::string recording = MakeRecording(dir, "A.DAT", 20, 15);
  const std::string output = dir.file("out");
  std::filesystem::create_directory(output);
  // Set after the recording is made, which is itself far larger. Two 64 KiB blocks already pass
  // 100000 bytes, so the recovery cannot finish writing 20.
  FileSizeLimit full(100000);
  const RecoveryResult result = Recover(recording, output);
  EXPECT_EQ(result.outcome, RecoveryOutcome::WriteFailed);
  EXPECT_EQ(result.message, RecoveryTexts().cannotSave.shown());
  // The streamed part is evaluated only when the check fails, that is when the set has a first
  // name, so begin() of an empty set is not dereferenced.
  EXPECT_TRUE(Names(output).empty()) << *Names(output).begin();
}

TEST(RecoveryOutputTest, AFolderWhoseFlushesFailLeavesNothingHalfWritten) {
  StallMount mount;
  if (!mount.unavailable().empty()) GTEST_SKIP() << mount.unavailable();
  TempDir dir;
  const std::string recording = MakeRecording(dir, "A.DAT", 5, 15);
  // The source lies outside the mount, so the failing flushes touch the output alone. They are
  // switched off again before the folder is listed.
  mount.failFlushes(true);
  const RecoveryResult result = Recover(recording, mount.path());
  mount.failFlushes(false);
  EXPECT_EQ(result.outcome, RecoveryOutcome::WriteFailed);
  EXPECT_EQ(result.message, RecoveryTexts().cannotSave.shown());
  // A file removed just after its close can still be open inside the mount for a moment
  // (the close's release reaches it later): it shows under a hidden name of the mount's
  // own until then, never under one of the recovery's.
  std::set<std::string> left = Names(mount.path());
  // rfind at position 0 is a test for the prefix. erase returns the next element, so the loop
  // moves on inside the conditional and has no step of its own.
  for (auto name = left.begin(); name != left.end();) name = name->rfind(".fuse_hidden", 0) == 0 ? left.erase(name) : std::next(name);
  EXPECT_TRUE(left.empty()) << *left.begin();
}

// `make` fills in both paths and creates what the case needs. Each case has one thing wrong, so
// the outcome points to it.
struct RefusalCase {
  const char* description;
  std::function<void(const TempDir&, std::string& source, std::string& output)> make;
  RecoveryOutcome outcome;
};

class RecoveryRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RecoveryRefusalTest, SaysWhyAndWritesNothing) {
  TempDir dir;
  std::string source, output;
  GetParam().make(dir, source, output);
  // Listed after `make`, so the case's own files count as present and just what the recovery adds
  // or removes shows up.
  const auto before = Names(dir.path());
  const RecoveryResult result = Recover(source, output);
  EXPECT_EQ(result.outcome, GetParam().outcome) << GetParam().description;
  EXPECT_FALSE(result.message.empty());
  EXPECT_EQ(Names(dir.path()), before) << GetParam().description;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryRefusalTest,
    ::testing::Values(
        RefusalCase{"no such source",
                    [](const TempDir& d, std::string& s, std::string& o) {
                      s = d.file("missing.img");
                      // An existing folder, so the missing source is the only reason to refuse.
                      o = d.path();
                    },
                    RecoveryOutcome::SourceUnreadable},
        RefusalCase{"a folder as the source",
                    [](const TempDir& d, std::string& s, std::string& o) {
                      s = d.path();
                      o = d.path();
                    },
                    RecoveryOutcome::SourceUnreadable},
        RefusalCase{"a FIFO as the source: it could stall the pass for ever",
                    [](const TempDir& d, std::string& s, std::string& o) {
                      s = d.file("fifo");
                      // Opening a FIFO for reading normally blocks until something opens it for
                      // writing, and nothing here does. If the recovery tried that, the test would
                      // hang.
                      ASSERT_EQ(::mkfifo(s.c_str(), 0600), 0);
                      o = d.file("out");
                      std::filesystem::create_directory(o);
                    },
                    RecoveryOutcome::SourceUnreadable},
        RefusalCase{"a plain file where the output folder should be",
                    [](const TempDir& d, std::string& s, std::string& o) {
                      // A good recording, so the refusal can only come from the output path.
                      s = MakeRecording(d, "A.DAT", 2, 15);
                      o = d.file("out");
                      WriteFileBytes(o, {1});
                    },
                    RecoveryOutcome::OutputRefused}));

TEST(RecoveryReadErrorTest, UnreadableRangesAreSkippedAndListed) {
  StallMount mount;
  if (!mount.unavailable().empty()) GTEST_SKIP() << mount.unavailable();
  TempDir dir;
  const std::string recording = MakeRecording(dir, "A.DAT", 20, 15);
  // Put in the folder beneath the mount but read through the mount, where the failures are
  // injected.
  std::filesystem::copy_file(recording, mount.beneath("card.img"));
  // Bad sectors from inside block 5 to inside block 6.
  const std::uint64_t from = 5 * kFrameBlockSize + 1000, to = 6 * kFrameBlockSize + 3000;
  mount.failReads(from, to);
  const std::string output = dir.file("out");
  std::filesystem::create_directory(output);
  const RecoveryResult result = Recover(mount.file("card.img"), output);
  ASSERT_EQ(result.outcome, RecoveryOutcome::Written) << result.message;

  // One range listed, from the first bad sector on, past the last one (the step over a
  // bad place grows after repeated errors), and in the report.
  ASSERT_EQ(result.unreadable.size(), 1u);
  const UnreadableRange range = result.unreadable[0];
  // Rounded down to the sector that holds the first bad byte: 328680 becomes 328192.
  EXPECT_EQ(range.first, from / 512 * 512);
  // The end of the last bad sector, rounded up: 396216 becomes 396288. The range may reach
  // further, up to the limit checked next.
  EXPECT_GE(range.first + range.length, (to + 511) / 512 * 512);
  EXPECT_LE(range.first + range.length, to + kLargestErrorStep);
  const std::string report = Text(result.reportPath);
  EXPECT_NE(report.find(std::to_string(range.first) + ", " + std::to_string(range.length)), std::string::npos)
      << report;

  // Every block that lies wholly outside the range is back, byte for byte, in order.
  const std::vector<std::uint8_t> original = ReadFileBytes(recording);
  std::vector<std::uint8_t> expected;
  for (std::uint32_t i = 0; i < 20; ++i) {
    const std::uint64_t start = FrameBlockOffset(i);
    // Judged by the range that was reported, not by the injected one: blocks 5 and 6 are always
    // out, and a later block is too if the last step ran into it.
    if (start + kFrameBlockSize <= range.first || start >= range.first + range.length) {
      expected.insert(expected.end(), original.begin() + static_cast<std::ptrdiff_t>(start),
                      original.begin() + static_cast<std::ptrdiff_t>(start + kFrameBlockSize));
    }
  }
  // At least one: the gap may split the frames over several recordings, which are put together
  // below in output order.
  ASSERT_GE(result.recordingPaths.size(), 1u);
  // Ties the count of whole frames to the number of blocks outside the range before the bytes are
  // compared.
  ASSERT_EQ(result.counts.whole * kFrameBlockSize, expected.size());
  std::vector<std::uint8_t> recovered;
  for (const std::string& path : result.recordingPaths) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    recovered.insert(recovered.end(), bytes.begin(), bytes.end());
  }
  EXPECT_TRUE(recovered == expected);
}

TEST(RecoveryStallTest, ACancelDuringAStalledReadEndsWithNothingWritten) {
  StallMount mount;
  if (!mount.unavailable().empty()) GTEST_SKIP() << mount.unavailable();
  TempDir dir;
  const std::string recording = MakeRecording(dir, "A.DAT", 10, 15);
  std::filesystem::copy_file(recording, mount.beneath("card.img"));
  // The first three blocks can be read; a read that reaches the fourth waits until release().
  mount.holdReadsFrom(3 * kFrameBlockSize, "card.img");
  const std::string output = dir.file("out");
  std::filesystem::create_directory(output);
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  RecoveryResult result;
  std::thread job([&] {
    // Runs on a thread of its own, because the call cannot return while its read is held.
    result = RecoverRecordings({mount.file("card.img"), output, "recovery_test"}, stop, nullptr);
    done = true;
  });
  // Without this wait the cancel could come before the read, and the test would not cover a stall.
  ASSERT_TRUE(mount.waitUntilHolding());
  EXPECT_FALSE(done.load()) << "the job is inside the held read";
  // Set before the release, so the flag is already up when the held read returns. The other way
  // round, the job could finish its work first.
  stop = true;
  mount.release();
  // `result` is a plain object written by the job, so it may be read only after the join.
  job.join();
  EXPECT_EQ(result.outcome, RecoveryOutcome::Cancelled);
  EXPECT_TRUE(Names(output).empty());
}

// The command line: its exit status and its progress on standard error.
struct CommandCase {
  const char* description;
  // Creates the files that the run needs and returns the command's arguments as one piece of text.
  std::function<std::string(const TempDir&)> arguments;
  int status;
  const char* standardError;  // a piece of it
};

class RecoverCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(RecoverCommandTest, ExitsWithTheOutcome) {
  TempDir dir;
  // The program's path is quoted, but the arguments go to the shell as they are and are split at
  // spaces, which is how one string carries both source and output.
  const std::string command = std::string("'") + VANTREL_RECOVER + "' " + GetParam().arguments(dir) + " >" +
                              dir.file("stdout") + " 2>" + dir.file("stderr");
  const int status = std::system(command.c_str());
  // The exit status is meaningful only if the command ended by itself, so that is checked first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), GetParam().status) << GetParam().description << "\n" << Text(dir.file("stderr"));
  EXPECT_NE(Text(dir.file("stderr")).find(GetParam().standardError), std::string::npos)
      << GetParam().description << "\n" << Text(dir.file("stderr"));
}

// The statuses are 0 for recordings written, 1 for no frame found, and 2 for a wrong command line
// or a source that cannot be read.
INSTANTIATE_TEST_SUITE_P(
    Runs, RecoverCommandTest,
    ::testing::Values(
        CommandCase{"recordings written",
                    [](const TempDir& d) {
                      MakeRecording(d, "A.DAT", 3, 15);
                      std::filesystem::create_directory(d.file("out"));
                      return d.file("A.DAT") + " " + d.file("out");
                    },
                    0, "3 frames found"},
        CommandCase{"no frame found",
                    [](const TempDir& d) {
                      // One MiB of zeros: a readable source with nothing on it, which must be told
                      // apart from an unreadable one by status 1 and not 2.
                      WriteFileBytes(d.file("zero.img"), std::vector<std::uint8_t>(1 << 20, 0));
                      std::filesystem::create_directory(d.file("out"));
                      return d.file("zero.img") + " " + d.file("out");
                    },
                    1, RecoveryTexts().noneFound.shown()},
        CommandCase{"no output folder named", [](const TempDir& d) { return d.file("x.img"); }, 2, "Usage:"},
        CommandCase{"a source that is not there",
                    [](const TempDir& d) { return d.file("x.img") + " " + d.path(); }, 2,
                    RecoveryTexts().sourceMissing.shown()}));

}  // namespace
