// The annotated copy: NAME.annotated.avi made from an export's pictures with each frame's
// number and recorded time drawn in. Read back by the tools a receiver has (ffprobe,
// ffmpeg, text recognition), compared with the decoded original, and cut short.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "export/annotated_copy.h"
#include "export/avi_layout.h"
#include "export/sha256.h"
#include "export/video_export.h"
#include "picture/jpeg_decoder.h"
#include "picture/jpeg_encoder.h"
#include "player/time_band.h"
#include "recording/file_system.h"
#include "recording/recording_format.h"
#include "tests/oracle.h"
#include "tests/test_support.h"
#include "tools/recording_writer.h"

namespace {

namespace fs = std::filesystem;

using Output = OracleOutput;

// `name` in `folder`, joined with the platform's separator.
std::string In(const std::string& folder, const std::string& name) { return folder + kPathSeparator + name; }

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The pictures of a one-part AVI file, in order, found through its idx1 index the way a
// player finds them.
std::vector<std::vector<std::uint8_t>> PicturesOfAvi(const std::vector<std::uint8_t>& avi) {
  std::vector<std::vector<std::uint8_t>> pictures;
  if (avi.size() < 12) return pictures;
  std::size_t moviAt = 0;
  for (std::size_t at = 12; at + 8 <= avi.size();) {
    const std::string tag(avi.begin() + at, avi.begin() + at + 4);
    const std::uint32_t size = U32(avi, at + 4);
    if (tag == "LIST" && std::string(avi.begin() + at + 8, avi.begin() + at + 12) == "movi") moviAt = at + 8;
    if (tag == "idx1") {
      for (std::size_t e = at + 8; e + 16 <= at + 8 + size; e += 16) {
        const std::size_t dataAt = moviAt + U32(avi, e + 8) + 8;
        const std::uint32_t length = U32(avi, e + 12);
        if (dataAt + length > avi.size()) return {};
        pictures.emplace_back(avi.begin() + dataAt, avi.begin() + dataAt + length);
      }
    }
    at += 8 + size + (size & 1);
  }
  return pictures;
}

// Peak signal-to-noise ratio of `b` against `a` over rows [0, rows), all three colours.
double Psnr(const Picture& a, const Picture& b, int rows) {
  double squared = 0;
  std::size_t count = 0;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const std::uint32_t p = a.pixels[static_cast<std::size_t>(y) * a.width + x];
      const std::uint32_t q = b.pixels[static_cast<std::size_t>(y) * b.width + x];
      for (int shift : {0, 8, 16}) {
        const double d = static_cast<double>((p >> shift) & 0xFF) - static_cast<double>((q >> shift) & 0xFF);
        squared += d * d;
        ++count;
      }
    }
  }
  const double mse = squared / static_cast<double>(count);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Mean brightness of rows [from, to).
double MeanLevel(const Picture& p, int from, int to) {
  double sum = 0;
  for (int y = from; y < to; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t v = p.pixels[static_cast<std::size_t>(y) * p.width + x];
      sum += (((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF)) / 3.0;
    }
  }
  return sum / (static_cast<double>(to - from) * p.width);
}

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::u8path(folder))) names.insert(entry.path().filename().u8string());
  return names;
}

// Where the placer puts each chunk is where the finished layout has it, whatever the sizes.
TEST(AviChunkPlacerTest, PlacesEveryChunkWhereTheFinishedLayoutHasIt) {
  const struct {
    const char* description;
    std::vector<std::uint32_t> sizes;
    std::uint64_t partBytes;
  } rows[] = {
      {"one part", {50000, 61000, 40001, 52000}, kAviPartBytes},
      {"odd sizes padded", {1, 3, 5, 7, 9}, kAviPartBytes},
      {"parts broken by size", std::vector<std::uint32_t>(40, 30001), 200000},
      {"a picture larger than a part has a part of its own", {1000, 300000, 1000, 1000}, 100000},
      {"sizes that change part to part", {90000, 10, 90000, 10, 90000, 10, 7, 90001}, 150000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    const AviLayout layout(row.sizes, AviStreamInfo{}, row.partBytes);
    AviChunkPlacer placer(row.partBytes, AviLayout::HeaderBytes(0));
    std::size_t opened = 0;
    for (std::size_t i = 0; i < row.sizes.size(); ++i) {
      bool opensPart = false;
      EXPECT_EQ(placer.place(row.sizes[i], opensPart) + 8, layout.pictureOffset(i)) << "frame " << i;
      opened += opensPart ? 1 : 0;
    }
    EXPECT_EQ(placer.endAt(), layout.fileSize());
    EXPECT_EQ(placer.partCount(), layout.partCount());
    EXPECT_EQ(opened + 1, layout.partCount());
  }
}

TEST(JpegEncoderTest, APictureEncodedAgainIsCloseToItsSourceAndBadPicturesAreRefused) {
  const std::vector<std::uint8_t> jpeg = EncodeTestPicture(3, 640, 480, 85, 12);
  Picture source, again;
  ASSERT_TRUE(DecodeJpeg(jpeg.data(), jpeg.size(), source));
  std::vector<std::uint8_t> encoded;
  ASSERT_TRUE(EncodeJpeg(source, kEncodeQuality, encoded));
  ASSERT_TRUE(DecodeJpeg(encoded.data(), encoded.size(), again));
  ASSERT_EQ(again.width, 640);
  ASSERT_EQ(again.height, 480);
  EXPECT_GE(Psnr(source, again, 480), 38.0);
  EXPECT_TRUE(DecodesCleanly(encoded.data(), encoded.size()));

  Picture empty;
  EXPECT_FALSE(EncodeJpeg(empty, kEncodeQuality, encoded));
  EXPECT_TRUE(encoded.empty());
  Picture wrongCount = source;
  wrongCount.pixels.resize(100);
  EXPECT_FALSE(EncodeJpeg(wrongCount, kEncodeQuality, encoded));
  EXPECT_FALSE(EncodeJpeg(source, 0, encoded));
  EXPECT_FALSE(EncodeJpeg(source, 101, encoded));
}

// Twelve 640x480 frames, seven seconds apart from 2023/11/28 09:47:35, frame 5's picture
// not a JPEG at all.
class AnnotatedCopyTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string recording = dir.file("VIDEO07.DAT");
  std::string folder = dir.file("capture");
  RecordingSpec spec;
  std::shared_ptr<const FrameBand> band = std::make_shared<TimeBand>();

  void SetUp() override {
    spec.frames = 12;
    spec.year = 2023;
    spec.month = 11;
    spec.day = 28;
    spec.hour = 9;
    spec.minute = 47;
    spec.second = 35;
    spec.secondsPerFrame = 7;
    spec.damaged[5] = FrameDamage::NotJpeg;
    ASSERT_TRUE(WriteRecording(recording, spec));
    fs::create_directory(folder);
  }

  ExportRequest Request(const std::string& name, bool annotated) const {
    ExportRequest r;
    r.recordingPath = recording;
    r.first = 0;
    r.last = static_cast<std::uint32_t>(spec.frames - 1);
    r.videoPath = In(folder, name + ".avi");
    r.program = "Vantrel Player 2.8";
    r.exportedAt = "2026-12-26 01:00:00";
    r.probe = CheckPicture;
    if (annotated) r.band = band;
    return r;
  }

  ExportResult Export(const ExportRequest& request) const {
    ExportControl control;
    return ExportVideo(request, control);
  }

  // Each block's stamp, as the recording holds it.
  std::vector<BlockStamp> Stamps() const {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(recording);
    std::vector<BlockStamp> stamps;
    for (std::uint32_t i = 0; i < FrameCount(bytes.size()); ++i) {
      stamps.push_back(StampFromHeader(bytes.data() + FrameBlockOffset(i)));
    }
    return stamps;
  }

  // The frames, rate and duration a receiver's ffprobe reads (frames as the index holds
  // them: the video's frame 5 is there but does not decode).
  static std::string StreamFacts(const std::string& video) {
    return RunOracle({"ffprobe",
                      {"-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                       "stream=codec_name,width,height,r_frame_rate,nb_read_packets:format=duration", "-of", "compact",
                       video},
                      "", false})
        .text;
  }
};

TEST_F(AnnotatedCopyTest, TheCopyPlaysLikeTheVideoAndTheVideoIsUnchanged) {
  SKIP_WITHOUT_ORACLE();
  const struct {
    const char* description;
    std::uint64_t partBytes;
  } rows[] = {
      {"one RIFF part", kAviPartBytes},
      {"OpenDML parts, as a long stretch has", 300000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    const std::string name = "copy" + std::to_string(row.partBytes);
    ExportRequest plain = Request("plain" + std::to_string(row.partBytes), false);
    plain.partBytes = row.partBytes;
    ASSERT_EQ(Export(plain).outcome, ExportOutcome::Written);
    ExportRequest request = Request(name, true);
    request.partBytes = row.partBytes;
    const ExportResult result = Export(request);
    ASSERT_EQ(result.outcome, ExportOutcome::Written);
    EXPECT_TRUE(result.annotated);
    const ExportPaths paths = ExportPathsFor(request.videoPath);

    // Nothing a receiver's tool complains of, and the same frames at the same rate.
    const Output probe = RunOracle({"ffprobe", {"-v", "error", paths.annotated}});
    EXPECT_EQ(probe.status, 0) << probe.text;
    EXPECT_EQ(probe.text, "") << "ffprobe complains of the copy";
    const Output decode =
        RunOracle({"ffmpeg", {"-nostdin", "-threads", "1", "-v", "error", "-i", paths.annotated, "-f", "null", "-"}});
    EXPECT_EQ(decode.status, 0) << decode.text;
    EXPECT_EQ(decode.text, "") << "ffmpeg cannot decode every frame of the copy";
    const std::string copyFacts = StreamFacts(paths.annotated);
    EXPECT_NE(copyFacts.find("codec_name=mjpeg|width=640|height=480|r_frame_rate=1/1|nb_read_packets=12"),
              std::string::npos)
        << copyFacts;
    const Output decoded = RunOracle({"ffprobe",
                                      {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                       "stream=nb_read_frames", "-of", "csv=p=0", paths.annotated}});
    EXPECT_EQ(decoded.text, "12\n") << "every frame of the copy decodes, frame 5's too";
    EXPECT_EQ(copyFacts, StreamFacts(paths.video)) << "the copy's frames, rate or duration differ from the video's";
    if (row.partBytes < kAviPartBytes) {
      const std::vector<std::uint8_t> copy = ReadFileBytes(paths.annotated);
      EXPECT_NE(std::search(copy.begin(), copy.end(), std::begin("AVIX"), std::end("AVIX") - 1), copy.end())
          << "the copy was to go on in a second part";
    }

    // The video is the recording's pictures byte for byte, as an export without the copy.
    EXPECT_TRUE(ReadFileBytes(paths.video) == ReadFileBytes(ExportPathsFor(plain.videoPath).video));
    // The checksum list checks the copy too and says which file is which.
    const Output check = RunOracle({"sha256sum", {"-c", "--strict", name + ".sha256"}, folder});
    EXPECT_EQ(check.status, 0) << check.text;
    EXPECT_NE(check.text.find(name + ".annotated.avi: OK"), std::string::npos) << check.text;
    const std::vector<std::uint8_t> sums = ReadFileBytes(paths.checksums);
    const std::string sumsText(sums.begin(), sums.end());
    EXPECT_EQ(sumsText.rfind("# " + name + ".avi is the original", 0), 0u) << sumsText;
    EXPECT_NE(sumsText.find("# " + name + ".annotated.avi is derived from it, not an original"), std::string::npos);
    const std::vector<std::uint8_t> manifest = ReadFileBytes(paths.manifest);
    const std::string manifestText(manifest.begin(), manifest.end());
    EXPECT_NE(manifestText.find("Original: " + name + ".avi (the recording's pictures unchanged)\n"),
              std::string::npos)
        << manifestText;
    EXPECT_NE(manifestText.find("Derived copy: " + name + ".annotated.avi (not an original: each picture decoded"),
              std::string::npos);
    EXPECT_NE(manifestText.find("quality " + std::to_string(kEncodeQuality)), std::string::npos);
  }
  // Without the choice there is no copy and the list has no comment.
  const ExportPaths plain = ExportPathsFor(Request("plain" + std::to_string(kAviPartBytes), false).videoPath);
  EXPECT_FALSE(fs::exists(plain.annotated));
  const std::vector<std::uint8_t> plainSums = ReadFileBytes(plain.checksums);
  EXPECT_EQ(std::count(plainSums.begin(), plainSums.end(), '#'), 0);
}

TEST_F(AnnotatedCopyTest, TextRecognitionReadsEachFramesNumberAndRecordedDateAndTime) {
  SKIP_WITHOUT_ORACLE();
  const ExportRequest request = Request("read", true);
  ASSERT_EQ(Export(request).outcome, ExportOutcome::Written);
  const std::string copy = ExportPathsFor(request.videoPath).annotated;
  const std::vector<BlockStamp> stamps = Stamps();
  const int band = TimeBand::heightFor(480);
  // The first, one in the middle, the one whose picture does not decode, and the last.
  for (const int frame : {0, 4, 5, 11}) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const std::string png = dir.file("band" + std::to_string(frame) + ".png");
    // The band alone, as a player shows the frame, enlarged three times (each pixel
    // repeated) as text recognition likes it.
    const Output cut = RunOracle({"ffmpeg",
                                  {"-nostdin", "-threads", "1", "-v", "error", "-y", "-i", copy, "-vf",
                                   "select=eq(n\\," + std::to_string(frame) + "),crop=640:" + std::to_string(band) +
                                       ":0:" + std::to_string(480 - band) + ",scale=iw*3:ih*3:flags=neighbor",
                                   "-frames:v", "1", png}});
    ASSERT_EQ(cut.status, 0) << cut.text;
    // One line, of the characters the band is made of.
    const Output read = RunOracle(
        {"tesseract", {png, "-", "--psm", "7", "-c", "tessedit_char_whitelist=Frame0123456789/: "}, "", false});
    ASSERT_EQ(read.status, 0) << read.text;
    const BlockStamp& s = stamps[static_cast<std::size_t>(frame)];
    EXPECT_NE(read.text.find(DateText(s)), std::string::npos) << read.text;
    EXPECT_NE(read.text.find(TimeText(s)), std::string::npos) << read.text;
    EXPECT_NE(read.text.find("Frame " + std::to_string(s.frameNumber) + " "), std::string::npos) << read.text;
  }
}

TEST_F(AnnotatedCopyTest, OutsideTheBandEachPictureIsTheDecodedOriginal) {
  const ExportRequest request = Request("close", true);
  ASSERT_EQ(Export(request).outcome, ExportOutcome::Written);
  const auto copies = PicturesOfAvi(ReadFileBytes(ExportPathsFor(request.videoPath).annotated));
  const std::vector<std::uint8_t> bytes = ReadFileBytes(recording);
  ASSERT_EQ(copies.size(), 12u);
  const int band = TimeBand::heightFor(480);
  for (std::uint32_t i = 0; i < 12; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const std::vector<std::uint8_t> original = PictureBytes(bytes, i);
    Picture before, after;
    ASSERT_TRUE(DecodeJpeg(copies[i].data(), copies[i].size(), after));
    ASSERT_EQ(after.width, 640);
    ASSERT_EQ(after.height, 480);
    if (i == 5) {
      // No picture to show: mid-grey, the band still drawn.
      EXPECT_NEAR(MeanLevel(after, 0, 480 - band), 128.0, 2.0);
    } else {
      ASSERT_TRUE(DecodeJpeg(original.data(), original.size(), before));
      EXPECT_GE(Psnr(before, after, 480 - band), 35.0);
      // The band is drawn over the picture, not beside it: its rows are no longer the original's.
      EXPECT_LT(MeanLevel(after, 480 - band, 480), MeanLevel(before, 480 - band, 480) * 0.6);
    }
    EXPECT_LT(MeanLevel(after, 480 - band, 480), 80.0) << "the band is dark";
  }
}

// One way an export with the copy is cut short, and how it must end.
struct CutShort {
  const char* description;
  std::function<void(ExportRequest&, ExportControl&)> arrange;
  std::uint64_t sizeLimit;  // 0: none
  ExportOutcome outcome;
  ExportFailure failure;
};

class AnnotatedCopyCutShortTest : public AnnotatedCopyTest {
 protected:
  // The video's size without the copy.
  std::uint64_t VideoBytes() {
    EXPECT_EQ(Export(Request("measure", false)).outcome, ExportOutcome::Written);
    const auto bytes = static_cast<std::uint64_t>(FileSize(In(folder, "measure.avi")));
    for (const auto& entry : fs::directory_iterator(fs::u8path(folder))) fs::remove(entry.path());
    return bytes;
  }

  // Each row's export ends as the row says and leaves nothing of its files.
  void ExpectNothingLeft(const std::vector<CutShort>& rows) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.description);
      ExportRequest request = Request("cut", true);
      ExportControl control;
      row.arrange(request, control);
      ExportResult result;
      {
        std::unique_ptr<FileSizeLimit> limit;
        if (row.sizeLimit != 0) limit = std::make_unique<FileSizeLimit>(row.sizeLimit);
        result = ExportVideo(request, control);
      }
      EXPECT_EQ(result.outcome, row.outcome);
      EXPECT_EQ(result.failure, row.failure);
      EXPECT_EQ(FilesIn(folder), std::set<std::string>{}) << "something of the export was left";
    }
  }
};

TEST_F(AnnotatedCopyCutShortTest, ACancelLeavesNothingOfTheExport) {
  ExpectNothingLeft({
      {"cancelled mid-copy",
       [](ExportRequest& r, ExportControl& control) {
         r.afterBlock = [&control](std::uint32_t done) {
           if (done == 7) control.cancel = true;
         };
       },
       0, ExportOutcome::Cancelled, ExportFailure::None},
      {"cancelled once every block is read, while the copy is finished",
       [](ExportRequest& r, ExportControl& control) {
         r.afterBlock = [&control](std::uint32_t done) {
           if (done == 12) {
             EXPECT_TRUE(CancelExport(control));
           }
         };
       },
       0, ExportOutcome::Cancelled, ExportFailure::None},
  });
}

TEST_F(AnnotatedCopyCutShortTest, AFullTargetLeavesNothingOfTheExport) {
  SKIP_ON_WINDOWS("no file-size limit to fill the disk with");
  const std::uint64_t videoBytes = VideoBytes();
  ExpectNothingLeft({
      // The copy is larger than the video: a limit between the two stops the copy alone.
      {"the copy refused past a file size the video fits in", [](ExportRequest&, ExportControl&) {},
       videoBytes + 4096, ExportOutcome::Failed, ExportFailure::TooLargeForTarget},
      // The video fails while the copy's workers are still at work on the file beside it.
      {"the video refused past a file size half way", [](ExportRequest&, ExportControl&) {}, videoBytes / 2,
       ExportOutcome::Failed, ExportFailure::TooLargeForTarget},
  });
}

// The space check counts the copy: room for the five files alone is refused with the
// copy asked for, and what the check asks for holds all six.
TEST_F(AnnotatedCopyTest, TheSpaceCheckCountsTheCopy) {
  const auto target = [](TargetFileSystem kind, std::uint64_t free) {
    return [kind, free](const std::string&) {
      TargetVolume v;
      v.spaceKnown = true;
      v.freeBytes = free;
      v.fileSystem = kind;
      return v;
    };
  };
  ExportRequest plain = Request("plain", false);
  plain.lookAtTarget = target(TargetFileSystem::Other, 1000);
  const std::uint64_t plainNeeds = Export(plain).neededBytes;
  ASSERT_GT(plainNeeds, 1000u);

  ExportRequest request = Request("copy", true);
  request.lookAtTarget = target(TargetFileSystem::Other, plainNeeds);
  const ExportResult tight = Export(request);
  EXPECT_EQ(tight.failure, ExportFailure::NotEnoughSpace);
  EXPECT_GT(tight.neededBytes, plainNeeds);
  EXPECT_EQ(FilesIn(folder), std::set<std::string>{});

  request.lookAtTarget = target(TargetFileSystem::Other, tight.neededBytes);
  ASSERT_EQ(Export(request).outcome, ExportOutcome::Written);
  std::uint64_t written = 0;
  for (const std::string& name : FilesIn(folder)) written += FileSize(In(folder, name));
  EXPECT_LE(written, tight.neededBytes);
  EXPECT_GT(FileSize(In(folder, "copy.annotated.avi")), FileSize(In(folder, "copy.avi"))) << "the copy was counted";
}

// The copy's writer alone, with a band that only marks the picture: its pictures come out
// in the order they went in, however many workers, and a count short of the promise fails.
TEST(AnnotatedCopyWriterTest, PicturesComeOutInOrderAndAShortCountFails) {
  struct MarkingBand : FrameBand {
    void draw(Picture& picture, const BlockStamp& stamp) const override {
      // Frame number n: the top-left pixel's red level is 20 n.
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          picture.pixels[static_cast<std::size_t>(y) * picture.width + x] =
              0xFF000000u | (static_cast<std::uint32_t>(stamp.frameNumber * 20) << 16);
        }
      }
    }
  } marking;
  TempDir dir;
  const std::vector<std::uint8_t> jpeg = EncodeTestPicture(1, 160, 120, 85, 12);
  AviStreamInfo stream;
  stream.width = 160;
  stream.height = 120;
  for (const unsigned threads : {1u, 3u, 8u}) {
    SCOPED_TRACE(std::to_string(threads) + " workers");
    const std::string path = dir.file("copy" + std::to_string(threads) + ".avi");
    FileHandle out(OpenDescriptor(path, OpenMode::CreateNew));
    ASSERT_TRUE(out.isOpen());
    std::atomic<bool> cancel{false};
    Sha256Digest digest{};
    {
      AnnotatedCopyOptions options;
      options.threads = threads;
      AnnotatedCopy copy(out, stream, 12, marking, cancel, options);
      for (int n = 0; n < 12; ++n) {
        BlockStamp stamp;
        stamp.frameNumber = n;
        ASSERT_TRUE(copy.add(jpeg.data(), jpeg.size(), stamp));
      }
      BlockStamp extra;
      EXPECT_FALSE(copy.add(jpeg.data(), jpeg.size(), extra)) << "more pictures than promised";
      ASSERT_TRUE(copy.finish(digest));
    }
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    EXPECT_EQ(HexOf(digest), HexOf(Sha256Of(bytes.data(), bytes.size()))) << "the digest is not the file's";
    const auto pictures = PicturesOfAvi(bytes);
    ASSERT_EQ(pictures.size(), 12u);
    for (int n = 0; n < 12; ++n) {
      Picture p;
      ASSERT_TRUE(DecodeJpeg(pictures[n].data(), pictures[n].size(), p));
      EXPECT_NEAR(static_cast<int>((p.pixels[8 * p.width + 8] >> 16) & 0xFF), n * 20, 6) << "picture " << n;
    }
  }
  // Fewer pictures than promised: the file is not finished.
  FileHandle out(OpenDescriptor(dir.file("short.avi"), OpenMode::CreateNew));
  std::atomic<bool> cancel{false};
  AnnotatedCopy copy(out, stream, 5, marking, cancel);
  BlockStamp stamp;
  ASSERT_TRUE(copy.add(jpeg.data(), jpeg.size(), stamp));
  Sha256Digest digest{};
  EXPECT_FALSE(copy.finish(digest));
}

}  // namespace
