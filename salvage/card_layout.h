#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recording/file_handle.h"

// Where a card's file system keeps its clusters: enough of FAT12/16/32 and exFAT to
// tell which cluster a byte of the source lies in and, while the allocation table still
// holds a file's chain, which cluster comes next.

enum class CardFileSystem { None, Fat12, Fat16, Fat32, ExFat };

// The largest allocation table read into memory (entries): a 32 GB card's table at
// 32 KiB clusters has about a million.
inline constexpr std::uint32_t kMaxTableEntries = 4u * 1024 * 1024;

struct CardLayout {
  CardFileSystem kind = CardFileSystem::None;
  std::uint64_t volumeOffset = 0;  // the boot sector's byte offset in the source
  std::uint64_t clusterBytes = 0;
  std::uint64_t dataOffset = 0;    // byte offset of cluster 2 in the source
  std::uint32_t clusterCount = 0;  // clusters 2 .. clusterCount + 1
  std::uint64_t tableOffset = 0;   // the first allocation table's byte offset
  std::uint64_t tableBytes = 0;
  // Next cluster of each cluster's chain by cluster number, 0 where there is none;
  // empty when the table was not read.
  std::vector<std::uint32_t> next;

  bool known() const { return kind != CardFileSystem::None; }
  // The cluster holding source byte `offset`; 0 outside the data area.
  std::uint32_t clusterAt(std::uint64_t offset) const;
  // Source byte offset where `cluster` starts.
  std::uint64_t clusterStart(std::uint32_t cluster) const { return dataOffset + (cluster - 2ull) * clusterBytes; }
  // The cluster after `cluster` in its chain; 0 when free, the end, bad or unknown.
  std::uint32_t nextInChain(std::uint32_t cluster) const {
    return cluster < next.size() ? next[cluster] : 0;
  }
};

// The layout a boot sector describes: `sector` holds its first 512 bytes, found at
// byte `volumeOffset` of a source of `sourceSize` bytes. kind None when it is not a
// FAT or exFAT boot sector or its numbers do not fit the source.
CardLayout ParseBootSector(const std::uint8_t* sector, std::uint64_t volumeOffset, std::uint64_t sourceSize);

// Fills `layout.next` from the allocation table's bytes (`size` of them).
void ParseAllocationTable(const std::uint8_t* table, std::size_t size, CardLayout& layout);

// The source's file system: a volume at byte 0, or the first partition of an MBR or a
// GPT that holds one; its allocation table read when it is small enough. kind None
// when there is none or it cannot be read.
CardLayout FindCardLayout(const FileHandle& source, std::uint64_t sourceSize);

// "FAT32, 32768-byte clusters, data area at byte 4194304", or "none found".
std::string DescribeLayout(const CardLayout& layout);
