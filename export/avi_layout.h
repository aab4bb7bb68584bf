#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The layout of a Motion-JPEG AVI file, planned whole before the first byte is written
// so the file can be written and hashed in one pass from start to end. One video
// stream, one '00dc' chunk per frame holding a picture's bytes unchanged. A file that
// outgrows one RIFF part goes on in 'AVIX' parts (OpenDML): each part ends its 'movi'
// list with an 'ix00' standard index, the stream header holds the 'indx' super-index
// and 'odml'/'dmlh' the total frame count, and 'idx1' covers the first part. A file of
// one part keeps those two as 'JUNK' and is a plain AVI 1.0 file.

// A RIFF part is kept under this size, so every 32-bit size and offset fits with room.
inline constexpr std::uint64_t kAviPartBytes = 1ull << 30;

struct AviStreamInfo {
  std::uint32_t width = 640;
  std::uint32_t height = 480;
  // Frames per second as rate / scale.
  std::uint32_t rate = 1;
  std::uint32_t scale = 1;
};

class AviLayout {
 public:
  // Plans a file of pictures of `pictureSizes` bytes, starting a new part before a frame
  // whose chunk would take its part past `partBytes` (every part holds at least one frame).
  AviLayout(std::vector<std::uint32_t> pictureSizes, const AviStreamInfo& info,
            std::uint64_t partBytes = kAviPartBytes);

  std::size_t frameCount() const { return m_sizes.size(); }
  std::size_t partCount() const { return m_parts.size(); }
  std::uint64_t fileSize() const { return m_fileSize; }
  // Offset in the file of frame `frame`'s picture bytes.
  std::uint64_t pictureOffset(std::size_t frame) const { return m_chunkAt[frame] + 8; }

  // Appends the bytes that come right before frame `frame`'s picture: the file's headers
  // before frame 0, the previous part's end and the new part's start before a frame that
  // opens a part, and the frame's own chunk header.
  void appendBefore(std::size_t frame, std::vector<std::uint8_t>& out) const;
  // Appends the bytes that come right after frame `frame`'s picture: its pad byte when
  // the picture's length is odd, and after the last frame the end of the file.
  void appendAfter(std::size_t frame, std::vector<std::uint8_t>& out) const;

 private:
  struct Part {
    std::size_t firstFrame = 0;
    std::size_t frames = 0;
    std::uint64_t riffAt = 0;     // the 'RIFF' tag
    std::uint64_t moviAt = 0;     // the 'movi' form type, the base of the part's offsets
    std::uint64_t indexAt = 0;    // the 'ix00' chunk (OpenDML) or 'idx1' (one part)
    std::uint64_t moviEndAt = 0;  // just past the 'movi' list
    std::uint64_t endAt = 0;      // just past the part
  };

  // Lays the parts out with room for `superEntries` super-index entries.
  void plan(std::uint64_t partBytes, std::size_t superEntries);
  std::uint64_t headerBytes() const;
  bool openDml() const { return m_parts.size() > 1; }
  void appendFileHeader(std::vector<std::uint8_t>& out) const;
  void appendPartStart(const Part& part, std::vector<std::uint8_t>& out) const;
  void appendPartEnd(const Part& part, std::vector<std::uint8_t>& out) const;

  std::vector<std::uint32_t> m_sizes;
  AviStreamInfo m_info;
  std::size_t m_superEntries = 0;
  std::vector<Part> m_parts;
  std::vector<std::uint64_t> m_chunkAt;  // each frame's '00dc' tag
  std::vector<std::size_t> m_partOf;     // each frame's part
  std::uint64_t m_fileSize = 0;
};
