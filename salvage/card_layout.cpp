/*
 * Works out which FAT or exFAT volume a card holds, where its clusters lie and how they chain.
 * FindCardLayout tries the first sector as a boot sector, then each partition start, and keeps the
 * first layout that parses. The parsers turn sector counts into byte offsets from the start of the
 * source, so later steps need no volume offset. The allocation table is loaded last, because its
 * size and entry width come from the parsed layout.
 */
#include "salvage/card_layout.h"

#include <cstring>

namespace {

// On-disk numbers are little-endian and may be unaligned, so they are put together byte by byte.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t U64(const std::uint8_t* p) { return U32(p) | (static_cast<std::uint64_t>(U32(p + 4)) << 32); }

// Subtracting 1 flips the lowest set bit and those below it, so the AND is zero only for a single
// bit; zero itself is refused.
bool PowerOfTwo(std::uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

constexpr std::size_t kSector = 512;

CardLayout ParseExFat(const std::uint8_t* s, std::uint64_t volumeOffset, std::uint64_t sourceSize) {
  CardLayout layout;
  const unsigned sectorShift = s[108], clusterShift = s[109];
  // Allows sectors of 512 to 4096 bytes and clusters up to 32 MiB (2^25). The sector shift is
  // tested first, which keeps the unsigned 25 - sectorShift from wrapping. Shifts 9 and 8 give
  // clusters of 512 << 8 = 131072 bytes.
  if (sectorShift < 9 || sectorShift > 12 || clusterShift > 25 - sectorShift) return layout;
  const std::uint64_t sectorBytes = 1ull << sectorShift;
  layout.clusterBytes = sectorBytes << clusterShift;
  layout.tableOffset = volumeOffset + U32(s + 80) * sectorBytes;
  layout.tableBytes = static_cast<std::uint64_t>(U32(s + 84)) * sectorBytes;
  layout.dataOffset = volumeOffset + U32(s + 88) * sectorBytes;
  layout.clusterCount = U32(s + 92);
  layout.volumeOffset = volumeOffset;
  if (layout.clusterCount == 0 || layout.dataOffset >= sourceSize) return layout;
  // Set only once every check has passed; an early return leaves the layout without a kind,
  // whatever other fields are filled.
  layout.kind = CardFileSystem::ExFat;
  return layout;
}

CardLayout ParseFat(const std::uint8_t* s, std::uint64_t volumeOffset, std::uint64_t sourceSize) {
  CardLayout layout;
  const std::uint32_t sectorBytes = U16(s + 11);
  const std::uint32_t perCluster = s[13];
  const std::uint32_t reserved = U16(s + 14);
  const std::uint32_t tables = s[16];
  const std::uint32_t rootEntries = U16(s + 17);
  // A zero 16-bit count means the real one is in the 32-bit field; the table size works the same
  // way.
  const std::uint32_t totalSectors = U16(s + 19) != 0 ? U16(s + 19) : U32(s + 32);
  const std::uint32_t tableSectors = U16(s + 22) != 0 ? U16(s + 22) : U32(s + 36);
  // Besides turning away sectors that are not FAT, this keeps both divisors below, sectorBytes and
  // perCluster, from being zero.
  if (sectorBytes < 512 || sectorBytes > 4096 || !PowerOfTwo(sectorBytes) || !PowerOfTwo(perCluster) ||
      reserved == 0 || tables == 0 || tables > 2 || tableSectors == 0 || totalSectors == 0) {
    return layout;
  }
  // Root folder entries take 32 bytes each, rounded up to whole sectors: 512 entries in 512-byte
  // sectors fill 32. With no entries, as on FAT32, the result is 0.
  const std::uint64_t rootSectors = (rootEntries * 32ull + sectorBytes - 1) / sectorBytes;
  const std::uint64_t dataSector = reserved + static_cast<std::uint64_t>(tables) * tableSectors + rootSectors;
  // Also keeps the unsigned subtraction for the cluster count from wrapping.
  if (dataSector >= totalSectors) return layout;
  layout.volumeOffset = volumeOffset;
  layout.clusterBytes = static_cast<std::uint64_t>(sectorBytes) * perCluster;
  layout.dataOffset = volumeOffset + dataSector * sectorBytes;
  // Sectors left over at the end that do not fill a cluster are not counted.
  layout.clusterCount = static_cast<std::uint32_t>((totalSectors - dataSector) / perCluster);
  layout.tableOffset = volumeOffset + static_cast<std::uint64_t>(reserved) * sectorBytes;
  layout.tableBytes = static_cast<std::uint64_t>(tableSectors) * sectorBytes;
  if (layout.dataOffset >= sourceSize || layout.clusterCount == 0) return layout;
  // FAT32's layout has no 16-bit table size and no fixed root folder, whatever its
  // cluster count (formatters make small FAT32 volumes on request); otherwise the count
  // tells FAT12 from FAT16.
  const bool fat32Layout = U16(s + 22) == 0 && rootEntries == 0;
  layout.kind = fat32Layout                  ? CardFileSystem::Fat32
                : layout.clusterCount < 4085 ? CardFileSystem::Fat12
                                             : CardFileSystem::Fat16;
  return layout;
}

bool ReadSector(const FileHandle& source, std::uint64_t offset, std::uint8_t* sector) {
  return source.readAt(offset, sector, kSector);
}

// The first partition start (bytes) of an MBR, or of the GPT an MBR's protective entry
// points to; empty when there is none.
std::vector<std::uint64_t> PartitionStarts(const FileHandle& source, const std::uint8_t* mbr) {
  std::vector<std::uint64_t> starts;
  if (mbr[510] != 0x55 || mbr[511] != 0xAA) return starts;
  for (int i = 0; i < 4; ++i) {
    // The four entries of 16 bytes start at byte 446, each with its type at byte 4 and its first
    // sector at byte 8.
    const std::uint8_t* entry = mbr + 446 + 16 * i;
    const std::uint8_t type = entry[4];
    const std::uint32_t first = U32(entry + 8);
    if (type == 0xEE) {
      std::uint8_t header[kSector];
      // The GPT header is in the second sector. When it cannot be read or used, the remaining MBR
      // entries are still tried.
      if (!ReadSector(source, kSector, header) || std::memcmp(header, "EFI PART", 8) != 0) continue;
      const std::uint64_t entriesAt = U64(header + 72) * kSector;
      // The limits on count and entry size hold the allocation below to 128 * 512 bytes, 64 KiB;
      // the minimum of 128 keeps the start field at byte 32 inside its entry.
      const std::uint32_t count = std::min<std::uint32_t>(U32(header + 80), 128);
      const std::uint32_t entryBytes = U32(header + 84);
      if (entryBytes < 128 || entryBytes > kSector) continue;
      std::vector<std::uint8_t> entries(static_cast<std::size_t>(count) * entryBytes);
      if (!source.readAt(entriesAt, entries.data(), entries.size())) continue;
      for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint8_t* e = entries.data() + static_cast<std::size_t>(k) * entryBytes;
        static const std::uint8_t kUnused[16] = {};
        // An entry whose 16-byte type is all zero is unused.
        if (std::memcmp(e, kUnused, 16) != 0) starts.push_back(U64(e + 32) * kSector);
      }
    } else if (type != 0 && first != 0) {
      starts.push_back(static_cast<std::uint64_t>(first) * kSector);
    }
  }
  return starts;
}

}  // namespace

std::uint32_t CardLayout::clusterAt(std::uint64_t offset) const {
  if (!known() || offset < dataOffset) return 0;
  // Cluster numbers begin at 2, which leaves 0 free to mean outside the data area. With 32768-byte
  // clusters, an offset 65536 bytes into the data area has index 2 and is cluster 4.
  const std::uint64_t index = (offset - dataOffset) / clusterBytes;
  return index < clusterCount ? static_cast<std::uint32_t>(index + 2) : 0;
}

CardLayout ParseBootSector(const std::uint8_t* sector, std::uint64_t volumeOffset, std::uint64_t sourceSize) {
  // Tested before FAT, because an exFAT boot sector also opens with a jump and ends with 55 AA.
  if (std::memcmp(sector + 3, "EXFAT   ", 8) == 0) return ParseExFat(sector, volumeOffset, sourceSize);
  // A FAT boot sector opens with a jump and ends with the 55 AA signature.
  if ((sector[0] != 0xEB && sector[0] != 0xE9) || sector[510] != 0x55 || sector[511] != 0xAA) return {};
  return ParseFat(sector, volumeOffset, sourceSize);
}

void ParseAllocationTable(const std::uint8_t* table, std::size_t size, CardLayout& layout) {
  const std::uint64_t entries = std::min<std::uint64_t>(layout.clusterCount + 2ull, kMaxTableEntries);
  // Everything starts as 0, no next cluster, so a table that ends early leaves the clusters after
  // it without a link. The vector is indexed by cluster number, with slots 0 and 1 unused.
  layout.next.assign(static_cast<std::size_t>(entries), 0);
  // Numbering from 2 makes the highest cluster the count plus one: 100 clusters are 2 to 101.
  const std::uint32_t last = layout.clusterCount + 1;
  for (std::uint32_t c = 2; c < entries; ++c) {
    std::uint32_t value = 0;
    switch (layout.kind) {
      case CardFileSystem::Fat12: {
        // Two FAT12 entries share three bytes, the even one in the low 12 bits of its pair and the
        // odd one in the high 12. Bytes 3 to 5 holding 03 40 00 give entry 2 as 0x4003 & 0x0FFF =
        // 3 and entry 3 as 0x0040 >> 4 = 4.
        const std::size_t at = c + c / 2;
        if (at + 1 >= size) return;
        const std::uint16_t pair = U16(table + at);
        value = (c & 1) ? pair >> 4 : pair & 0x0FFF;
        break;
      }
      case CardFileSystem::Fat16:
        if (2ull * c + 1 >= size) return;
        value = U16(table + 2 * c);
        break;
      case CardFileSystem::Fat32:
        if (4ull * c + 3 >= size) return;
        // FAT32 entries use 28 bits; the top four are reserved and must not count as part of the
        // cluster number.
        value = U32(table + 4 * c) & 0x0FFFFFFF;
        break;
      case CardFileSystem::ExFat:
        if (4ull * c + 3 >= size) return;
        value = U32(table + 4 * c);
        break;
      case CardFileSystem::None: return;
    }
    // Free (0), end-of-chain and bad marks all lie outside the cluster numbers.
    layout.next[c] = value >= 2 && value <= last ? value : 0;
  }
}

CardLayout FindCardLayout(const FileHandle& source, std::uint64_t sourceSize) {
  std::uint8_t sector[kSector];
  if (!ReadSector(source, 0, sector)) return {};
  CardLayout layout = ParseBootSector(sector, 0, sourceSize);
  if (!layout.known()) {
    for (std::uint64_t start : PartitionStarts(source, sector)) {
      std::uint8_t boot[kSector];
      // A start of 0 would only read the first sector again, and one past the end comes from a
      // table that does not fit this source.
      if (start == 0 || start >= sourceSize || !ReadSector(source, start, boot)) continue;
      layout = ParseBootSector(boot, start, sourceSize);
      if (layout.known()) break;
    }
  }
  if (!layout.known()) return {};
  // FAT12 needs a byte and a half per entry; 2 is enough, as this only caps how much is read.
  const std::uint64_t entryBytes = layout.kind == CardFileSystem::Fat12 ? 2 : layout.kind == CardFileSystem::Fat16 ? 2 : 4;
  const std::uint64_t wanted = std::min(layout.tableBytes, kMaxTableEntries * entryBytes);
  std::vector<std::uint8_t> table(static_cast<std::size_t>(wanted));
  // A table that runs past the source or cannot be read does not spoil the layout: it is returned
  // with next empty, and clusterAt works without it.
  if (wanted > 0 && layout.tableOffset + wanted <= sourceSize &&
      source.readAt(layout.tableOffset, table.data(), table.size())) {
    ParseAllocationTable(table.data(), table.size(), layout);
  }
  return layout;
}

std::string DescribeLayout(const CardLayout& layout) {
  const char* name = "none found";
  switch (layout.kind) {
    case CardFileSystem::Fat12: name = "FAT12"; break;
    case CardFileSystem::Fat16: name = "FAT16"; break;
    case CardFileSystem::Fat32: name = "FAT32"; break;
    case CardFileSystem::ExFat: name = "exFAT"; break;
    // Without a file system the other fields mean nothing, so the name stands alone.
    case CardFileSystem::None: return name;
  }
  return std::string(name) + " at byte " + std::to_string(layout.volumeOffset) + ", " +
         std::to_string(layout.clusterBytes) + "-byte clusters, " + std::to_string(layout.clusterCount) +
         " clusters, data area at byte " + std::to_string(layout.dataOffset) +
         (layout.next.empty() ? ", allocation table not read" : "");
}
