// make-fuzz-seeds DIR: writes seed inputs for both fuzz targets, made with the
// recording writer: good, truncated and damaged frames.
//   DIR/recording/  short recordings in the compact form fuzz_recording takes
//   DIR/decoder/    single pictures, whole, cut short and damaged

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fuzz/compact_recording.h"
#include "tools/recording_writer.h"

namespace {

// A file that cannot be opened leaves the stream failed, so the write does nothing and the result
// is false; opening needs no check of its own.
bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A file that cannot be opened reads as an empty vector, the same as an empty file.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-fuzz-seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  // The results are ignored because a folder may already be there from an earlier run; a folder
  // that could not be made shows up as a failed write below. The parent comes first, since mkdir
  // makes one level only.
  mkdir(dir.c_str(), 0755);
  mkdir((dir + "/recording").c_str(), 0755);
  mkdir((dir + "/decoder").c_str(), 0755);
  bool ok = true;

  // Small pictures keep each seed quick to run.
  struct Seed {
    const char* name;
    // Applied to the second of the two frames; the first stays whole.
    FrameDamage damage;
    // Bytes of an unfinished block after the whole frames; 0 for none.
    std::size_t partial;
    bool index;
  } seeds[] = {
      {"good", FrameDamage::None, 0, true},
      {"partial-block", FrameDamage::None, 3000, true},
      {"no-index", FrameDamage::None, 0, false},
      {"wrong-magic", FrameDamage::WrongMagic, 0, true},
      {"not-jpeg", FrameDamage::NotJpeg, 0, true},
      {"cut-short", FrameDamage::CutShort, 0, true},
      {"middle-damaged", FrameDamage::MiddleDamaged, 0, true},
      {"length-above-buffer", FrameDamage::LengthAboveBuffer, 0, true},
  };
  for (const auto& s : seeds) {
    RecordingSpec spec;
    spec.frames = 2;
    spec.width = 64;
    spec.height = 48;
    spec.damaged[1] = s.damage;
    spec.partialBytes = s.partial;
    spec.writeIndex = s.index;
    const std::string tmp = dir + "/recording/tmp.dat";
    const std::string indexPath = dir + "/recording/INDEX.CFG";
    // Once a step has failed, `ok` skips the later writes, while the temporary files are still
    // removed.
    ok = ok && WriteRecording(tmp, spec);
    const auto index = ReadAll(indexPath);
    // A null index pointer, not an empty vector, is how a seed says that it has no INDEX.CFG.
    ok = ok && Write(dir + "/recording/" + s.name, CompactRecording(s.index ? &index : nullptr, ReadAll(tmp), 0));
    std::remove(tmp.c_str());
    // Both working files go after each seed, so the folder ends up holding compact seeds only.
    std::remove(indexPath.c_str());
  }

  const auto picture = EncodeTestPicture(5, 64, 48, 85, 12);
  ok = ok && Write(dir + "/decoder/good.jpg", picture);
  ok = ok && Write(dir + "/decoder/cut.jpg",
                   std::vector<std::uint8_t>(picture.begin(), picture.begin() + picture.size() / 2));
  auto damaged = picture;
  // Flips bits in 32 bytes from the middle on. The length stays the same, and since the mask is
  // not zero every byte touched does change.
  for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 32; ++i) damaged[i] ^= 0x5A;
  ok = ok && Write(dir + "/decoder/damaged.jpg", damaged);
  ok = ok && Write(dir + "/decoder/full-size.jpg", EncodeTestPicture(1, 640, 480, 75, 4));
  ok = ok && Write(dir + "/decoder/progressive.jpg", EncodeTestPicture(2, 64, 48, 85, 12, kFrameBodySize, true));
  if (!ok) std::fprintf(stderr, "make-fuzz-seeds: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
