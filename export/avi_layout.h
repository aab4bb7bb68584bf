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

// Where each frame's '00dc' chunk goes, decided one frame at a time as the picture sizes
// come, by the same rule AviLayout plans by: a writer that learns each picture's size only
// once it is made can write it where the finished layout will have it.
class AviChunkPlacer {
 public:
  // The first chunk follows a file header of `headerBytes` bytes.
  AviChunkPlacer(std::uint64_t partBytes, std::uint64_t headerBytes);
  // The offset of the '00dc' tag of the next frame, a picture of `pictureSize` bytes; true
  // in `opensPart` when it starts a part after the first (the bytes before it are then the
  // previous part's indexes and the new part's start).
  std::uint64_t place(std::uint32_t pictureSize, bool& opensPart);
  // The file's size when it ends after the frames placed so far.
  std::uint64_t endAt() const;
  std::size_t partCount() const { return m_parts; }

 private:
  std::uint64_t m_partBytes;
  std::uint64_t m_partSize;  // the current part's size, its indexes counted
  std::uint64_t m_at;        // just past the last chunk
  std::size_t m_parts = 1;
  std::size_t m_partFrames = 0;
};

class AviLayout {
 public:
  // Plans a file of pictures of `pictureSizes` bytes, starting a new part before a frame
  // whose chunk would take its part past `partBytes` (every part holds at least one frame),
  // with room in the header for at least `superEntries` parts.
  AviLayout(std::vector<std::uint32_t> pictureSizes, const AviStreamInfo& info,
            std::uint64_t partBytes = kAviPartBytes, std::size_t superEntries = 0);

  // The size of the file header, the first part's 'movi' list tag included, with room for
  // `superEntries` parts (at least the usual 256).
  static std::uint64_t HeaderBytes(std::size_t superEntries);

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
  std::uint64_t headerBytes() const { return HeaderBytes(m_superEntries); }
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
