/*
 * Turns a short byte string into full recording blocks plus index bytes, and packs such blocks
 * back into that form. Expansion reads strictly front to back through one cursor, so each field's
 * place depends on the lengths read before it. Packing must therefore write the same fields in the
 * same order. Both directions use one padding byte, which lets packing drop a body's tail and
 * expansion fill it in again.
 */
#include "tests/fuzz/compact_recording.h"

#include <algorithm>

#include "recording/recording_format.h"

namespace {

// Reads the compact input front to back; bytes past its end read as zero.
class CompactReader {
 public:
  CompactReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  bool atEnd() const { return m_pos >= m_size; }
  std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  // Copies up to `count` bytes to `out`; returns how many there were.
  std::size_t take(std::uint8_t* out, std::size_t count) {
    // The inner min keeps the unsigned subtraction from wrapping; at the end of the input n is 0
    // and nothing is copied.
    const std::size_t n = std::min(count, m_size - std::min(m_pos, m_size));
    std::copy(m_data + m_pos, m_data + m_pos + n, out);
    m_pos += n;
    return n;
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

// Body bytes of a block up to its last byte that is not `padding`.
std::size_t PictureLength(const std::uint8_t* body, std::size_t size, std::uint8_t padding) {
  while (size > 0 && body[size - 1] == padding) --size;
  // With padding 0, a body starting FF D8 and then all zeros gives 2; a body of nothing but
  // padding gives 0.
  return size;
}

void AppendFrame(std::vector<std::uint8_t>& out, const std::uint8_t* block, std::size_t pictureLength) {
  out.insert(out.end(), block, block + kFrameHeaderFieldBytes);
  out.push_back(static_cast<std::uint8_t>(pictureLength & 0xFF));
  out.push_back(static_cast<std::uint8_t>(pictureLength >> 8));
  out.insert(out.end(), block + kFrameHeaderSize, block + kFrameHeaderSize + pictureLength);
}

}  // namespace

ExpandedRecording ExpandCompactRecording(const std::uint8_t* data, std::size_t size) {
  CompactReader in(data, size);
  const std::uint8_t options = in.byte();
  const std::uint8_t padding = in.byte();
  ExpandedRecording out;
  out.hasIndex = (options & kCompactNoIndex) == 0;
  out.index.resize(std::min<std::size_t>(in.byte(), kIndexFileSize));
  // Shrinks the index to the bytes really present when the input ends inside it.
  out.index.resize(in.take(out.index.data(), out.index.size()));

  std::size_t frames = 0;
  std::size_t lastPicture = 0;
  while (!in.atEnd() && frames < kMaxCompactFrames) {
    const std::size_t start = out.blocks.size();
    out.blocks.resize(start + kFrameBlockSize, padding);
    // Taken after the resize, which may move the buffer and leave an earlier pointer dangling.
    std::uint8_t* block = out.blocks.data() + start;
    in.take(block, kFrameHeaderFieldBytes);
    std::size_t length = in.byte();
    length |= static_cast<std::size_t>(in.byte()) << 8;
    // Bytes beyond the body size are not skipped: they are read as the next frame's header.
    lastPicture = in.take(block + kFrameHeaderSize, std::min(length, kFrameBodySize));
    ++frames;
  }
  if ((options & kCompactCutLastBlock) != 0 && frames > 0) {
    // Two blocks with a last picture of 100 bytes end at 131,072 - 65,536 + 512 + 100 = 66,148
    // bytes.
    out.blocks.resize(out.blocks.size() - kFrameBlockSize + kFrameHeaderSize + lastPicture);
  }
  return out;
}

std::vector<std::uint8_t> CompactRecording(const std::vector<std::uint8_t>* index,
                                           const std::vector<std::uint8_t>& blocks, std::uint8_t padding) {
  const std::size_t whole = blocks.size() / kFrameBlockSize;
  const std::size_t partial = blocks.size() % kFrameBlockSize;
  std::vector<std::uint8_t> out;
  out.push_back(
      static_cast<std::uint8_t>((index == nullptr ? kCompactNoIndex : 0) | (partial > 0 ? kCompactCutLastBlock : 0)));
  out.push_back(padding);
  const std::size_t indexLength = index == nullptr ? 0 : std::min(index->size(), kIndexFileSize);
  out.push_back(static_cast<std::uint8_t>(indexLength));
  if (index != nullptr)
    out.insert(out.end(), index->begin(), index->begin() + static_cast<std::ptrdiff_t>(indexLength));

  for (std::size_t i = 0; i < whole; ++i) {
    const std::uint8_t* block = blocks.data() + i * kFrameBlockSize;
    AppendFrame(out, block, PictureLength(block + kFrameHeaderSize, kFrameBodySize, padding));
  }
  if (partial > 0) {
    // A partial block shorter than a header keeps its fields as far as they go.
    std::vector<std::uint8_t> tail(blocks.end() - static_cast<std::ptrdiff_t>(partial), blocks.end());
    // Not trimmed of padding, because this length sets where expansion cuts the block: 612 bytes
    // give 100.
    const std::size_t pictureLength = partial > kFrameHeaderSize ? partial - kFrameHeaderSize : 0;
    // AppendFrame reads all the header fields, so a shorter tail is padded first.
    tail.resize(std::max(partial, kFrameHeaderSize), padding);
    AppendFrame(out, tail.data(), pictureLength);
  }
  return out;
}
