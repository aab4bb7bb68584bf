#include "export/avi_layout.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr std::uint32_t kAvihBytes = 56;
constexpr std::uint32_t kStrhBytes = 56;
constexpr std::uint32_t kStrfBytes = 40;
constexpr std::uint32_t kDmlhBytes = 248;
constexpr std::uint32_t kIndexHeaderBytes = 24;  // both kinds of OpenDML index
constexpr std::uint32_t kSuperEntryBytes = 16;
constexpr std::uint32_t kStandardEntryBytes = 8;
constexpr std::uint32_t kIdx1EntryBytes = 16;
// 'RIFF' size 'AVIX' 'LIST' size 'movi'
constexpr std::uint64_t kPartStartBytes = 24;
// The super-index room most writers reserve; more only when a small part size needs it.
constexpr std::size_t kMinSuperEntries = 256;

constexpr std::uint32_t kAvifHasIndex = 0x10;
constexpr std::uint32_t kAvifIsInterleaved = 0x100;
constexpr std::uint32_t kAviifKeyframe = 0x10;
constexpr std::uint8_t kIndexOfIndexes = 0;
constexpr std::uint8_t kIndexOfChunks = 1;

std::uint64_t ChunkBytes(std::uint32_t pictureSize) {
  return 8 + static_cast<std::uint64_t>(pictureSize) + (pictureSize & 1);
}

void Put8(std::vector<std::uint8_t>& out, std::uint8_t v) { out.push_back(v); }

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

void PutZeros(std::vector<std::uint8_t>& out, std::size_t n) { out.insert(out.end(), n, 0); }

// Sizes and offsets within a part are below the part size, far under 4 GiB.
std::uint32_t Low32(std::uint64_t v) { return static_cast<std::uint32_t>(v); }

std::uint32_t Clamp32(std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFu)); }

}  // namespace

AviChunkPlacer::AviChunkPlacer(std::uint64_t partBytes, std::uint64_t headerBytes)
    : m_partBytes(partBytes), m_partSize(headerBytes + 8 + kIndexHeaderBytes + 8), m_at(headerBytes) {}

std::uint64_t AviChunkPlacer::place(std::uint32_t pictureSize, bool& opensPart) {
  // Where the parts break depends only on the chunks and the indexes that end each part,
  // measured from each part's start. Both indexes are counted whether or not the file
  // turns out to need them, so no part can grow past the part size once they are written.
  const bool firstPart = m_parts == 1;
  std::uint64_t cost = ChunkBytes(pictureSize) + kStandardEntryBytes + (firstPart ? kIdx1EntryBytes : 0);
  opensPart = m_partFrames > 0 && m_partSize + cost > m_partBytes;
  if (opensPart) {
    // A second part makes the file OpenDML: the part just ended gets its 'ix00'.
    m_at += 8 + kIndexHeaderBytes + kStandardEntryBytes * m_partFrames;
    if (firstPart) m_at += 8 + kIdx1EntryBytes * m_partFrames;
    m_at += kPartStartBytes;
    ++m_parts;
    m_partFrames = 0;
    m_partSize = kPartStartBytes + 8 + kIndexHeaderBytes;
    cost = ChunkBytes(pictureSize) + kStandardEntryBytes;
  }
  m_partSize += cost;
  ++m_partFrames;
  const std::uint64_t chunkAt = m_at;
  m_at += ChunkBytes(pictureSize);
  return chunkAt;
}

std::uint64_t AviChunkPlacer::endAt() const {
  std::uint64_t end = m_at;
  if (m_parts > 1) end += 8 + kIndexHeaderBytes + kStandardEntryBytes * m_partFrames;
  if (m_parts == 1) end += 8 + kIdx1EntryBytes * m_partFrames;
  return end;
}

AviLayout::AviLayout(std::vector<std::uint32_t> pictureSizes, const AviStreamInfo& info, std::uint64_t partBytes,
                     std::size_t superEntries)
    : m_sizes(std::move(pictureSizes)), m_info(info) {
  if (m_info.rate == 0 || m_info.scale == 0) m_info.rate = m_info.scale = 1;
  // The header grows with the super-index, which can make one more part; plan until it fits.
  std::size_t entries = std::max(kMinSuperEntries, superEntries);
  for (;;) {
    plan(partBytes, entries);
    if (m_parts.size() <= entries) break;
    entries = m_parts.size();
  }
}

std::uint64_t AviLayout::HeaderBytes(std::size_t superEntries) {
  const std::uint64_t entries = std::max(kMinSuperEntries, superEntries);
  const std::uint64_t superIndex = 8 + kIndexHeaderBytes + kSuperEntryBytes * entries;
  const std::uint64_t strl = 4 + (8 + kStrhBytes) + (8 + kStrfBytes) + superIndex;
  const std::uint64_t odml = 8 + 4 + 8 + kDmlhBytes;
  const std::uint64_t hdrl = 4 + (8 + kAvihBytes) + (8 + strl) + odml;
  return 12 + (8 + hdrl) + 12;
}

void AviLayout::plan(std::uint64_t partBytes, std::size_t superEntries) {
  m_superEntries = superEntries;
  m_parts.assign(1, Part{});
  m_partOf.assign(m_sizes.size(), 0);
  m_chunkAt.assign(m_sizes.size(), 0);

  AviChunkPlacer placer(partBytes, headerBytes());
  for (std::size_t i = 0; i < m_sizes.size(); ++i) {
    bool opensPart = false;
    m_chunkAt[i] = placer.place(m_sizes[i], opensPart);
    if (opensPart) {
      Part next;
      next.firstFrame = i;
      m_parts.push_back(next);
    }
    ++m_parts.back().frames;
    m_partOf[i] = m_parts.size() - 1;
  }

  for (std::size_t k = 0; k < m_parts.size(); ++k) {
    Part& part = m_parts[k];
    if (part.frames == 0) {  // a file of no frames: its header and an empty idx1
      part.riffAt = 0;
      part.moviAt = headerBytes() - 4;
      part.indexAt = headerBytes();
    } else {
      const std::size_t last = part.firstFrame + part.frames - 1;
      part.riffAt = k == 0 ? 0 : m_chunkAt[part.firstFrame] - kPartStartBytes;
      part.moviAt = k == 0 ? headerBytes() - 4 : m_chunkAt[part.firstFrame] - 4;
      part.indexAt = m_chunkAt[last] + ChunkBytes(m_sizes[last]);
    }
    part.moviEndAt = part.indexAt + (openDml() ? 8 + kIndexHeaderBytes + kStandardEntryBytes * part.frames : 0);
    part.endAt = part.moviEndAt + (k == 0 ? 8 + kIdx1EntryBytes * part.frames : 0);
  }
  m_fileSize = placer.endAt();
}

void AviLayout::appendFileHeader(std::vector<std::uint8_t>& out) const {
  const Part& first = m_parts.front();
  const std::uint32_t largest = m_sizes.empty() ? 0 : *std::max_element(m_sizes.begin(), m_sizes.end());
  const std::uint32_t bufferSize = Low32(ChunkBytes(largest));
  const std::uint64_t superIndex = kIndexHeaderBytes + kSuperEntryBytes * m_superEntries;
  const std::uint64_t strl = 4 + (8 + kStrhBytes) + (8 + kStrfBytes) + (8 + superIndex);
  const std::uint64_t hdrl = 4 + (8 + kAvihBytes) + (8 + strl) + (8 + 4 + 8 + kDmlhBytes);

  PutTag(out, "RIFF");
  Put32(out, Low32(first.endAt - 8));
  PutTag(out, "AVI ");
  PutTag(out, "LIST");
  Put32(out, Low32(hdrl));
  PutTag(out, "hdrl");

  PutTag(out, "avih");
  Put32(out, kAvihBytes);
  Put32(out, Clamp32((1000000ull * m_info.scale + m_info.rate / 2) / m_info.rate));          // microseconds a frame
  Put32(out, Clamp32(static_cast<std::uint64_t>(bufferSize) * m_info.rate / m_info.scale));  // most bytes a second
  Put32(out, 0);                                                                             // padding granularity
  Put32(out, kAvifHasIndex | kAvifIsInterleaved);
  Put32(out, Low32(first.frames));  // frames in the first part; the total is in 'dmlh'
  Put32(out, 0);                    // initial frames
  Put32(out, 1);                    // streams
  Put32(out, bufferSize);
  Put32(out, m_info.width);
  Put32(out, m_info.height);
  PutZeros(out, 16);

  PutTag(out, "LIST");
  Put32(out, Low32(strl));
  PutTag(out, "strl");
  PutTag(out, "strh");
  Put32(out, kStrhBytes);
  PutTag(out, "vids");
  PutTag(out, "MJPG");
  Put32(out, 0);  // flags
  Put16(out, 0);  // priority
  Put16(out, 0);  // language
  Put32(out, 0);  // initial frames
  Put32(out, m_info.scale);
  Put32(out, m_info.rate);
  Put32(out, 0);  // start
  Put32(out, Low32(m_sizes.size()));
  Put32(out, bufferSize);
  Put32(out, 0xFFFFFFFFu);  // quality: the codec's default
  Put32(out, 0);            // sample size: varies
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint16_t>(std::min<std::uint32_t>(m_info.width, 0x7FFF)));
  Put16(out, static_cast<std::uint16_t>(std::min<std::uint32_t>(m_info.height, 0x7FFF)));

  PutTag(out, "strf");
  Put32(out, kStrfBytes);
  Put32(out, kStrfBytes);
  Put32(out, m_info.width);
  Put32(out, m_info.height);
  Put16(out, 1);   // planes
  Put16(out, 24);  // bits a pixel once decoded
  PutTag(out, "MJPG");
  Put32(out, Clamp32(3ull * m_info.width * m_info.height));
  PutZeros(out, 16);

  // The super-index: reserved room in a file of one part.
  PutTag(out, openDml() ? "indx" : "JUNK");
  Put32(out, Low32(superIndex));
  Put16(out, 4);  // longs an entry
  Put8(out, 0);   // sub-type
  Put8(out, kIndexOfIndexes);
  Put32(out, openDml() ? Low32(m_parts.size()) : 0);
  PutTag(out, "00dc");
  PutZeros(out, 12);
  std::size_t written = 0;
  if (openDml()) {
    for (const Part& part : m_parts) {
      Put64(out, part.indexAt);
      Put32(out, Low32(8 + kIndexHeaderBytes + kStandardEntryBytes * part.frames));
      Put32(out, Low32(part.frames));
      ++written;
    }
  }
  PutZeros(out, kSuperEntryBytes * (m_superEntries - written));

  PutTag(out, openDml() ? "LIST" : "JUNK");
  Put32(out, 4 + 8 + kDmlhBytes);
  PutTag(out, "odml");
  PutTag(out, "dmlh");
  Put32(out, kDmlhBytes);
  Put32(out, openDml() ? Low32(m_sizes.size()) : 0);
  PutZeros(out, kDmlhBytes - 4);

  PutTag(out, "LIST");
  Put32(out, Low32(first.moviEndAt - first.moviAt));
  PutTag(out, "movi");
}

void AviLayout::appendPartStart(const Part& part, std::vector<std::uint8_t>& out) const {
  PutTag(out, "RIFF");
  Put32(out, Low32(part.endAt - part.riffAt - 8));
  PutTag(out, "AVIX");
  PutTag(out, "LIST");
  Put32(out, Low32(part.moviEndAt - part.moviAt));
  PutTag(out, "movi");
}

void AviLayout::appendPartEnd(const Part& part, std::vector<std::uint8_t>& out) const {
  const std::size_t end = part.firstFrame + part.frames;
  if (openDml()) {
    PutTag(out, "ix00");
    Put32(out, Low32(kIndexHeaderBytes + kStandardEntryBytes * part.frames));
    Put16(out, 2);  // longs an entry
    Put8(out, 0);   // sub-type
    Put8(out, kIndexOfChunks);
    Put32(out, Low32(part.frames));
    PutTag(out, "00dc");
    Put64(out, part.moviAt);
    Put32(out, 0);
    // Offsets lead to the picture bytes; a clear top bit of the size marks a key frame.
    for (std::size_t i = part.firstFrame; i < end; ++i) {
      Put32(out, Low32(m_chunkAt[i] + 8 - part.moviAt));
      Put32(out, m_sizes[i] & 0x7FFFFFFFu);
    }
  }
  if (&part == &m_parts.front()) {
    PutTag(out, "idx1");
    Put32(out, Low32(kIdx1EntryBytes * part.frames));
    for (std::size_t i = part.firstFrame; i < end; ++i) {
      PutTag(out, "00dc");
      Put32(out, kAviifKeyframe);
      Put32(out, Low32(m_chunkAt[i] - part.moviAt));
      Put32(out, m_sizes[i]);
    }
  }
}

void AviLayout::appendBefore(std::size_t frame, std::vector<std::uint8_t>& out) const {
  if (frame == 0) {
    appendFileHeader(out);
  } else if (m_partOf[frame] != m_partOf[frame - 1]) {
    appendPartStart(m_parts[m_partOf[frame]], out);
  }
  PutTag(out, "00dc");
  Put32(out, m_sizes[frame]);
}

void AviLayout::appendAfter(std::size_t frame, std::vector<std::uint8_t>& out) const {
  if (m_sizes[frame] & 1) Put8(out, 0);
  const Part& part = m_parts[m_partOf[frame]];
  if (frame + 1 == part.firstFrame + part.frames) appendPartEnd(part, out);
}
