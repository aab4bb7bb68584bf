// arrange-memory BLOCKS FOLDER: what recovery holds in memory after its pass for a card
// on which BLOCKS blocks were found, without the card. It lists BLOCKS blocks as a
// card's pass finds them (recordings of 3,000 frames one after another, every
// hundredth block found a second time, as a deleted copy), then arranges them into
// recordings and writes each block's line of the block list, as recovery does, into a
// scratch file in FOLDER. Exit status 0 when every block was arranged.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "salvage/found_list.h"
#include "salvage/recording_split.h"
#include "salvage/recovery_report.h"
#include "salvage/scratch_file.h"

namespace {

FoundBlock CardBlock(std::uint64_t index) {
  FoundBlock block;
  const std::uint64_t frame = index % 3000;
  const std::uint64_t seconds = index / 3000 * 3600 + frame / 5;
  block.stamp.magic = FrameMagic;
  block.stamp.frameNumber = static_cast<std::int32_t>(frame);
  block.stamp.jpegLength = 30000;
  block.stamp.hasPicture = true;
  block.stamp.year = 20;
  block.stamp.month = 1;
  block.stamp.day = static_cast<std::uint8_t>(1 + seconds / 86400 % 28);
  block.stamp.hour = static_cast<std::uint8_t>(seconds / 3600 % 24);
  block.stamp.minute = static_cast<std::uint8_t>(seconds / 60 % 60);
  block.stamp.second = static_cast<std::uint8_t>(seconds % 60);
  block.pieces = {{index * 65536, 65536}};
  std::memcpy(block.blockDigest.data(), &index, sizeof index);
  std::memcpy(block.pictureDigest.data(), &index, sizeof index);
  block.spoolIndex = static_cast<std::uint32_t>(index);
  return block;
}

class ListedRecordings : public ArrangedRecordings {
 public:
  explicit ListedRecordings(ScratchFile& lists) : m_lists(lists) {}
  bool start(std::uint64_t blocks, std::uint64_t) override {
    m_expected = blocks;
    return true;
  }
  bool beginRecording() override {
    m_position = 0;
    return m_lists.append(kBlockListHeader, std::strlen(kBlockListHeader));
  }
  bool addBlock(const FoundBlock& block) override {
    const std::string line = BlockListLine(m_position++, block);
    ++m_arranged;
    return m_lists.append(line.data(), line.size());
  }
  bool endRecording() override { return true; }
  bool sameFrameDifferentBytes(const FoundBlock&, const FoundBlock&) override { return true; }
  bool whole() const { return m_arranged == m_expected; }

 private:
  ScratchFile& m_lists;
  std::uint64_t m_position = 0;
  std::uint64_t m_arranged = 0;
  std::uint64_t m_expected = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: arrange-memory BLOCKS FOLDER\n");
    return 2;
  }
  const std::uint64_t blocks = std::strtoull(argv[1], nullptr, 10);
  const std::string near = std::string(argv[2]) + "/arranging";
  FoundList found;
  ScratchFile lists;
  if (!found.create(near) || !lists.create(near)) return 1;
  for (std::uint64_t i = 0; i < blocks; ++i) {
    std::uint64_t place = 0;
    if (!found.append(CardBlock(i), place)) return 1;
    if (i % 100 == 99) {
      FoundBlock copy = CardBlock(i);
      copy.pieces.front().offset += blocks * 65536;
      if (!found.append(copy, place)) return 1;
    }
  }
  ListedRecordings to(lists);
  std::atomic<bool> stop{false};
  if (ArrangeRecordings(found, near, to, stop) != ArrangeOutcome::Done || !to.whole()) return 1;
  return 0;
}
