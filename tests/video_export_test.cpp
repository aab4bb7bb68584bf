/*
 * Exports stretches of generated recordings to AVI video with its subtitles, frame list, checksum
 * list and manifest, and compares the results with the recording's own bytes and with what
 * ffprobe, ffmpeg, mediainfo and sha256sum say of them. The helpers at the top read the output
 * back from raw bytes and text, so a test does not lean on the exporter's own view of its layout.
 * The fixture keeps a recording and a `capture` folder in one temporary folder; a test writes the
 * recording first, then takes a request from Request, bends it where needed and runs it through
 * Export or ExportVideo. Tests that export row after row empty the target folder in between,
 * because an export refuses names already there. The last tests cover the removal of abandoned
 * temporaries, the text formats and the five file names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "export/avi_layout.h"
#include "export/export_files.h"
#include "export/export_texts.h"
#include "export/staged_files.h"
#include "export/stale_exports.h"
#include "export/sha256.h"
#include "export/video_export.h"
#include "picture/jpeg_decoder.h"
#include "recording/file_handle.h"
#include "recording/file_system.h"
#include "recording/recording_format.h"
#include "tests/oracle.h"
#include "tests/test_support.h"
#include "texts/text_language.h"
#include "tools/recording_writer.h"

namespace {

namespace fs = std::filesystem;

using Output = OracleOutput;

// `name` in `folder`, joined with the platform's separator.
std::string In(const std::string& folder, const std::string& name) { return folder + kPathSeparator + name; }

// `sha256sum -c --strict` of the checksum list `list` in `folder`, as a receiver runs it.
Output CheckSums(const std::string& folder, const std::string& list) {
  // The list names its files without a folder, so the tool has to run inside `folder` to find
  // them. With `--strict` a badly formed line also makes the exit status nonzero; without it
  // sha256sum would only warn and still report success.
  return RunOracle({"sha256sum", {"-c", "--strict", list}, folder});
}

// A line break at the end of the text adds no empty last line, but blank lines inside are kept:
// "a\n\nb\n" gives "a", "" and "b". The subtitle tests rely on this when they count four lines to
// an entry, the blank one included.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The fields of a comma-separated line; a field in double quotes may hold commas, and a
// doubled quote inside stands for one.
std::vector<std::string> Fields(const std::string& line) {
  // Starts with one empty field, so that characters can be appended at once and a comma only has
  // to open the next one. An empty line therefore gives one empty field, and "a,,b" gives three
  // with the middle one empty.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // This test has to come before the one for a single quote, which would otherwise close the
    // field at the first half of a doubled quote. The line "a ""b"", c",d gives two fields: a "b",
    // c and then d, as the comma after the second b is still inside the quotes.
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      // Steps over the second quote of the pair; read again, it would toggle `quoted` and the next
      // comma would split the field.
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// The picture bytes of every block with a sound header, by block index.
std::map<std::uint32_t, std::vector<std::uint8_t>> PicturesOf(const std::string& recording) {
  // Copies as many bytes as the header claims from behind the header on, without stopping at the
  // end of the block. A picture that runs on into the next block thus comes out whole, as with
  // block 127 in the reading buffer test. The recording must hold those bytes, so this is not for
  // one whose last block claims more than is left.
  const auto bytes = ReadFileBytes(recording);
  std::map<std::uint32_t, std::vector<std::uint8_t>> pictures;
  for (std::uint32_t i = 0; i < FrameCount(bytes.size()); ++i) {
    const std::uint8_t* block = bytes.data() + FrameBlockOffset(i);
    const BlockStamp stamp = StampFromHeader(block);
    if (stamp.hasPicture) pictures[i].assign(block + kFrameHeaderSize, block + kFrameHeaderSize + stamp.jpegLength);
  }
  return pictures;
}

// Gives bare names of files and folders alike, without going into subfolders. Being a set, it
// compares equal whatever order the file system lists the names in, so a snapshot taken before an
// export can be held against one taken after it.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().u8string());
  return names;
}

// The RIFF form types at the top level of an AVI file, in order.
std::vector<std::string> RiffParts(const std::vector<std::uint8_t>& avi) {
  std::vector<std::string> parts;
  std::uint64_t at = 0;
  // A part needs twelve bytes to be read at all: the tag, the size and the form type. The loop
  // ends at the first place that has fewer or another tag, and what remains is judged after it.
  while (at + 12 <= avi.size() && std::string(avi.begin() + at, avi.begin() + at + 4) == "RIFF") {
    const std::uint32_t size =
        avi[at + 4] | (avi[at + 5] << 8) | (avi[at + 6] << 16) | (static_cast<std::uint32_t>(avi[at + 7]) << 24);
    parts.emplace_back(avi.begin() + at + 8, avi.begin() + at + 12);
    // The stored size leaves out the tag and the size field themselves, hence the 8, and a part of
    // odd size is followed by one pad byte. A size of 5 moves on by 8 + 5 + 1 = 14 bytes.
    at += 8 + size + (size & 1);
  }
  // Catches both bytes left over after the last part and a last part whose size reaches past the
  // end of the file. The extra entry is no RIFF form type, so a caller that compares the list or
  // its length fails on it.
  if (at != avi.size()) parts.emplace_back("trailing bytes");
  return parts;
}

// Where each top-level RIFF part starts and how many bytes it takes.
std::vector<std::pair<std::uint64_t, std::uint64_t>> RiffPartSpans(const std::vector<std::uint8_t>& avi) {
  // Walks by the sizes alone and does not look at the tags, so the spans mean something only for a
  // file whose top level is made of RIFF parts from end to end, which RiffParts tells. A first
  // part with a stored size of 1000 gives the span 0, 1008, and the next starts at 1008.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
  std::uint64_t at = 0;
  while (at + 12 <= avi.size()) {
    const std::uint64_t size =
        avi[at + 4] | (avi[at + 5] << 8) | (avi[at + 6] << 16) | (static_cast<std::uint64_t>(avi[at + 7]) << 24);
    spans.emplace_back(at, 8 + size + (size & 1));
    at += 8 + size + (size & 1);
  }
  return spans;
}

// Reads four bytes with the lowest first, so 00 04 00 00 is 1024. The top byte is made unsigned
// before the shift, since 0x80 or more moved up by 24 does not fit an int. There is no range
// check: `at + 4` must lie within the file.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::uint64_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The low half comes first, then the high half. OpenDML indexes store their file positions in this
// form, as a file of several parts may pass what 32 bits can count. Eight bytes must be there from
// `at` on.
std::uint64_t U64(const std::vector<std::uint8_t>& b, std::uint64_t at) {
  return U32(b, at) | (static_cast<std::uint64_t>(U32(b, at + 4)) << 32);
}

// Copies four bytes whatever they are, so a wrong position shows up as an unequal tag in the
// test's message. The four bytes must lie within the file.
std::string Tag(const std::vector<std::uint8_t>& b, std::uint64_t at) {
  return std::string(b.begin() + at, b.begin() + at + 4);
}

// The first chunk tagged `tag` at or after `from`, or 0 (a search through the bytes,
// not through the writer's idea of the layout).
std::uint64_t Find(const std::vector<std::uint8_t>& b, const std::string& tag, std::uint64_t from = 0) {
  // Gives the place of the tag itself: the chunk's size is 4 bytes further and its data 8. Zero
  // can stand for "not found" because an AVI file begins with its own RIFF tag, so none of the
  // chunks looked for here can start there.
  const auto it = std::search(b.begin() + from, b.end(), tag.begin(), tag.end());
  return it == b.end() ? 0 : static_cast<std::uint64_t>(it - b.begin());
}

// Follows each index of the file to its chunks: every entry must lead to a '00dc' chunk
// of the entry's size holding the next of `pictures`, in order.
void ExpectIndexesLeadToPictures(const std::vector<std::uint8_t>& avi,
                                 const std::vector<std::vector<std::uint8_t>>& pictures, bool openDml) {
  // Tells whether picture `k` lies at `dataAt`, the first byte of the picture and not of its
  // chunk. That is why the tag is looked for 8 bytes before it and the size 4 before. The bounds
  // are tested first, so the final comparison reads neither past the list of pictures nor past the
  // file.
  const auto holds = [&](std::uint64_t dataAt, std::uint32_t size, std::size_t k) {
    return k < pictures.size() && size == pictures[k].size() && dataAt + size <= avi.size() &&
           Tag(avi, dataAt - 8) == "00dc" && U32(avi, dataAt - 4) == size &&
           std::equal(pictures[k].begin(), pictures[k].end(), avi.begin() + dataAt);
  };
  const std::uint64_t movi = Find(avi, "movi");
  const std::uint64_t idx1 = Find(avi, "idx1");
  // Stops here when there is no idx1, since Find then gives 0 and the entries read below would be
  // bytes of the file's start. An ASSERT ends only this function; the test that called it goes on
  // with its other checks.
  ASSERT_GT(idx1, movi);
  // An idx1 entry takes 16 bytes: the chunk's tag, its flags, its offset and its size, four bytes
  // for each. The chunk's size divided by 16 is therefore the number of entries.
  const std::uint32_t entries = U32(avi, idx1 + 4) / 16;
  for (std::uint32_t e = 0; e < entries; ++e) {
    const std::uint64_t at = idx1 + 8 + 16ull * e;
    EXPECT_EQ(Tag(avi, at), "00dc");
    EXPECT_EQ(U32(avi, at + 4), 0x10u) << "key frame flag";
    // Offsets in idx1 are counted from the `movi` tag and lead to the chunk's header, so 8 more
    // bytes lead to the picture. The chunk right behind the tag has offset 4, and its data is at
    // movi + 12.
    EXPECT_TRUE(holds(movi + U32(avi, at + 8) + 8, U32(avi, at + 12), e)) << "idx1 entry " << e;
  }
  // The main header counts only the frames of the first RIFF part, the ones idx1 covers, while the
  // stream header counts the whole stream. The offsets 16 and 32 are those of the two count fields
  // within the chunks' data.
  const std::uint64_t avih = Find(avi, "avih");
  const std::uint64_t strh = Find(avi, "strh");
  EXPECT_EQ(U32(avi, avih + 8 + 16), entries) << "avih counts the first part's frames";
  EXPECT_EQ(U32(avi, strh + 8 + 32), pictures.size()) << "strh counts them all";
  // With a single part, idx1 has to cover every picture and no OpenDML index may appear. Both
  // searches for one run over the whole file.
  if (!openDml) {
    EXPECT_EQ(entries, pictures.size());
    EXPECT_EQ(Find(avi, "indx"), 0u);
    EXPECT_EQ(Find(avi, "ix00"), 0u);
    return;
  }
  // The chunk is the first in its list, so the list starts 12 bytes before it: LIST, the list's
  // size and its type, four bytes each. Its count has to cover the later parts as well, which the
  // one in the main header leaves out.
  const std::uint64_t dmlh = Find(avi, "dmlh");
  EXPECT_EQ(Tag(avi, dmlh - 12), "LIST");
  EXPECT_EQ(U32(avi, dmlh + 8), pictures.size()) << "dmlh counts them all";
  const std::uint64_t indx = Find(avi, "indx");
  ASSERT_GT(indx, 0u);
  EXPECT_EQ(Tag(avi, indx + 16), "00dc");
  // Counts on through all parts and is not reset for a new one. The parts' indexes, read one after
  // the other, must therefore give the pictures in order without a gap or a repeat, and the last
  // check finds any that are missing at the end.
  std::size_t k = 0;
  for (std::uint32_t part = 0; part < U32(avi, indx + 12); ++part) {
    // The super-index has 24 bytes of fixed fields after its tag and size; then come entries of 16
    // bytes: an 8-byte position in the file, the size of the part's index and the number of frames
    // it covers. For part 1 this is indx + 48.
    const std::uint64_t entry = indx + 8 + 24 + 16ull * part;
    const std::uint64_t ix = U64(avi, entry);
    ASSERT_LT(ix + 32, avi.size());
    ASSERT_EQ(Tag(avi, ix), "ix00") << "part " << part;
    // The size in the super-index counts the whole ix00 chunk, its tag and size field included, so
    // it is 8 more than what the chunk says of itself.
    EXPECT_EQ(U32(avi, entry + 8), 8 + U32(avi, ix + 4));
    const std::uint32_t frames = U32(avi, ix + 12);
    EXPECT_EQ(U32(avi, entry + 12), frames);
    // An ix00 entry is an offset from this base and leads to the picture's first byte, not to the
    // chunk's header. So no 8 is added here, unlike for idx1.
    const std::uint64_t base = U64(avi, ix + 20);
    for (std::uint32_t e = 0; e < frames; ++e, ++k) {
      const std::uint32_t size = U32(avi, ix + 32 + 8ull * e + 4);
      // The top bit of the size would mark a frame that is no key frame. In motion JPEG every
      // picture stands alone, so it has to be clear, and the value can then be used as a plain
      // size.
      EXPECT_EQ(size & 0x80000000u, 0u) << "key frame";
      EXPECT_TRUE(holds(base + U32(avi, ix + 32 + 8ull * e), size, k)) << "part " << part << " entry " << e;
    }
  }
  EXPECT_EQ(k, pictures.size());
}

// The members are built in the order they stand in: `dir` must stay first, as the paths are made
// from it, and `video` after `folder`. Nothing is kept from one test to the next. The recording is
// only a name here until a test writes it.
class VideoExportTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string recording = dir.file("REC.DAT");
  std::string folder = dir.file("capture");
  std::string video = In(folder, "100402_153012_1.avi");

  void SetUp() override { fs::create_directory(folder); }

  // Both ends of the stretch belong to it: 1 and 6 make six blocks. The paths are read when this
  // is called, so a test that wants another name sets `video` first. The program name and time are
  // fixed for the manifest to be compared word for word, and the probe is what lets the frame list
  // tell a sound picture from a damaged one.
  ExportRequest Request(std::uint32_t first, std::uint32_t last) const {
    ExportRequest r;
    r.recordingPath = recording;
    r.first = first;
    r.last = last;
    r.videoPath = video;
    r.program = "Vantrel Player 2.8";
    r.exportedAt = "2026-12-23 12:00:00";
    r.probe = CheckPicture;
    return r;
  }

  // Runs with a control of its own that is gone when it returns, so nobody can cancel the export
  // or read its progress. Tests that need either make their own control and call ExportVideo
  // directly.
  ExportResult Export(const ExportRequest& request) {
    ExportControl control;
    return ExportVideo(request, control);
  }
};

// What the common tools say of an export, checked together for each kind of recording.
TEST_F(VideoExportTest, PlayersToolsReadEveryFrameAsTheRecordingStoresIt) {
  SKIP_WITHOUT_ORACLE();
  // One recording, the stretch taken from it and the part size to export with. A part size of 1 is
  // below what any frame takes, which forces a part for each one. A `parts` of 0 means that only a
  // lower bound of three is checked, as the exact number follows from the picture sizes.
  struct Case {
    const char* description;
    RecordingSpec spec;
    std::uint32_t first, last;
    std::uint64_t partBytes;
    std::size_t parts;  // RIFF parts the video must have
  };
  // Blocks 6 and 16 get a wrong magic and 13 a length above the buffer, and such blocks are
  // skipped. From there on a frame's place in the video is no longer its block's place in the
  // recording, so the checks below have to go through `exported` to get from one to the other.
  RecordingSpec damaged = SmallRecordingSpec(24);
  damaged.damaged = {{6, FrameDamage::WrongMagic},     {9, FrameDamage::NotJpeg},
                     {11, FrameDamage::CutShort},      {13, FrameDamage::LengthAboveBuffer},
                     {15, FrameDamage::MiddleDamaged}, {16, FrameDamage::WrongMagic}};
  RecordingSpec odd = SmallRecordingSpec(9);
  odd.damaged = {{4, FrameDamage::CutShort}};  // odd picture lengths need a pad byte
  RecordingSpec full;
  full.frames = 5;
  const Case cases[] = {
      {"a clean recording, all of it", SmallRecordingSpec(12), 0, 11, kAviPartBytes, 1},
      {"damaged blocks in a stretch from the middle", damaged, 3, 20, kAviPartBytes, 1},
      {"damaged blocks over small parts: AVIX parts follow", damaged, 0, 23, 6 * 1024, 0},
      {"one frame", SmallRecordingSpec(4), 2, 2, kAviPartBytes, 1},
      {"pictures of odd lengths over a part per frame", odd, 0, 8, 1, 0},
      {"full-size pictures", full, 0, 4, kAviPartBytes, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    // The names of the previous row's export would still be there, and this one would end with
    // NameTaken instead of writing.
    fs::remove_all(folder);
    fs::create_directory(folder);
    ASSERT_TRUE(WriteRecording(recording, c.spec));
    ExportRequest request = Request(c.first, c.last);
    request.partBytes = c.partBytes;
    const ExportResult result = Export(request);
    ASSERT_EQ(result.outcome, ExportOutcome::Written);

    const auto pictures = PicturesOf(recording);
    std::vector<std::uint32_t> exported;
    // The expected frames are worked out from the recording and not from the export's result. A
    // map is walked in rising key order, so `exported[k]` is the block that has to be frame k of
    // the video.
    for (const auto& [index, picture] : pictures) {
      if (index >= c.first && index <= c.last) exported.push_back(index);
    }
    EXPECT_EQ(result.exported, exported.size());
    // Every block of the stretch is either exported or skipped. For blocks 3 to 20 that is 20 - 3
    // + 1 = 18 blocks, less those with a picture.
    EXPECT_EQ(result.skipped, c.last - c.first + 1 - exported.size());

    const Output probe = RunOracle({"ffprobe", {"-v", "error", video}});
    EXPECT_EQ(probe.status, 0);
    // At this log level ffprobe prints only errors, so any text at all is a complaint about the
    // file, even with an exit status of 0.
    EXPECT_EQ(probe.text, "");
    // Has ffprobe read through the stream and count the packets it meets, so the number does not
    // come from the counts in the headers, which ExpectIndexesLeadToPictures compares on its own.
    const Output count = RunOracle({"ffprobe",
                                    {"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                                     "stream=nb_read_packets,codec_name", "-of", "default=nw=1", video}});
    EXPECT_EQ(count.text, "codec_name=mjpeg\nnb_read_packets=" + std::to_string(exported.size()) + "\n");

    // Frame by frame, the video's pictures are the recording's, and the frame list says so.
    const Output hashes =
        RunOracle({"ffmpeg", {"-nostdin", "-v", "error", "-i", video, "-c:v", "copy", "-f", "framehash", "-hash", "sha256", "-"}});
    ASSERT_EQ(hashes.status, 0) << hashes.text;
    std::vector<std::string> frameHashes;
    for (const std::string& line : Lines(hashes.text)) {
      // Lines with a leading # are the hash list's own header. In the others the digest is the
      // last field, after a comma and some blanks. Since the stream is copied and not decoded, it
      // is the digest of the stored JPEG bytes and can be compared with that of the recording's.
      if (line.empty() || line[0] == '#') continue;
      const std::string last = line.substr(line.find_last_of(',') + 1);
      frameHashes.push_back(last.substr(last.find_first_not_of(' ')));
    }
    const ExportPaths paths = ExportPathsFor(video);
    std::map<std::uint32_t, std::string> listed;
    const auto frameList = ReadFileBytes(paths.frameList);
    for (const std::string& line : Lines(std::string(frameList.begin(), frameList.end()))) {
      const auto fields = Fields(line);
      // Leaves out the heading and keeps the seventh column, the picture's digest, under the
      // block's index. A skipped block gets an empty digest here, which does no harm as only
      // exported blocks are looked up.
      if (fields.size() == 8 && fields[0] != "index")
        listed[static_cast<std::uint32_t>(std::stoul(fields[0]))] = fields[6];
    }
    ASSERT_EQ(frameHashes.size(), exported.size());
    for (std::size_t k = 0; k < exported.size(); ++k) {
      const auto& picture = pictures.at(exported[k]);
      const std::string expected = HexOf(Sha256Of(picture.data(), picture.size()));
      EXPECT_EQ(frameHashes[k], expected) << "frame " << k;
      EXPECT_EQ(listed[exported[k]], expected) << "block " << exported[k];
    }

    // A seek goes through the index (idx1, or the super-index and the parts' ix00): it
    // lands on a picture next to that time, never on bytes beside one.
    for (const std::size_t k : {exported.size() / 3, exported.size() * 2 / 3, exported.size() - 1}) {
      SCOPED_TRACE("seek to frame " + std::to_string(k));
      // Aims at the middle of the frame's time, so that rounding in the printed number cannot push
      // the seek over an edge into the next frame. At one frame a second, frame 4 is sought at 4.5
      // seconds.
      const double at = (static_cast<double>(k) + 0.5) * result.stream.scale / result.stream.rate;
      const Output seek = RunOracle({"ffmpeg", {"-nostdin", "-v", "error", "-ss", std::to_string(at), "-i", video, "-c:v",
                                                "copy", "-frames:v", "1", "-f", "framehash", "-hash", "sha256", "-"}});
      const std::vector<std::string> seekLines = Lines(seek.text);
      ASSERT_FALSE(seekLines.empty()) << seek.text;
      const std::string& last = seekLines.back();
      // Skips the comma and the blank after it and takes the 64 hex digits of a SHA-256. The
      // smaller of the two positions keeps the start within the line, as substr throws on one past
      // its end.
      const std::string landed = last.substr(std::min(last.size(), last.find_last_of(',') + 2), 64);
      const auto found = std::find(frameHashes.begin(), frameHashes.end(), landed);
      ASSERT_NE(found, frameHashes.end()) << seek.text;
      const std::size_t on = static_cast<std::size_t>(found - frameHashes.begin());
      // A player may land one frame to either side. The lower bound is written as on + 1 >= k
      // because k - 1 would wrap around for an unsigned k of 0.
      EXPECT_TRUE(on + 1 >= k && on <= k + 1) << "landed on " << on;
    }

    const Output check = CheckSums(folder, fs::u8path(paths.checksums).filename().u8string());
    EXPECT_EQ(check.status, 0) << check.text;
    // sha256sum prints one line for each file it checks, so the list must name exactly three.
    EXPECT_EQ(Lines(check.text).size(), 3u) << check.text;

    const auto avi = ReadFileBytes(video);
    std::vector<std::vector<std::uint8_t>> inVideo;
    for (const std::uint32_t index : exported) inVideo.push_back(pictures.at(index));
    const std::vector<std::string> parts = RiffParts(avi);
    // More than one part means the OpenDML indexes have to be there; with one part they must be
    // absent. `inVideo` holds the pictures of the exported blocks only, in the order of the
    // frames.
    ExpectIndexesLeadToPictures(avi, inVideo, parts.size() > 1);
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(parts.front(), "AVI ");
    for (std::size_t k = 1; k < parts.size(); ++k) EXPECT_EQ(parts[k], "AVIX");
    if (c.parts > 0) {
      EXPECT_EQ(parts.size(), c.parts);
    } else {
      EXPECT_GE(parts.size(), 3u);
    }
    // Every part, its indexes counted, stays within the part size unless it holds one frame.
    for (const auto& [at, bytes] : RiffPartSpans(avi)) {
      // With a part size of 1 each part is over the limit by holding its one frame, so the bound
      // has nothing to say there.
      if (c.partBytes > 1) {
        EXPECT_LE(bytes, c.partBytes) << "the part at " << at;
      }
    }
  }
}

TEST_F(VideoExportTest, TheFrameListTellsWhatBecameOfEachBlock) {
  RecordingSpec spec = SmallRecordingSpec(8);
  spec.damaged = {{2, FrameDamage::WrongMagic}, {3, FrameDamage::NotJpeg}, {5, FrameDamage::LengthAboveBuffer}};
  ASSERT_TRUE(WriteRecording(recording, spec));
  ASSERT_EQ(Export(Request(1, 6)).outcome, ExportOutcome::Written);
  const auto bytes = ReadFileBytes(ExportPathsFor(video).frameList);
  const auto lines = Lines(std::string(bytes.begin(), bytes.end()));
  // One heading and one line for each of blocks 1 to 6, the skipped ones too. As the stretch
  // starts at block 1, a line's number here equals its block's index. The offsets are the index
  // times the block size: block 3 lies at 3 * 65536 = 196608.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "index,frame_number,date,time,block_offset,picture_length,picture_sha256,outcome");
  const struct {
    const char* description;
    std::size_t line;
    std::string index, number, date, time, offset, outcome;
  } rows[] = {
      {"a sound block", 1, "1", "1", "2010/04/02", "15:30:13", "65536", "exported"},
      {"a wrong magic", 2, "2", "", "----/--/--", "--:--:--", "131072", "skipped: damaged header"},
      {"a picture that is no JPEG", 3, "3", "3", "2010/04/02", "15:30:15", "196608",
       "exported: picture does not decode"},
      {"a length past the block", 5, "5", "", "----/--/--", "--:--:--", "327680", "skipped: damaged header"},
      {"the stretch's last block", 6, "6", "6", "2010/04/02", "15:30:18", "393216", "exported"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    const auto f = Fields(lines[row.line]);
    ASSERT_EQ(f.size(), 8u) << lines[row.line];
    EXPECT_EQ(f[0], row.index);
    EXPECT_EQ(f[1], row.number);
    EXPECT_EQ(f[2], row.date);
    EXPECT_EQ(f[3], row.time);
    EXPECT_EQ(f[4], row.offset);
    // A block without a frame number is one whose header was not believed, so its picture length
    // and digest have to be empty too. A picture that is no JPEG still has a sound header, and
    // with it a length and the 64 digits of a digest.
    EXPECT_EQ(f[5].empty(), row.number.empty());
    EXPECT_EQ(f[6].size(), row.number.empty() ? 0u : 64u);
    EXPECT_EQ(f[7], row.outcome);
  }
}

// Wherever the stretch lies against the export's reading buffers (8 MiB, 128 blocks,
// four of them), the video holds its pictures as stored, the frame list their digests,
// and the manifest the digest of every byte of the recording, read once or twice.
TEST_F(VideoExportTest, EveryStretchIsExportedWholeWhereverItLiesInTheRecording) {
  SKIP_WITHOUT_ORACLE();
  // With 128 blocks to a buffer, blocks 0 to 127 fill the first. Blocks 10 to 20 lie within it,
  // 100 to 290 reach into the third, and block 127 is the last of the first, so its overlong
  // picture has to be put together from two buffers. Four buffers hold 512 blocks, so 650 lies
  // beyond what they can keep at once.
  const struct {
    const char* description;
    int frames;
    std::size_t partialBytes;
    std::map<int, FrameDamage> damaged;
    std::uint32_t first, last;
  } cases[] = {
      {"within one buffer", 300, 0, {}, 10, 20},
      {"across buffers, from the middle of one", 300, 0, {}, 100, 290},
      {"a picture running on from a buffer's last block into the next", 300, 0, {{127, FrameDamage::LengthPastBlock}},
       120, 135},
      {"after more of the recording than the buffers hold", 700, 0, {}, 650, 699},
      {"all of it, with part of a block after its end", 300, 1000, {}, 0, 299},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    RecordingSpec spec = SmallRecordingSpec(c.frames);
    spec.partialBytes = c.partialBytes;
    spec.damaged = c.damaged;
    ASSERT_TRUE(WriteRecording(recording, spec));
    fs::remove_all(folder);
    fs::create_directory(folder);
    const ExportResult result = Export(Request(c.first, c.last));
    ASSERT_EQ(result.outcome, ExportOutcome::Written);
    // None of these rows has a damage that costs a block its picture: a length past the block is
    // exported as stored while its bytes are there. So the whole stretch must come out.
    EXPECT_EQ(result.exported, c.last - c.first + 1);

    const auto pictures = PicturesOf(recording);
    std::vector<std::vector<std::uint8_t>> inVideo;
    for (std::uint32_t index = c.first; index <= c.last; ++index) inVideo.push_back(pictures.at(index));
    ExpectIndexesLeadToPictures(ReadFileBytes(video), inVideo, false);

    const ExportPaths paths = ExportPathsFor(video);
    const auto lines = Lines(FileText(paths.frameList));
    ASSERT_EQ(lines.size(), inVideo.size() + 1);
    for (std::size_t k = 0; k < inVideo.size(); ++k) {
      EXPECT_EQ(Fields(lines[k + 1])[6], HexOf(Sha256Of(inVideo[k].data(), inVideo[k].size()))) << lines[k + 1];
    }
    // The manifest's digest is of the whole file, not of the stretch: it takes in the blocks
    // before and after it and, in the last row, the 1000 bytes of an unfinished block at the end.
    const auto source = ReadFileBytes(recording);
    const auto manifest = ReadFileBytes(paths.manifest);
    EXPECT_NE(std::string(manifest.begin(), manifest.end())
                  .find("Source SHA-256: " + HexOf(Sha256Of(source.data(), source.size())) + "\n"),
              std::string::npos);
    const Output check = CheckSums(folder, fs::u8path(paths.checksums).filename().u8string());
    EXPECT_EQ(check.status, 0) << check.text;
  }
}

// The frame list tells a whole picture from one a decoder finds cut short or damaged,
// and both from one that does not decode at all; a receiver's own decoder agrees.
TEST_F(VideoExportTest, TheFrameListTellsAPictureThatDecodesOnlyInPart) {
  SKIP_WITHOUT_ORACLE();
  const std::vector<std::uint8_t> whole = EncodeTestPicture(1, 160, 120, 85, 12);
  // Makes sure the picture is large enough for the rows below: 100 bytes must end inside its
  // headers, and its middle must lie in the coded data, with room for the 64 bytes written over
  // it.
  ASSERT_GT(whole.size(), 4000u);
  const std::size_t middle = whole.size() / 2;
  // Writes over bytes and inserts none, so the length stays that of the whole picture and only the
  // content differs. The bytes must fit between `at` and the end.
  const auto changed = [&whole](std::size_t at, const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> picture = whole;
    std::copy(bytes.begin(), bytes.end(), picture.begin() + static_cast<std::ptrdiff_t>(at));
    return picture;
  };
  const auto first = [&whole](std::size_t n) { return std::vector<std::uint8_t>(whole.begin(), whole.begin() + n); };
  std::vector<std::uint8_t> trailing = whole;
  trailing.insert(trailing.end(), 16, 0x00);
  // Its data as whole as ever, but a DC table naming a symbol no DC table may hold.
  std::vector<std::uint8_t> badTable = whole;
  // Looks for the marker FF C4 that opens a Huffman table. After it come two bytes of length, one
  // byte whose upper half is 0 for a DC table, and 16 counts, so the first symbol is 4 + 1 + 16 =
  // 21 bytes from the marker. The search starts at 2, behind the picture's start marker.
  for (std::size_t i = 2; i + 21 < badTable.size(); ++i) {
    if (badTable[i] == 0xFF && badTable[i + 1] == 0xC4 && (badTable[i + 4] >> 4) == 0) {
      badTable[i + 21] = 0x2E;  // the table's first symbol, after its 16 counts
      break;
    }
  }
  // Shows that a DC table was found and changed; otherwise its row would test a whole picture
  // under the wrong name.
  ASSERT_NE(badTable, whole);
  const char* inPart = "exported: picture damaged, decodes in part";
  const char* notDecoding = "exported: picture does not decode";
  const struct {
    const char* description;
    std::vector<std::uint8_t> picture;
    const char* outcome;
    bool ffmpegWarns;  // what ffmpeg's own decoder says of it
  } rows[] = {
      {"a whole picture", whole, "exported", false},
      {"a whole progressive picture", EncodeTestPicture(2, 160, 120, 85, 12, kFrameBodySize, true), "exported",
       false},
      {"a whole picture with bytes after its end marker", trailing, "exported", false},
      {"cut short at half its length", first(middle), inPart, true},
      // Every coefficient is there, and ffmpeg keeps quiet; libjpeg warns of the early end.
      {"cut short by its end marker alone", first(whole.size() - 2), inPart, false},
      {"an end marker in the middle of its data", changed(middle, {0xFF, 0xD9}), inPart, true},
      {"erased bytes (all 0xFF) in the middle of its data", changed(middle, std::vector<std::uint8_t>(64, 0xFF)),
       inPart, true},
      {"a table marker in the middle of its data", changed(middle, {0xFF, 0xC4, 0x00, 0x03, 0x00}), inPart, true},
      {"a table the decoder refuses, its data whole", badTable, notDecoding, true},
      {"cut short inside its headers", first(100), notDecoding, true},
      {"no JPEG at all", std::vector<std::uint8_t>(3000, 0x5A), notDecoding, true},
  };
  const std::size_t count = std::size(rows);
  {
    RecordingSpec spec = SmallRecordingSpec(static_cast<int>(count));
    // The blocks are written one by one, as each row brings its own picture: row i becomes block
    // i, with the picture's true length in its header. The enclosing braces close the file before
    // the export opens it.
    FileHandle out(OpenDescriptor(recording, OpenMode::CreateNew));
    ASSERT_TRUE(out.isOpen());
    for (std::size_t i = 0; i < count; ++i) {
      const FrameHeader header =
          TestFrameHeader(spec, static_cast<int>(i), static_cast<std::uint32_t>(rows[i].picture.size()));
      const FrameBlock block = MakeFrameBlock(header, rows[i].picture);
      ASSERT_TRUE(out.writeAt(FrameBlockOffset(static_cast<std::uint32_t>(i)), block.data(), block.size()));
    }
  }
  // The windows may show Chinese; the frame list, read by tools, keeps its English words.
  SetShownLanguage(TextLanguage::Chinese);
  const ExportResult result = Export(Request(0, static_cast<std::uint32_t>(count - 1)));
  // Set back before the first ASSERT, which would leave the test at once and let the tests after
  // it run with Chinese texts.
  SetShownLanguage(TextLanguage::English);
  ASSERT_EQ(result.outcome, ExportOutcome::Written);
  EXPECT_EQ(result.exported, count);
  const auto bytes = ReadFileBytes(ExportPathsFor(video).frameList);
  const auto lines = Lines(std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(lines.size(), count + 1);
  for (std::size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(rows[i].description);
    const auto f = Fields(lines[i + 1]);
    ASSERT_EQ(f.size(), 8u) << lines[i + 1];
    EXPECT_EQ(f[5], std::to_string(rows[i].picture.size()));
    EXPECT_EQ(f[6], HexOf(Sha256Of(rows[i].picture.data(), rows[i].picture.size())));
    EXPECT_EQ(f[7], rows[i].outcome);
    // The player shows every picture the list calls exported or damaged; the rest it cannot.
    Picture shown;
    EXPECT_EQ(DecodeJpeg(rows[i].picture.data(), rows[i].picture.size(), shown),
              std::string(rows[i].outcome) != notDecoding);
    // A receiver's decoder finds the same faults.
    const std::string file = dir.file("picture.jpg");
    ASSERT_TRUE(WriteFileBytes(file, rows[i].picture));
    const Output decoded = RunOracle({"ffmpeg", {"-nostdin", "-v", "error", "-i", file, "-f", "null", "-"}});
    EXPECT_EQ(!decoded.text.empty(), rows[i].ffmpegWarns) << decoded.text;
  }
}

// A length running past its block is exported as stored when the bytes are there; past
// the end of the recording there is nothing to store, and the block is skipped, never
// failing the export.
TEST_F(VideoExportTest, ALengthPastTheLastBlockIsSkippedAndListed) {
  SKIP_WITHOUT_ORACLE();
  const struct {
    const char* description;
    std::map<int, FrameDamage> damaged;
    std::uint32_t first, last;
    std::uint32_t exported, skipped;
    std::map<std::size_t, std::string> outcomes;  // frame list line: outcome
  } cases[] = {
      {"the last block of the recording", {{39, FrameDamage::LengthPastBlock}}, 0, 39, 39, 1,
       {{39, "exported"}, {40, "skipped: damaged header"}}},
      {"the only block of the stretch is the last", {{39, FrameDamage::LengthPastBlock}}, 38, 39, 1, 1,
       {{1, "exported"}, {2, "skipped: damaged header"}}},
      {"a block in the middle: its bytes are there", {{20, FrameDamage::LengthPastBlock}}, 0, 39, 40, 0,
       {{21, "exported"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // Blocks 0 to 39, so block 39 is the last and nothing follows it for a picture to run on into.
    // Block 20 with the same damage has a neighbour and is exported.
    RecordingSpec spec = SmallRecordingSpec(40);
    spec.damaged = c.damaged;
    ASSERT_TRUE(WriteRecording(recording, spec));
    fs::remove_all(folder);
    fs::create_directory(folder);
    const ExportResult result = Export(Request(c.first, c.last));
    ASSERT_EQ(result.outcome, ExportOutcome::Written);
    EXPECT_EQ(result.exported, c.exported);
    EXPECT_EQ(result.skipped, c.skipped);
    const auto bytes = ReadFileBytes(ExportPathsFor(video).frameList);
    const auto lines = Lines(std::string(bytes.begin(), bytes.end()));
    for (const auto& [line, outcome] : c.outcomes) {
      ASSERT_LT(line, lines.size());
      EXPECT_EQ(Fields(lines[line]).back(), outcome) << lines[line];
    }
    EXPECT_EQ(RunOracle({"ffprobe", {"-v", "error", video}}).text, "");
  }
}

// Where the frame numbers start again, the subtitles give the number each header
// carries and the manifest the stretch by place in the file, each saying which it is.
TEST_F(VideoExportTest, SubtitlesAndManifestSayWhichCountTheyMean) {
  RecordingSpec spec = SmallRecordingSpec(10);
  // The header numbers count from 700 at block 0 and start again from 1 at block 5. So block 3
  // carries 703, block 5 carries 1 and block 7 carries 3, none of them its place in the file.
  spec.numbersFrom = {{0, 700}, {5, 1}};
  ASSERT_TRUE(WriteRecording(recording, spec));
  ASSERT_EQ(Export(Request(3, 7)).outcome, ExportOutcome::Written);
  const ExportPaths paths = ExportPathsFor(video);
  const auto srt = Lines(FileText(paths.subtitles));
  ASSERT_EQ(srt.size(), 5u * 4);
  EXPECT_EQ(srt[2], "Frame number 703  2010/04/02 15:30:15");
  EXPECT_EQ(srt[10], "Frame number 1  2010/04/02 15:30:17");
  const std::string manifest = FileText(paths.manifest);
  EXPECT_NE(manifest.find("First frame: 3 in the recording, counted from 0 (frame number 703, recorded "
                          "2010/04/02 15:30:15)\n"),
            std::string::npos)
      << manifest;
  EXPECT_NE(manifest.find("Last frame: 7 in the recording, counted from 0 (frame number 3, recorded "
                          "2010/04/02 15:30:19)\n"),
            std::string::npos)
      << manifest;
}

TEST_F(VideoExportTest, SubtitlesAndManifestDescribeTheStretch) {
  SKIP_WITHOUT_ORACLE();
  RecordingSpec spec = SmallRecordingSpec(10);
  spec.secondsPerFrame = 2;
  spec.damaged = {{4, FrameDamage::WrongMagic}};
  ASSERT_TRUE(WriteRecording(recording, spec));
  ASSERT_EQ(Export(Request(2, 8)).outcome, ExportOutcome::Written);
  const ExportPaths paths = ExportPathsFor(video);

  // Six frames over the 12 s from block 2 to block 8: less than one a second, so one a second.
  const auto srt = Lines(FileText(paths.subtitles));
  ASSERT_EQ(srt.size(), 6u * 4);
  EXPECT_EQ(srt[0], "1");
  EXPECT_EQ(srt[1], "00:00:00,000 --> 00:00:01,000");
  EXPECT_EQ(srt[2], "Frame number 2  2010/04/02 15:30:16");
  EXPECT_EQ(srt[3], "");
  EXPECT_EQ(srt[8], "3");
  EXPECT_EQ(srt[10], "Frame number 5  2010/04/02 15:30:22");  // block 4 is skipped

  const std::string txt = FileText(paths.manifest);
  // sha256sum prints the digest, then the file's name; the first 64 characters are the digest.
  // Taking it from the tool checks the export's own SHA-256 against another one.
  const std::string sourceSum = RunOracle({"sha256sum", {recording}}).text.substr(0, 64);
  const std::string indexSum = RunOracle({"sha256sum", {dir.file("INDEX.CFG")}}).text.substr(0, 64);
  for (const std::string& expected : {
           std::string("Video: 100402_153012_1.avi\n"),
           std::string("Source recording: REC.DAT\n"),
           "Source size: " + std::to_string(FileSize(recording)) + " bytes\n",
           "Source SHA-256: " + sourceSum + "\n",
           "INDEX.CFG SHA-256: " + indexSum + "\n",
           std::string("First frame: 2 in the recording, counted from 0 (frame number 2, recorded 2010/04/02 15:30:16)\n"),
           std::string("Last frame: 8 in the recording, counted from 0 (frame number 8, recorded 2010/04/02 15:30:28)\n"),
           std::string("Frames exported: 6\n"),
           std::string("Blocks skipped: 1\n"),
           std::string("Frame rate: 1/1 frames a second (1.000)\n"),
           std::string("Exported by: Vantrel Player 2.8\n"),
           std::string("Exported at: 2026-12-23 12:00:00\n"),
           std::string("Get-Content -Encoding UTF8 -LiteralPath '100402_153012_1.sha256' |"),
       }) {
    EXPECT_NE(txt.find(expected), std::string::npos) << expected << "in\n" << txt;
  }

  // Without INDEX.CFG the export must still go through, and the manifest say that there was none.
  // It needs a new name, as the first export's files are still in the folder, and `video` has to
  // be set before Request reads it.
  fs::remove(dir.file("INDEX.CFG"));
  video = In(folder, "second.avi");
  ASSERT_EQ(Export(Request(0, 9)).outcome, ExportOutcome::Written);
  const auto second = ReadFileBytes(In(folder, "second.txt"));
  EXPECT_NE(std::string(second.begin(), second.end()).find("INDEX.CFG SHA-256: none"), std::string::npos);
}

TEST_F(VideoExportTest, FrameRateIsIntervalsOverRecordedSecondsAndAtLeastOne) {
  // The rate is the number of intervals, one less than the frames, over the recorded seconds,
  // reduced: 51 frames over 10 s are 50/10 = 5/1. Zero or negative seconds count as one, so 3
  // frames within a second give 2/1. A result below one frame a second becomes one, as for 4
  // frames over 30 s.
  const struct {
    const char* description;
    std::uint32_t frames;
    std::int64_t seconds;
    std::uint32_t rate, scale;
  } cases[] = {
      {"ten frames a second apart", 10, 9, 1, 1},
      {"reduced", 51, 10, 5, 1},
      {"three frames within one second: counted as one second", 3, 0, 2, 1},
      {"one frame", 1, 0, 1, 1},
      {"fewer frames than seconds", 4, 30, 1, 1},
      {"as many intervals as seconds", 8, 7, 1, 1},
      {"a clock going back", 5, -3, 1, 1},
      {"the largest recording a second apart", 65535, 65534, 1, 1},
      {"the largest recording over a day", 65535, 86400, 1, 1},
      {"the largest recording over an hour", 65535, 3600, 32767, 1800},
      {"a rate far from any twelfth stays exact", 100, 40, 99, 40},
      {"a third of a percent from eight thirds a second is eight thirds", 100, 37, 8, 3},
      {"a tenth of a percent over one a second is one a second", 1000, 998, 1, 1},
      {"a sixth of a percent under two a second is two a second", 600, 300, 2, 1},
      {"near thirteen twelfths a second is thirteen twelfths", 1084, 1000, 13, 12},
      {"above five a second stays exact however near", 1000, 199, 999, 199},
  };
  // Slow rates are drawn to a twelfth that lies close by: 99/37 is about 2.676, a third of a
  // percent over 8/3, and becomes 8/3. But 99/40 = 2.475 is a full percent from its nearest
  // twelfth, 2.5, and stays as it is. So does 999/199, about 5.02, although 5 is nearer to it than
  // that, because it is above five.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const AviStreamInfo info = RateForStretch(c.frames, c.seconds);
    EXPECT_EQ(info.rate, c.rate);
    EXPECT_EQ(info.scale, c.scale);
  }
}

// What receivers' tools make of the rate: the frame count and rate mediainfo reads, the
// rate ffprobe guesses equal to the average it measures, and a decode that warns of
// nothing (a guessed rate unlike the file's makes ffmpeg's timestamps collide).
TEST_F(VideoExportTest, ReceiversTakeTheRateAsWrittenAndCountEveryFrame) {
  SKIP_WITHOUT_ORACLE();
  // Asked for separately, as this is the one test here that runs mediainfo; without it the rest of
  // the tests can still go on.
  if (RunOracle({"mediainfo", {"--Version"}}).status != 0) GTEST_SKIP() << "mediainfo is not installed";
  // One tiny picture is used for every frame, which keeps even the video of 65535 frames small.
  // Only the rates and counts matter here, not what the frames show.
  const std::vector<std::uint8_t> picture = EncodeTestPicture(1, 32, 24, 60, 0);
  const struct {
    const char* description;
    std::uint32_t frames;
    std::int64_t seconds;
    const char* rate;  // as ffprobe prints it
  } cases[] = {
      {"two frames a second apart", 2, 1, "1/1"},
      {"a hundred frames a second apart", 100, 99, "1/1"},
      {"a thousand frames a second apart", 1000, 999, "1/1"},
      {"a thousand frames a little faster than one a second", 1000, 998, "1/1"},
      {"a thousand frames over two minutes", 1000, 120, "333/40"},
      {"three hundred frames at an odd rate", 300, 37, "299/37"},
      {"a hundred frames at an odd slow rate", 100, 40, "99/40"},
      {"a stretch within one second", 30, 0, "29/1"},
      {"the largest recording a second apart", 65535, 65534, "1/1"},
      {"the largest recording over an hour", 65535, 3600, "32767/1800"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    AviStreamInfo stream = RateForStretch(c.frames, c.seconds);
    // The stream header must give the size of the picture encoded above; RateForStretch is given
    // only the number of frames and the seconds and cannot know it.
    stream.width = 32;
    stream.height = 24;
    // The layout is given the lengths of all pictures at the start and then asked, frame by frame,
    // for the bytes that go before and after each. The pictures themselves are put in between by
    // the loop, so the whole video is never held in memory.
    const AviLayout layout(std::vector<std::uint32_t>(c.frames, static_cast<std::uint32_t>(picture.size())), stream);
    {
      FILE* out = std::fopen(video.c_str(), "wb");
      ASSERT_NE(out, nullptr);
      std::vector<std::uint8_t> bytes;
      for (std::size_t frame = 0; frame < c.frames; ++frame) {
        // The layout appends to what it is given, so the bytes of the frame before have to go
        // first or they would be written twice.
        bytes.clear();
        layout.appendBefore(frame, bytes);
        bytes.insert(bytes.end(), picture.begin(), picture.end());
        layout.appendAfter(frame, bytes);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
      }
      // Buffered bytes may reach the disk only now, so a failed write can first show here. The
      // file also has to be complete before the tools read it.
      ASSERT_EQ(std::fclose(out), 0);
    }
    const Output rates = RunOracle({"ffprobe",
                                    {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                     "stream=r_frame_rate,avg_frame_rate", "-of", "csv=p=0", video}});
    // The first value is the rate ffprobe guesses from the timestamps, the second the average it
    // measures. Both have to be the one written: 1000 frames over 120 s are 999/120, reduced to
    // 333/40.
    EXPECT_EQ(rates.text, std::string(c.rate) + "," + c.rate + "\n");
    const Output info = RunOracle({"mediainfo", {"--Inform=Video;%FrameCount%", video}});
    EXPECT_EQ(info.text, std::to_string(c.frames) + "\n");
    const Output decode = RunOracle({"ffmpeg", {"-nostdin", "-v", "error", "-i", video, "-f", "null", "-"}});
    EXPECT_EQ(decode.status, 0);
    EXPECT_EQ(decode.text, "");
  }
}

TEST_F(VideoExportTest, TheFrameRateFollowsTheRecordedClock) {
  SKIP_WITHOUT_ORACLE();
  RecordingSpec spec = SmallRecordingSpec(25);
  // The clock stands still but for a step of one second at block 10 and another at block 20. The
  // 21 frames of the stretch therefore have 20 intervals over 2 s, which makes 10 frames a second.
  spec.secondsPerFrame = 0;
  spec.clockShiftFrom = {{10, 1}, {20, 1}};  // 10 frames a second over blocks 0..20
  ASSERT_TRUE(WriteRecording(recording, spec));
  const ExportResult result = Export(Request(0, 20));
  ASSERT_EQ(result.outcome, ExportOutcome::Written);
  EXPECT_EQ(result.stream.rate, 10u);
  EXPECT_EQ(result.stream.scale, 1u);
  const Output rate =
      RunOracle({"ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=r_frame_rate", "-of",
                             "csv=p=0", video}});
  EXPECT_EQ(rate.text, "10/1\n");
}

// Writes `bytes` at `offset` of `path` in place, as another program would; false when
// the file cannot be opened for it or the write fails.
bool Overwrite(const std::string& path, std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
  // Opened for reading as well as writing because a stream opened for writing alone would empty
  // the file first. In this mode a file that does not exist is not created either, and the open
  // fails.
  std::fstream f(fs::u8path(path), std::ios::in | std::ios::out | std::ios::binary);
  if (!f.is_open()) return false;
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closed before the result is looked at, so that a failure to write out the buffered bytes still
  // counts.
  f.close();
  return !f.fail();
}

// Cuts `path` to `size` bytes, as another program would; false when it cannot.
bool CutShort(const std::string& path, std::uint64_t size) {
  // With an error code given, resize_file reports a refusal here and does not throw, which would
  // end the test instead of telling the caller that the file is held.
  std::error_code ec;
  fs::resize_file(fs::u8path(path), size, ec);
  return !ec;
}

// A target folder of file system `kind` with `freeBytes` free, as LookAtTarget would tell.
std::function<TargetVolume(const std::string&)> TargetOf(TargetFileSystem kind, std::uint64_t freeBytes) {
  // Both values are copied into the function, since it is kept in the request and called after
  // this one has returned. The folder it is asked about makes no difference: a test sets the kind
  // of card and the free space without needing such a card.
  return [kind, freeBytes](const std::string&) {
    TargetVolume volume;
    volume.spaceKnown = true;
    volume.freeBytes = freeBytes;
    volume.fileSystem = kind;
    return volume;
  };
}

// A folder where the recording was: Linux opens it and finds it is no recording; Windows
// opens no folder as a file, so there it is a recording that cannot be read.
#ifdef _WIN32
constexpr ExportFailure kFolderAsRecording = ExportFailure::SourceUnreadable;
#else
constexpr ExportFailure kFolderAsRecording = ExportFailure::SourceChanged;
#endif

// Whatever stops an export, none of its five names appears and no temporary stays, and
// the result says why.
TEST_F(VideoExportTest, AnExportThatCannotFinishLeavesNothingBehind) {
  ASSERT_TRUE(WriteRecording(recording, SmallRecordingSpec(40)));
  const struct {
    const char* description;
    // Called just before the export with the request for blocks 0 to 39 and its control, to bend
    // either or to change the folder. A hook set here may hold on to the control, which lives
    // until the row is done.
    std::function<void(ExportRequest&, ExportControl&)> arrange;
    ExportOutcome outcome;
    ExportFailure failure;
  } cases[] = {
      {"cancelled part-way",
       [](ExportRequest& r, ExportControl& control) {
         // Cancels from within the export, after its 20th block of 40, so that part of the video
         // has already been produced when it has to be given up.
         r.afterBlock = [&control](std::uint32_t done) {
           if (done == 20) control.cancel = true;
         };
       },
       ExportOutcome::Cancelled, ExportFailure::None},
      {"cancelled before it starts", [](ExportRequest&, ExportControl& control) { control.cancel = true; },
       ExportOutcome::Cancelled, ExportFailure::None},
      {"cancelled after the last block is read",
       [](ExportRequest& r, ExportControl& control) {
         r.afterBlock = [&control](std::uint32_t done) {
           // All 40 blocks are read, but nothing has its name in the folder yet. A cancel at this
           // point must still be accepted, which CancelExport tells by returning true, and the
           // outcome must follow it.
           if (done == 40) {
             EXPECT_TRUE(CancelExport(control));
           }
         };
       },
       ExportOutcome::Cancelled, ExportFailure::None},
      {"a stretch past the end", [](ExportRequest& r, ExportControl&) { r.last = 40; }, ExportOutcome::Failed,
       ExportFailure::SourceUnreadable},
      {"a stretch backwards", [](ExportRequest& r, ExportControl&) { r.first = 5, r.last = 4; }, ExportOutcome::Failed,
       ExportFailure::SourceUnreadable},
      {"the recording's name now leads to a folder",
       [this](ExportRequest& r, ExportControl&) { r.recordingPath = folder; }, ExportOutcome::Failed,
       kFolderAsRecording},
      {"the recording gone", [this](ExportRequest& r, ExportControl&) { r.recordingPath = dir.file("GONE.DAT"); },
       ExportOutcome::Failed, ExportFailure::SourceUnreadable},
      {"another file than the one open",
       [this](ExportRequest& r, ExportControl&) {
         // Takes the recording's true identity and then changes its file number, so that the name
         // is right and the file opened under it is not the expected one. The ASSERT leaves only
         // this small function, not the test.
         r.identity = LookAtName(recording).identity;
         ASSERT_TRUE(r.identity.known);
         ++r.identity.file;
       },
       ExportOutcome::Failed, ExportFailure::SourceChanged},
      {"the target folder is a plain file",
       [this](ExportRequest&, ExportControl&) {
         // Puts a plain file where the folder was. The name stays the same, so the comparison of
         // names further down still holds, while the look into the folder has to be left out for
         // this row.
         fs::remove_all(folder);
         WriteFileBytes(folder, {1});
       },
       ExportOutcome::Failed, ExportFailure::WriteFailed},
      {"a name ending in a separator", [this](ExportRequest& r, ExportControl&) { r.videoPath = folder + kPathSeparator; },
       ExportOutcome::Failed, ExportFailure::NameIsFolder},
      {"a name that is only the extension", [this](ExportRequest& r, ExportControl&) { r.videoPath = In(folder, ".AVI"); },
       ExportOutcome::Failed, ExportFailure::NameIsFolder},
      {"too little free space, known before the first byte",
       [](ExportRequest& r, ExportControl&) { r.lookAtTarget = TargetOf(TargetFileSystem::Other, 1000); },
       ExportOutcome::Failed, ExportFailure::NotEnoughSpace},
      {"a colon on a FAT card",
       [this](ExportRequest& r, ExportControl&) {
         // Far more room than needed, 1 TiB, so that the refusal can only come from the name and
         // not from the space.
         r.videoPath = In(folder, "15:30.avi");
         r.lookAtTarget = TargetOf(TargetFileSystem::Fat, 1ull << 40);
       },
       ExportOutcome::Failed, ExportFailure::NameRefused},
      {"a question mark on an exFAT card",
       [this](ExportRequest& r, ExportControl&) {
         r.videoPath = In(folder, "which?.avi");
         r.lookAtTarget = TargetOf(TargetFileSystem::ExFat, 1ull << 40);
       },
       ExportOutcome::Failed, ExportFailure::NameRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    ASSERT_TRUE(WriteRecording(recording, SmallRecordingSpec(40)));
    fs::remove_all(folder);
    fs::create_directory(folder);
    // Taken before the row's own change and of the folder above the target, so that a temporary
    // left beside the target folder would show as well as one inside it.
    const auto before = FilesIn(dir.path());
    ExportRequest request = Request(0, 39);
    ExportControl control;
    c.arrange(request, control);
    const ExportResult result = ExportVideo(request, control);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(FilesIn(dir.path()), before);
    if (fs::is_directory(folder)) {
      EXPECT_TRUE(FilesIn(folder).empty());
    }
  }
}

// Another program writing into the recording while it is exported. Where an open file
// can be written by others (Linux), the export sees the change, stops and leaves
// nothing; where the export's open keeps others from writing (Windows), the change is
// refused and the export is whole.
TEST_F(VideoExportTest, ARecordingChangedWhileItIsExportedStopsTheExport) {
  // Each row names the number of finished blocks at which the change comes, and the change itself,
  // which tells whether it went through. The places are chosen on both sides of what has been
  // exported by then: block 5 is long done after 30, blocks 30 and 35 are still to come.
  const struct {
    const char* description;
    std::uint32_t after;  // blocks done when the change comes
    std::function<bool(const std::string&)> change;
  } cases[] = {
      {"the recording cut short part-way", 10,
       [](const std::string& path) { return CutShort(path, FrameBlockOffset(15)); }},
      {"a header rewritten part-way", 10,
       [](const std::string& path) { return Overwrite(path, FrameBlockOffset(30) + 4, {0x7F}); }},
      {"64 bytes of a picture already exported rewritten: its digests would not check", 30,
       [](const std::string& path) {
         return Overwrite(path, FrameBlockOffset(5) + kFrameHeaderSize + 200, std::vector<std::uint8_t>(64, 0x55));
       }},
      {"a picture not yet read rewritten with its own bytes: the content is the same, but was written", 3,
       [](const std::string& path) {
         // Reads the 64 bytes and writes the same ones back. Comparing content or digests could
         // not find this, so the export has to notice that the file was written to at all.
         const auto bytes = ReadFileBytes(path);
         const std::uint64_t at = FrameBlockOffset(35) + kFrameHeaderSize;
         return Overwrite(path, at, std::vector<std::uint8_t>(bytes.begin() + at, bytes.begin() + at + 64));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    ASSERT_TRUE(WriteRecording(recording, SmallRecordingSpec(40)));
    const auto original = ReadFileBytes(recording);
    fs::remove_all(folder);
    fs::create_directory(folder);
    const auto before = FilesIn(dir.path());
    ExportRequest request = Request(0, 39);
    // Has to be true where others can write to an open file, or the row would have tested nothing,
    // and false where the export's hold on the file keeps them out.
    bool changed = false;
    request.afterBlock = [&](std::uint32_t done) {
      if (done == c.after) changed = c.change(recording);
    };
    const ExportResult result = Export(request);
    // Where the export's open keeps writers out, the change must have failed, the recording be as
    // it was and all 40 blocks be exported. Elsewhere the change goes through, and the export has
    // to fail without leaving a file.
    if (kOpenFilesBlockOthers) {
      EXPECT_FALSE(changed) << "another program wrote into the recording while the export held it";
      EXPECT_EQ(ReadFileBytes(recording), original);
      EXPECT_EQ(result.outcome, ExportOutcome::Written);
      EXPECT_EQ(result.exported, 40u);
    } else {
      ASSERT_TRUE(changed);
      EXPECT_EQ(result.outcome, ExportOutcome::Failed);
      EXPECT_EQ(result.failure, ExportFailure::SourceChanged);
      EXPECT_EQ(FilesIn(dir.path()), before);
      EXPECT_TRUE(FilesIn(folder).empty());
    }
  }
}

TEST_F(VideoExportTest, TheTargetChecksTellWhatWasNeeded) {
  ASSERT_TRUE(WriteRecording(recording, SmallRecordingSpec(40)));
  ExportRequest request = Request(0, 39);
  // The first export is made to fail for want of space just to learn how many bytes it asks for.
  // The second is given exactly that many, which shows that the limit itself is enough and that
  // the five files together stay within it.
  request.lookAtTarget = TargetOf(TargetFileSystem::Other, 1000);
  const ExportResult tight = Export(request);
  ASSERT_EQ(tight.failure, ExportFailure::NotEnoughSpace);
  EXPECT_EQ(tight.freeBytes, 1000u);
  // Room for the video and its texts: an export into exactly that much goes through.
  EXPECT_GT(tight.neededBytes, 1000u);
  request.lookAtTarget = TargetOf(TargetFileSystem::Other, tight.neededBytes);
  const ExportResult fits = Export(request);
  ASSERT_EQ(fits.outcome, ExportOutcome::Written);
  std::uint64_t written = 0;
  for (const std::string& name : FilesIn(folder)) written += FileSize(In(folder, name));
  EXPECT_LE(written, tight.neededBytes);
  EXPECT_GE(written, FileSize(video));

  // The second argument chooses the rounding to a tenth of 10^9 bytes: up when true, down when
  // false. So 4.295 becomes 4.3 or 4.2, and a single byte rounded up still shows as 0.1 rather
  // than nothing.
  EXPECT_EQ(GigabytesText(4'295'360'496, true), "4.3");
  EXPECT_EQ(GigabytesText(4'295'360'496, false), "4.2");
  EXPECT_EQ(GigabytesText(0, false), "0.0");
  EXPECT_EQ(GigabytesText(1, true), "0.1");
}

// File systems other than FAT and exFAT take these characters in a name on Linux; on
// Windows none does (NTFS would read a colon as a hidden stream's name), and the name is
// refused before anything is written.
TEST_F(VideoExportTest, CharactersFatRefusesAreRefusedOnWindowsOnEveryFileSystem) {
  ASSERT_TRUE(WriteRecording(recording, SmallRecordingSpec(10)));
  // The expected character is the first in the name that is refused: the last row holds both a
  // colon and a question mark and must report the colon, and <gate> must report its opening
  // bracket.
  const struct {
    const char* description;
    std::string name;
    char refused;
  } rows[] = {
      {"a colon", "15:30.avi", ':'},           {"a question mark", "which?.avi", '?'},
      {"an asterisk", "all*.avi", '*'},        {"a bar", "a|b.avi", '|'},
      {"angle brackets", "<gate>.avi", '<'},   {"a double quote", "the \"gate\".avi", '"'},
      {"a colon and a question mark", "15:30 which?.avi", ':'},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    fs::remove_all(folder);
    fs::create_directory(folder);
    video = In(folder, row.name);
    ExportRequest request = Request(0, 9);
    // Neither FAT nor exFAT, and with ample space, so a refusal can come only from the platform's
    // own rule for names.
    request.lookAtTarget = TargetOf(TargetFileSystem::Other, 1ull << 40);
    const ExportResult result = Export(request);
    if (kNamesRefuseFatCharacters) {
      EXPECT_EQ(result.outcome, ExportOutcome::Failed);
      EXPECT_EQ(result.failure, ExportFailure::NameRefused);
      EXPECT_EQ(result.refusedCharacter, row.refused);
      EXPECT_TRUE(FilesIn(folder).empty());
    } else {
      EXPECT_EQ(result.outcome, ExportOutcome::Written);
      EXPECT_EQ(FilesIn(folder).count(row.name), 1u);
    }
  }
}

// A whole recording whose length fields run past their blocks makes a video over FAT's
// 4 GiB - 1: refused before the first byte, with its size. The recording is sparse:
// only its headers are written.
TEST_F(VideoExportTest, AVideoPastFatsFileSizeIsRefusedBeforeWriting) {
  {
    FileHandle out(OpenDescriptor(recording, OpenMode::CreateNew));
    ASSERT_TRUE(out.isOpen());
    const RecordingSpec spec = SmallRecordingSpec(kMaxFrameCount);
    for (std::uint32_t i = 0; i < kMaxFrameCount; ++i) {
      // The claimed length equals a whole block with its header, so every picture runs past its
      // block's end. The blocks get no picture bytes, as the size of the video is worked out from
      // the headers.
      const FrameBlock block = MakeFrameBlock(TestFrameHeader(spec, static_cast<int>(i), 65536), {});
      ASSERT_TRUE(out.writeAt(FrameBlockOffset(i), block.data(), kFrameHeaderSize));
    }
    // The last write ends right behind the last header. Setting the size adds the rest of that
    // block, without which it would not be a whole one and would not count as a frame.
    ASSERT_TRUE(SetDescriptorSize(out.fd(), FrameBlockOffset(kMaxFrameCount)));
  }
  ExportRequest request = Request(0, kMaxFrameCount - 1);
  // The pictures are empty space and the refusal has to come before any is used, so there is
  // nothing to probe.
  request.probe = nullptr;
  request.lookAtTarget = TargetOf(TargetFileSystem::Fat, 1ull << 40);
  const ExportResult result = Export(request);
  EXPECT_EQ(result.failure, ExportFailure::TooLargeForFat);
  EXPECT_GT(result.neededBytes, 0xFFFFFFFFull);
  EXPECT_EQ(GigabytesText(result.neededBytes, true), "4.3");
  EXPECT_TRUE(FilesIn(folder).empty());
}

// While an export runs, nothing of it has a name in the target folder where the file
// system can make files without one; at the end all five appear together.
TEST_F(VideoExportTest, NothingOfAnExportIsVisibleBeforeItIsWhole) {
  ASSERT_TRUE(WriteRecording(recording, SmallRecordingSpec(20)));
  // Tries whether the file system can make a file without a name, since otherwise an export has to
  // show its temporaries and the test has no ground. The descriptor is closed again, and with it
  // the file is gone.
  const int probe = CreateUnnamedFile(folder);
  if (probe < 0) GTEST_SKIP() << "this file system makes no unnamed files";
  CloseDescriptor(probe);
  ExportRequest request = Request(0, 19);
  std::vector<std::size_t> seen;
  request.afterBlock = [&](std::uint32_t) { seen.push_back(FilesIn(folder).size()); };
  ASSERT_EQ(Export(request).outcome, ExportOutcome::Written);
  // Compares the number of calls along with the counts: 20 blocks, and after each one no name at
  // all in the folder.
  EXPECT_EQ(seen, std::vector<std::size_t>(20, 0));
  EXPECT_EQ(FilesIn(folder).size(), 5u);
}

TEST_F(VideoExportTest, AFullFileSystemLeavesNothingBehind) {
  SKIP_ON_WINDOWS("no file-size limit to fill the disk with");
  ASSERT_TRUE(WriteRecording(recording, SmallRecordingSpec(40)));
  // A full export is run first to learn the size of the video, from which the limits below are
  // taken. Its outcome shows only through that size, which is why 0 is ruled out next.
  const std::uint64_t whole = [&] {
    ExportControl control;
    ExportVideo(Request(0, 39), control);
    return FileSize(video);
  }();
  ASSERT_GT(whole, 0u);
  fs::remove_all(folder);
  fs::create_directory(folder);
  // From a file that can take no byte at all to one that lacks just the last byte of the video.
  // The latter fails only at the very end, when nearly everything is written and has to be removed
  // again.
  for (const std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{100}, whole / 2, whole - 1}) {
    SCOPED_TRACE(limit);
    ExportResult result;
    {
      // Held in a scope of its own around the export, so that it does not reach into the checks or
      // the next row.
      const FileSizeLimit full(static_cast<std::uint64_t>(limit));
      result = Export(Request(0, 39));
    }
    EXPECT_EQ(result.outcome, ExportOutcome::Failed);
    EXPECT_EQ(result.failure, ExportFailure::TooLargeForTarget);
    EXPECT_TRUE(FilesIn(folder).empty());
  }
}

TEST_F(VideoExportTest, ANameTakenIsNeverReplaced) {
  ASSERT_TRUE(WriteRecording(recording, SmallRecordingSpec(5)));
  const ExportPaths paths = ExportPathsFor(video);
  // Takes each of the five names in turn. The file in the way must keep its three bytes, and none
  // of the other four names may appear, even when the one taken is not the video's.
  for (const std::string& taken : {paths.video, paths.subtitles, paths.frameList, paths.checksums, paths.manifest}) {
    SCOPED_TRACE(taken);
    fs::remove_all(folder);
    fs::create_directory(folder);
    ASSERT_TRUE(WriteFileBytes(taken, {1, 2, 3}));
    EXPECT_EQ(Export(Request(0, 4)).outcome, ExportOutcome::NameTaken);
    EXPECT_EQ(FilesIn(folder), std::set<std::string>{fs::u8path(taken).filename().u8string()});
    EXPECT_EQ(ReadFileBytes(taken), (std::vector<std::uint8_t>{1, 2, 3}));
  }
}

TEST_F(VideoExportTest, ALinkAtANameIsNeverWrittenThrough) {
  SKIP_ON_WINDOWS("symbolic links need a right users do not have");
  ASSERT_TRUE(WriteRecording(recording, SmallRecordingSpec(5)));
  const ExportPaths paths = ExportPathsFor(video);
  // The link leads to a file that does not exist. A look that follows links would find the name
  // free, and a write through it would create `elsewhere`, so the link itself has to count as a
  // taken name.
  fs::create_symlink(dir.file("elsewhere"), paths.subtitles);
  EXPECT_EQ(Export(Request(0, 4)).outcome, ExportOutcome::NameTaken);
  EXPECT_FALSE(fs::exists(dir.file("elsewhere")));
}

TEST_F(VideoExportTest, AStretchOfDamagedHeadersOnlyHasNothingToExport) {
  RecordingSpec spec = SmallRecordingSpec(6);
  spec.damaged = {{2, FrameDamage::WrongMagic}, {3, FrameDamage::LengthAboveBuffer}};
  ASSERT_TRUE(WriteRecording(recording, spec));
  // Only the two damaged blocks are in the stretch. The sound ones around it must not be drawn on,
  // and no empty video may be written.
  EXPECT_EQ(Export(Request(2, 3)).outcome, ExportOutcome::NothingToExport);
  EXPECT_TRUE(FilesIn(folder).empty());
}

TEST_F(VideoExportTest, ProgressCountsEveryBlockOfTheStretch) {
  ASSERT_TRUE(WriteRecording(recording, SmallRecordingSpec(30)));
  ExportRequest request = Request(5, 24);
  ExportControl control;
  std::vector<std::uint32_t> seen;
  // Reads the shared counter from within the hook, which shows that it has already been raised
  // when the hook is called. It counts blocks of the stretch from 1 to 20, not their places 5 to
  // 24 in the recording.
  request.afterBlock = [&](std::uint32_t done) { seen.push_back(control.blocksDone.load()), (void)done; };
  ASSERT_EQ(ExportVideo(request, control).outcome, ExportOutcome::Written);
  EXPECT_EQ(control.blocksTotal.load(), 20u);
  EXPECT_EQ(control.blocksDone.load(), 20u);
  ASSERT_EQ(seen.size(), 20u);
  for (std::uint32_t k = 0; k < 20; ++k) EXPECT_EQ(seen[k], k + 1);
}

// The next start removes what an export cut short left, and only that: never a
// temporary whose export still runs (it holds its lock), never a name not the
// program's own, never in a folder it was not told of.
TEST(StaleExportsTest, OnlyTheProgramsOwnAbandonedTemporariesGo) {
  TempDir dir;
  const std::string list = dir.file(".vantrel-exports");
  const std::string card = dir.file("card"), other = dir.file("other"), gone = dir.file("gone");
  fs::create_directory(card);
  fs::create_directory(other);
  // The form of a temporary is a leading dot, the video's name, two numbers and the marker at the
  // end. The names in `kept` each miss one condition: one is locked, one lacks the marker, one
  // lacks the dot and one is a finished video.
  const std::string abandoned = In(card, ".a.avi.7.0" + std::string(kStagedMarker));
  const std::string busy = In(card, ".b.avi.7.0" + std::string(kStagedMarker));
  const std::set<std::string> kept = {".b.avi.7.0" + std::string(kStagedMarker), ".a.avi.7.0",
                                      "a.avi.7.0" + std::string(kStagedMarker), "a.avi"};
  for (const std::string& name : kept) ASSERT_TRUE(WriteFileBytes(In(card, name), {1}));
  ASSERT_TRUE(WriteFileBytes(abandoned, {1}));
  ASSERT_TRUE(WriteFileBytes(In(other, ".c.avi.7.0" + std::string(kStagedMarker)), {1}));
  // Stands for an export still running: the lock lasts as long as this descriptor is open, and the
  // clean-up must leave the file alone meanwhile.
  FileHandle owner(OpenDescriptor(busy, OpenMode::Read));
  ASSERT_TRUE(TryLock(owner.fd(), LockKind::Exclusive));

  // This folder is never created, like a card that is not plugged in. It has to stay in the list,
  // so that its leftovers can still be removed when it is back.
  ASSERT_TRUE(RememberExportFolder(list, gone));
  ASSERT_TRUE(RememberExportFolder(list, card));
  RemoveStaleExports(list);
  EXPECT_EQ(FilesIn(card), kept);
  EXPECT_EQ(FilesIn(other).size(), 1u) << "a folder not in the list";
  const auto remembered = ReadFileBytes(list);
  EXPECT_EQ(std::string(remembered.begin(), remembered.end()), gone + "\n" + card + "\n")
      << "the folder with a busy temporary and the one not there now stay listed";

  // Closing the file gives up the lock, so the next clean-up takes the temporary and drops `card`
  // from the list. The names there that are not the program's own do not keep the folder listed.
  owner.close();
  RemoveStaleExports(list);
  EXPECT_EQ(FilesIn(card).count(".b.avi.7.0" + std::string(kStagedMarker)), 0u) << "its owner let go";
  const auto after = ReadFileBytes(list);
  EXPECT_EQ(std::string(after.begin(), after.end()), gone + "\n");
}

struct NamedFile {
  const char* description;
  std::string name;
};

// The checksum line of a file named `file.name` checks with sha256sum, and stops
// checking once the file changes.
void ExpectChecksumLineChecks(const NamedFile& file) {
  // The list holds the bare name, which is why CheckSums runs in the file's own folder. The second
  // check, with the content replaced, has to end with status 1; without it a line that sha256sum
  // merely passes over could look like a success.
  SCOPED_TRACE(file.description);
  TempDir dir;
  const std::vector<std::uint8_t> content{'x', static_cast<std::uint8_t>(file.name.size())};
  const std::string path = In(dir.path(), file.name);
  ASSERT_TRUE(WriteFileBytes(path, content));
  const std::string line = ChecksumLine(Sha256Of(content.data(), content.size()), file.name);
  ASSERT_TRUE(WriteFileBytes(dir.file("sums"), std::vector<std::uint8_t>(line.begin(), line.end())));
  const Output check = CheckSums(dir.path(), "sums");
  EXPECT_EQ(check.status, 0) << line << check.text;
  ASSERT_TRUE(WriteFileBytes(path, {'y'}));
  EXPECT_EQ(CheckSums(dir.path(), "sums").status, 1);
}

TEST(ExportTextsTest, ChecksumLinesAreTheFormSha256sumReads) {
  SKIP_WITHOUT_ORACLE();
  for (const NamedFile& file : {NamedFile{"a plain name", "100402_153012_1.avi"}, NamedFile{"blanks", "my video.srt"},
                                NamedFile{"Chinese", "视频.avi"}}) {
    ExpectChecksumLineChecks(file);
  }
}

// sha256sum's escaped form, for the names only Linux has.
TEST(ExportTextsTest, ChecksumLinesOfNamesWithABackslashOrALineBreak) {
  SKIP_ON_WINDOWS("no name holds a backslash or a line break");
  SKIP_WITHOUT_ORACLE();
  for (const NamedFile& file : {NamedFile{"a backslash", "a\\b.avi"}, NamedFile{"a line break", "two\nlines.csv"}}) {
    ExpectChecksumLineChecks(file);
  }
}

// Windows has no sha256sum: the manifest gives the PowerShell line that checks the
// checksum list by its own name, quoted so that any name stays one literal.
TEST(ExportTextsTest, TheManifestTellsWindowsReceiversHowToCheckTheList) {
  // In single quotes PowerShell takes everything as it stands, so $video is not replaced by a
  // variable's value. Only a single quote needs care and is doubled: O'Neil's.sha256 becomes
  // 'O''Neil''s.sha256'.
  const struct {
    const char* description;
    std::string checksums;
    std::string quoted;
  } cases[] = {
      {"a plain name", "100402_153012_1.sha256", "'100402_153012_1.sha256'"},
      {"blanks and a dollar", "my $video.sha256", "'my $video.sha256'"},
      {"a quote", "O'Neil's.sha256", "'O''Neil''s.sha256'"},
      {"Chinese", "视频 1.sha256", "'视频 1.sha256'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    ManifestFacts facts;
    facts.videoName = "v.avi";
    facts.checksumsName = c.checksums;
    const std::string text = ManifestText(facts);
    EXPECT_NE(text.find("sha256sum -c"), std::string::npos) << text;
    EXPECT_NE(text.find("Get-Content -Encoding UTF8 -LiteralPath " + c.quoted + " | ForEach-Object"), std::string::npos)
        << text;
    EXPECT_NE(text.find("(Get-FileHash -Algorithm SHA256 -LiteralPath $file).Hash -eq $sum"), std::string::npos);
    EXPECT_NE(text.find("certutil -hashfile FILE SHA256"), std::string::npos);
  }
}

TEST(ExportTextsTest, SubtitleTimesCountHoursMinutesSecondsAndMilliseconds) {
  EXPECT_EQ(SubtitleTime(0), "00:00:00,000");
  EXPECT_EQ(SubtitleTime(1001), "00:00:01,001");
  // 3723004 ms are 3600 s, 120 s, 3 s and 4 ms, so each field shows its own value and a swap would
  // be seen. The next line is 65535 s, what that many frames last at one a second: 18 hours leave
  // 735 s, which are 12 minutes and 15 seconds.
  EXPECT_EQ(SubtitleTime(3723004), "01:02:03,004");
  EXPECT_EQ(SubtitleTime(65535ull * 1000), "18:12:15,000");
}

TEST(ExportPathsTest, TheFiveNamesComeFromTheVideosName) {
  // The extension is recognised in capitals too and written in small letters, and the other four
  // names replace it rather than follow it. A name without one, as in the last line, gets it
  // added.
  const ExportPaths p = ExportPathsFor("/x/capture/a.AVI");
  EXPECT_EQ(p.video, "/x/capture/a.avi");
  EXPECT_EQ(p.subtitles, "/x/capture/a.srt");
  EXPECT_EQ(p.frameList, "/x/capture/a.frames.csv");
  EXPECT_EQ(p.checksums, "/x/capture/a.sha256");
  EXPECT_EQ(p.manifest, "/x/capture/a.txt");
  EXPECT_EQ(ExportPathsFor("/x/b").video, "/x/b.avi");
}

}  // namespace
