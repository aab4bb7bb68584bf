/*
 * Reads a source front to back past its bad places and digests what was really read. readNext
 * tries a large read, drops to single sectors when one fails, and leaves a failing sector to
 * skipUnreadable, which zeroes and records it. The caller then gives the same bytes and holes to
 * hashRead, which keeps those zeros out of the digest. The two sides change no member in common,
 * so each can have its own thread.
 */
#include "salvage/source_stream.h"

#include <algorithm>
#include <cstring>

#include "recording/file_system.h"

namespace {
constexpr std::size_t kPiece = 512;
}

// Keeps references to the file and the stop flag, so both must outlive the stream.
SourceStream::SourceStream(const FileHandle& file, std::uint64_t size, const std::atomic<bool>& stop)
    : m_file(file), m_size(size), m_stop(stop) {}

void SourceStream::hashRead(const std::uint8_t* data, std::uint64_t offset, std::size_t size,
                            const std::vector<UnreadableRange>& holes) {
  std::uint64_t from = offset;
  const std::uint64_t end = offset + size;
  const auto hashUpTo = [&](std::uint64_t to) {
    if (to <= from) return;
    m_hash.update(data + (from - offset), static_cast<std::size_t>(to - from));
    m_bytesRead += to - from;
  };
  // Holes outside this buffer are passed over. With offset 0, size 2048 and a hole of 512 at 512,
  // bytes 0 to 511 and 1024 to 2047 are hashed, 1536 in all.
  for (const UnreadableRange& hole : holes) {  // in source order, as skipped
    if (hole.first + hole.length <= from || hole.first >= end) continue;
    hashUpTo(hole.first);
    from = std::max(from, hole.first + hole.length);
  }
  hashUpTo(end);
}

long SourceStream::readOnce(std::uint8_t* buffer, std::size_t size) {
  return ReadSomeAt(m_file.fd(), m_position, buffer, size);
}

std::size_t SourceStream::skipUnreadable(std::uint8_t* buffer, std::size_t capacity,
                                         std::vector<UnreadableRange>& holes) {
  // Eight errors in a row step 512 bytes each; the ninth steps 1024, the tenth 2048, as far as the
  // buffer and the source's end allow.
  if (++m_errorsInRow > kErrorsBeforeLargerStep) {
    m_errorStep = std::min(m_errorStep * 2, kLargestErrorStep);
  }
  const auto step = static_cast<std::size_t>(std::min<std::uint64_t>({m_errorStep, capacity, m_size - m_position}));
  std::memset(buffer, 0, step);
  if (!m_unreadable.empty() && m_unreadable.back().first + m_unreadable.back().length == m_position) {
    m_unreadable.back().length += step;
  } else {
    m_unreadable.push_back({m_position, step});
  }
  if (!holes.empty() && holes.back().first + holes.back().length == m_position) {
    holes.back().length += step;
  } else {
    holes.push_back({m_position, step});
  }
  m_position += step;
  return step;
}

std::size_t SourceStream::readNext(std::uint8_t* buffer, std::size_t capacity, std::vector<UnreadableRange>& holes) {
  std::size_t done = 0;
  while (done < capacity && m_position < m_size && !m_stop.load(std::memory_order_relaxed)) {
    // A careful read ends at the next multiple of 512: from 1300 it asks for 236 bytes, up to
    // 1536.
    const auto want = static_cast<std::size_t>(
        std::min<std::uint64_t>(m_carefully ? kPiece - m_position % kPiece : capacity - done, m_size - m_position));
    const long got = readOnce(buffer + done, std::min(want, capacity - done));
    if (got > 0) {
      m_position += static_cast<std::uint64_t>(got);
      done += static_cast<std::size_t>(got);
      m_carefully = false;
      m_errorsInRow = 0;
      m_errorStep = kPiece;
    } else if (got == 0) {
      // The source ended sooner than its size said (a card taken out): what is left
      // was never there to read.
      m_size = m_position;
    } else if (!m_carefully) {
      // A large read failed somewhere inside: go on in single sectors to find where.
      m_carefully = true;
    } else {
      done += skipUnreadable(buffer + done, capacity - done, holes);
    }
  }
  return done;
}
