/*
 * Keeps found blocks as entries of varying length, packed end to end in a scratch file, and reads
 * them back by byte place. append builds a whole entry in memory and writes it at once; read takes
 * the same fields in the same order through a cached window of the file. create comes before both.
 */
#include "salvage/found_list.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

static_assert(std::is_trivially_copyable_v<BlockStamp>, "stamps are kept as their bytes");

// An entry: its piece count, the stamp, how found, the store's index, both digests,
// then each piece's offset and length.
constexpr std::size_t kFixedBytes = 4 + sizeof(BlockStamp) + 1 + 4 + 32 + 16;
// Fields are written one by one, so no struct padding reaches the file.
constexpr std::size_t kPieceBytes = 8 + 4;
// More pieces than a block of the smallest clusters has: a larger count is no entry.
constexpr std::uint32_t kMaxPieces = 65536 / 512 + 1;
constexpr std::size_t kWindowBytes = 8192;

template <class T>
void Put(std::uint8_t*& at, const T& value) {
  std::memcpy(at, &value, sizeof value);
  at += sizeof value;
}

template <class T>
void Take(const std::uint8_t*& at, T& value) {
  std::memcpy(&value, at, sizeof value);
  at += sizeof value;
}

}  // namespace

bool FoundList::create(const std::string& near) {
  m_count = 0;
  // Bytes cached from an earlier file must not answer reads of the new one.
  m_windowFilled = 0;
  return m_file.create(near);
}

bool FoundList::append(const FoundBlock& block, std::uint64_t& place) {
  const auto pieces = static_cast<std::uint32_t>(block.pieces.size());
  // Refused before anything is written, because read rejects such counts too.
  if (pieces == 0 || pieces > kMaxPieces) return false;
  m_entry.resize(kFixedBytes + pieces * kPieceBytes);
  std::uint8_t* at = m_entry.data();
  Put(at, pieces);
  Put(at, block.stamp);
  Put(at, block.how);
  Put(at, block.spoolIndex);
  Put(at, block.pictureDigest);
  Put(at, block.blockDigest);
  for (const BlockPiece& piece : block.pieces) {
    Put(at, piece.offset);
    Put(at, piece.length);
  }
  // Taken before the append, while the size is still this entry's start.
  place = m_file.size();
  if (!m_file.append(m_entry.data(), m_entry.size())) return false;
  ++m_count;
  return true;
}

bool FoundList::window(std::uint64_t place, std::size_t bytes) {
  // Entries are only appended, so cached bytes stay right as the list grows.
  if (place >= m_windowAt && place + bytes <= m_windowAt + m_windowFilled) return true;
  m_window.resize(std::max(kWindowBytes, bytes));
  const long got = m_file.readUpTo(place, m_window.data(), m_window.size());
  m_windowAt = place;
  // A failed read empties the window, so later calls cannot use its bytes.
  m_windowFilled = got < 0 ? 0 : static_cast<std::size_t>(got);
  return m_windowFilled >= bytes;
}

bool FoundList::read(std::uint64_t place, FoundBlock& block, std::uint64_t* next) {
  if (!window(place, kFixedBytes)) return false;
  std::uint32_t pieces = 0;
  std::memcpy(&pieces, m_window.data() + (place - m_windowAt), sizeof pieces);
  if (pieces == 0 || pieces > kMaxPieces) return false;
  // Three pieces, for example, make kFixedBytes + 36 bytes.
  const std::size_t bytes = kFixedBytes + pieces * kPieceBytes;
  if (!window(place, bytes)) return false;
  // Worked out afresh: the second window call may have reloaded the buffer and moved m_windowAt.
  const std::uint8_t* at = m_window.data() + (place - m_windowAt) + sizeof pieces;
  Take(at, block.stamp);
  Take(at, block.how);
  Take(at, block.spoolIndex);
  Take(at, block.pictureDigest);
  Take(at, block.blockDigest);
  block.pieces.resize(pieces);
  for (BlockPiece& piece : block.pieces) {
    Take(at, piece.offset);
    Take(at, piece.length);
  }
  if (next != nullptr) *next = place + bytes;
  return true;
}
