// The parts of recovery on their own: which bytes count as a frame block, and the
// cluster geometry read from real card images.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "recording/file_rules.h"
#include "salvage/card_layout.h"
#include "salvage/frame_check.h"
#include "tests/card_images.h"
#include "tests/test_support.h"
#include "tools/recording_writer.h"

namespace {

// One block of a recorder's recording: frame 7 at 2010/04/02 15:30:19, a whole picture.
FrameBlock RecorderBlock() {
  RecordingSpec spec;
  // The header takes its length from the encoded picture, so the length ends exactly on the
  // picture's last byte. The cases below depend on that when they move it by one.
  const std::vector<std::uint8_t> picture = EncodeTestPicture(7, 320, 240, 85, 12);
  return MakeFrameBlock(TestFrameHeader(spec, 7, static_cast<std::uint32_t>(picture.size())), picture);
}

// Puts the checks together in the order they need: HeaderStartsBlock fills the stamp, and the
// stamp's length tells PictureIsWhole how far to read. A block refused by an earlier check never
// reaches the later ones.
bool CountsAsFrame(const FrameBlock& block) {
  BlockStamp stamp;
  return HeaderStartsBlock(block.data(), stamp) &&
         PictureStartsStream(block.data() + kFrameHeaderSize, kFrameBodySize) &&
         PictureIsWhole(block.data() + kFrameHeaderSize, stamp.jpegLength);
}

std::uint32_t LengthOf(const FrameBlock& block) { return ParseFrameHeader(block.data()).jpegLength; }
void SetLength(FrameBlock& block, std::uint32_t length) {
  // The length lies in bytes 8 to 11, lowest byte first: 0x1234 is stored as 34 12 00 00. The
  // picture's own bytes stay as they are.
  for (int i = 0; i < 4; ++i) block[8 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

// One change made to a good block, and whether the result must still count as a frame.
struct BlockCase {
  const char* description;
  std::function<void(FrameBlock&)> change;
  bool counts;
};

class FrameCheckTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(FrameCheckTest, TakesOnlyWholeFramesForFrames) {
  // Built anew for each case, so that its change is the only difference from a block that counts.
  FrameBlock block = RecorderBlock();
  GetParam().change(block);
  EXPECT_EQ(CountsAsFrame(block), GetParam().counts) << GetParam().description;
}

// The time cases show the header's layout: byte 13 is the year counted from 2000, 14 the month, 15
// the day, 17 to 19 the hour, minute and second. Month 13, hour 24, minute 60 and second 60 are
// each the first value past the range, where a comparison that is off by one would show.
INSTANTIATE_TEST_SUITE_P(
    Blocks, FrameCheckTest,
    ::testing::Values(
        BlockCase{"a block as the recorder writes it", [](FrameBlock&) {}, true},
        BlockCase{"an MPEG audio frame: FF FB 90 64 and sound bytes",
                  [](FrameBlock& b) {
                    const std::uint8_t audio[] = {0xFF, 0xFB, 0x90, 0x64, 0x00, 0x0F, 0xF0, 0x00, 0x00, 0x00,
                                                  0x69, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x0D, 0x20, 0x00};
                    // Replaces bytes 0 to 19, and with them the magic, the length and the time,
                    // while the JPEG picture behind the header stays whole.
                    std::memcpy(b.data(), audio, sizeof audio);
                  },
                  false},
        BlockCase{"magic bytes swapped", [](FrameBlock& b) { std::swap(b[0], b[1]); }, false},
        BlockCase{"month 13", [](FrameBlock& b) { b[14] = 13; }, false},
        BlockCase{"day 0", [](FrameBlock& b) { b[15] = 0; }, false},
        BlockCase{"hour 24", [](FrameBlock& b) { b[17] = 24; }, false},
        BlockCase{"minute 60", [](FrameBlock& b) { b[18] = 60; }, false},
        BlockCase{"second 60", [](FrameBlock& b) { b[19] = 60; }, false},
        BlockCase{"year 2100", [](FrameBlock& b) { b[13] = 100; }, false},
        BlockCase{"picture length 0", [](FrameBlock& b) { SetLength(b, 0); }, false},
        BlockCase{"picture length past the block", [](FrameBlock& b) { SetLength(b, kFrameBodySize + 1); }, false},
        BlockCase{"picture not starting a JPEG stream", [](FrameBlock& b) { b[kFrameHeaderSize + 1] = 0xD9; }, false},
        BlockCase{"length one byte short of the end marker",
                  [](FrameBlock& b) { SetLength(b, LengthOf(b) - 1); }, false},
        BlockCase{"length one byte past the end marker", [](FrameBlock& b) { SetLength(b, LengthOf(b) + 1); },
                  false},
        BlockCase{"picture cut at half, the length saying so",
                  [](FrameBlock& b) {
                    // With a length of 10000, half is 5000 and picture bytes 4998 and 4999 become
                    // the end marker. Start marker, end marker and length then all agree, so only
                    // the picture data between them can give the cut away.
                    const std::uint32_t half = LengthOf(b) / 2;
                    b[kFrameHeaderSize + half - 2] = 0xFF;
                    b[kFrameHeaderSize + half - 1] = 0xD9;
                    SetLength(b, half);
                  },
                  false},
        BlockCase{"the second half of the picture from another frame",
                  [](FrameBlock& b) {
                    const std::vector<std::uint8_t> other = EncodeTestPicture(8, 320, 240, 85, 12);
                    const std::uint32_t keep = LengthOf(b) / 2;
                    // Clears the rest of the body first, so nothing of frame 7's second half is
                    // left behind the joined picture.
                    std::memset(b.data() + kFrameHeaderSize + keep, 0, kFrameBodySize - keep);
                    // Rounds up when the size is odd: of 9001 bytes the tail is the 4501 from
                    // offset 4500. The joined picture therefore ends on frame 8's own end marker,
                    // and the new length ends there too.
                    const std::size_t tail = other.size() - other.size() / 2;
                    std::memcpy(b.data() + kFrameHeaderSize + keep, other.data() + other.size() / 2, tail);
                    SetLength(b, static_cast<std::uint32_t>(keep + tail));
                  },
                  false}));

// Runs a command and gives its standard output.
std::string Output(const std::string& command) {
  std::string out;
  // The settings in front apply to this one command: mtools leaves out its consistency checks, and
  // tools kept in /usr/sbin are found. Error output is not caught unless the command redirects it.
  FILE* pipe = ::popen(("MTOOLS_SKIP_CHECK=1 PATH=\"$PATH:/usr/sbin\" " + command).c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// The clusters mtools says a file occupies, in chain order.
std::vector<std::uint32_t> ClustersOf(const std::string& volume, const std::string& name) {
  std::vector<std::uint32_t> clusters;
  std::string text = Output("mshowfat -i '" + volume + "' ::" + name);
  for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    unsigned first = 0, last = 0;
    // "<5-8>" fills both numbers and gives clusters 5, 6, 7 and 8. "<12>" fills only the first,
    // which then serves as the last too. A "<" with no number after it is passed over.
    const int n = std::sscanf(text.c_str() + at, "<%u-%u>", &first, &last);
    if (n < 1) continue;
    if (n == 1) last = first;
    for (unsigned c = first; c <= last; ++c) clusters.push_back(c);
  }
  return clusters;
}

// Gives the first decimal number after the label, or 0 when the dump does not hold the label. The
// search starts behind the label, so digits within it are not taken for the value.
std::uint64_t DumpNumber(const std::string& dump, const std::string& label) {
  const std::size_t at = dump.find(label);
  if (at == std::string::npos) return 0;
  return std::strtoull(dump.c_str() + dump.find_first_of("0123456789", at + label.size()), nullptr, 10);
}

struct LayoutCase {
  const char* description;
  std::vector<std::string> steps;
  CardFileSystem kind;
  std::uint64_t clusterBytes;
  std::uint64_t volumeOffset;
};

class CardLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// The geometry read from the boot sector puts each cluster where the formatting tool put
// it: the file mtools says starts at cluster c has its bytes at clusterStart(c), and the
// chain the table holds is the one mtools shows.
TEST_P(CardLayoutTest, FindsClustersWhereTheToolsPutThem) {
  const LayoutCase& c = GetParam();
  std::string why;
  if (!CardToolsPresent(why)) GTEST_SKIP() << why;
  TempDir dir;
  const std::string marked = dir.file("MARKED.BIN");
  // 99304 bytes take 4 clusters of 32 KiB or 49 of 2 KiB, so the file has a chain to follow in
  // each FAT case.
  std::vector<std::uint8_t> bytes(3 * 32768 + 1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  std::memcpy(bytes.data(), "MARKED-FILE-START", 17);
  ASSERT_TRUE(WriteFileBytes(marked, bytes));
  std::vector<std::string> steps = c.steps;
  // Filling and deleting before the copy can leave gaps, so that the marked file's clusters need
  // not be neighbours and a chain followed by just adding one would fail. mtools does not read
  // exFAT, so those images get no marked file and are checked against dump.exfat instead.
  if (c.kind != CardFileSystem::ExFat) {
    steps.push_back("fill:9:3000");
    steps.push_back("delete-odd");
    steps.push_back("copy:{0}:MARKED.BIN");
  }
  const std::string image = CardImage(steps, {marked}, why);
  ASSERT_FALSE(image.empty()) << why;

  const FileHandle file = OpenHeldForReading(image);
  ASSERT_TRUE(file.isOpen());
  const CardLayout layout = FindCardLayout(file, static_cast<std::uint64_t>(file.size()));
  ASSERT_EQ(layout.kind, c.kind) << c.description << ": " << DescribeLayout(layout);
  EXPECT_EQ(layout.clusterBytes, c.clusterBytes) << c.description;
  EXPECT_EQ(layout.volumeOffset, c.volumeOffset) << c.description;

  if (c.kind == CardFileSystem::ExFat) {
    const std::string dump = Output("dump.exfat '" + image + "' 2>&1");
    // The dump counts in sectors of 512 bytes and the layout in bytes. Both exFAT cases start at
    // offset 0, so the volume's start adds nothing.
    EXPECT_EQ(layout.dataOffset, DumpNumber(dump, "Cluster Heap Offset (sector offset):") * 512) << dump;
    EXPECT_EQ(layout.clusterCount, DumpNumber(dump, "Cluster Count:")) << dump;
    return;
  }
  // mtools takes "@@" and a byte offset after the image's name to reach a volume inside a
  // partition.
  const std::string volume = image + "@@" + std::to_string(c.volumeOffset);
  const std::vector<std::uint32_t> clusters = ClustersOf(volume, "MARKED.BIN");
  // With fewer than two clusters the loop below would compare no link at all.
  ASSERT_GE(clusters.size(), 2u) << Output("mshowfat -i '" + volume + "' ::MARKED.BIN");
  std::vector<std::uint8_t> start(17);
  ASSERT_TRUE(file.readAt(layout.clusterStart(clusters[0]), start.data(), start.size()));
  EXPECT_EQ(std::string(start.begin(), start.end()), "MARKED-FILE-START") << c.description;
  // The last byte of a cluster must still belong to it; one byte further is the next cluster.
  EXPECT_EQ(layout.clusterAt(layout.clusterStart(clusters[0]) + layout.clusterBytes - 1), clusters[0]);
  for (std::size_t i = 0; i + 1 < clusters.size(); ++i) {
    EXPECT_EQ(layout.nextInChain(clusters[i]), clusters[i + 1]) << c.description << " at cluster " << clusters[i];
  }
  // 0 stands for the end of a chain, whatever end mark the FAT type itself stores.
  EXPECT_EQ(layout.nextInChain(clusters.back()), 0u) << "the chain's end";
}

// The expected numbers follow from the steps in sectors of 512 bytes: 64 sectors make a 32768-byte
// cluster, and a partition at sector 2048 starts at byte 1048576. The exFAT steps give the cluster
// in KiB, so 128 means 131072 bytes.
INSTANTIATE_TEST_SUITE_P(
    Images, CardLayoutTest,
    ::testing::Values(
        LayoutCase{"FAT12, 2 KiB clusters", {"mkfs:12:4:4096"}, CardFileSystem::Fat12, 2048, 0},
        LayoutCase{"FAT16, 32 KiB clusters as on a card", {"mkfs:16:64:163840"}, CardFileSystem::Fat16, 32768, 0},
        LayoutCase{"FAT32, 2 KiB clusters", {"mkfs:32:4:160000"}, CardFileSystem::Fat32, 2048, 0},
        LayoutCase{"FAT16 in the first partition of an MBR", {"mbr:2048", "mkfs:16:64:163840:2048"},
                   CardFileSystem::Fat16, 32768, 1048576},
        LayoutCase{"FAT32 in a GPT partition", {"gpt:4096", "mkfs:32:4:160000:4096"}, CardFileSystem::Fat32, 2048,
                   2097152},
        LayoutCase{"exFAT, 32 KiB clusters", {"exfat:32:65536"}, CardFileSystem::ExFat, 32768, 0},
        LayoutCase{"exFAT, 128 KiB clusters as on a 64 GB card", {"exfat:128:131072"}, CardFileSystem::ExFat,
                   131072, 0}));

TEST(CardLayoutTest, NoFileSystemInARecordingOrNoise) {
  TempDir dir;
  RecordingSpec spec = SmallRecordingSpec(4);
  ASSERT_TRUE(WriteRecording(dir.file("A.DAT"), spec));
  std::vector<std::uint8_t> noise(1 << 20);
  // Computed rather than random, so the bytes are the same on each run and a failure can be
  // repeated.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  noise[510] = 0x55;
  noise[511] = 0xAA;  // a boot signature with nothing sensible before it
  ASSERT_TRUE(WriteFileBytes(dir.file("noise"), noise));
  for (const char* name : {"A.DAT", "noise"}) {
    const FileHandle file = OpenHeldForReading(dir.file(name));
    EXPECT_FALSE(FindCardLayout(file, static_cast<std::uint64_t>(file.size())).known()) << name;
  }
}

}  // namespace
