// An export's files while they are written and once they are put in place: nothing has
// a final name before all are whole; nothing outlives a discard, a cancel, a failed
// commit or a program killed mid-write; a commit gives each file whole under its final
// name and never takes a name another took meanwhile.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "export/staged_files.h"
#include "export/stale_exports.h"
#include "export/video_export.h"
#include "recording/file_handle.h"
#include "recording/file_system.h"
#include "tests/probe_process.h"
#include "tests/test_support.h"
#include "tools/recording_writer.h"

namespace {

namespace fs = std::filesystem;

// The program that runs an export in a process of its own (tests/export_probe.cpp).
const char kExportProbe[] = VANTREL_EXPORT_PROBE_NAME;

// True for the name of a staged set's hidden temporary.
bool IsMarkedTemporary(const std::string& name) {
  const std::string marker = kStagedMarker;
  return name.size() > marker.size() + 1 && name[0] == '.' &&
         name.compare(name.size() - marker.size(), marker.size(), marker) == 0;
}

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
  return bytes;
}

class StagedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(MakeFolderAt(folder)); }

  // Every name in the target folder.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(folder))) {
      names.insert(entry.path().filename().u8string());
    }
    return names;
  }

  // Fails when any final name is there, or anything but a marked temporary.
  void ExpectNothingNamed(const std::vector<std::string>& finals) const {
    for (const std::string& name : Entries()) {
      EXPECT_TRUE(IsMarkedTemporary(name)) << name;
      for (const std::string& path : finals) EXPECT_NE(fs::u8path(path).filename().u8string(), name);
    }
  }

  std::vector<std::string> Finals() const { return {file("clip.avi"), file("clip.srt"), file("clip.txt")}; }
  std::string file(const std::string& name) const { return folder + kPathSeparator + name; }

  // Writes each staged file its own content and checks it reads back through its handle,
  // as the annotated copy reads its file back for the digest.
  void Fill(const StagedFiles& staged) {
    for (std::size_t i = 0; i < contents.size(); ++i) {
      ASSERT_TRUE(contents[i].empty() || staged.file(i).writeAt(0, contents[i].data(), contents[i].size()));
      std::vector<std::uint8_t> back(contents[i].size());
      ASSERT_TRUE(back.empty() || staged.file(i).readAt(0, back.data(), back.size()));
      ASSERT_EQ(back, contents[i]) << i;
    }
  }

  TempDir dir;
  const std::string folder = dir.file("out");
  // Large enough to span many writes, small, and empty.
  const std::vector<std::vector<std::uint8_t>> contents{Pattern(3 << 20, 1), Pattern(1000, 2), {}};
};

// The folder the tests write in makes files that leave nothing: Linux's unnamed ones, or
// on Windows marked ones (Wine marks them on its Linux folders too).
TEST_F(StagedFilesTest, AnEndWithoutACommitLeavesNothing) {
  const struct Case {
    const char* description;
    std::function<void(std::unique_ptr<StagedFiles>&)> end;
  } cases[] = {
      {"discarded", [](std::unique_ptr<StagedFiles>& s) { s->discard(); }},
      {"let go of", [](std::unique_ptr<StagedFiles>& s) { s.reset(); }},
      {"withheld at the commit",
       [](std::unique_ptr<StagedFiles>& s) {
         EXPECT_EQ(s->commit([] { return false; }), StagedFiles::Commit::Withheld);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    auto staged = std::make_unique<StagedFiles>(Finals());
    ASSERT_TRUE(staged->create());
    EXPECT_TRUE(staged->goneIfKilled());
    Fill(*staged);
    ExpectNothingNamed(Finals());
    c.end(staged);
    EXPECT_EQ(Entries(), std::set<std::string>{});
  }
}

TEST_F(StagedFilesTest, ACommitPutsEachFileWholeUnderItsFinalName) {
  {
    StagedFiles staged(Finals());
    ASSERT_TRUE(staged.create());
    Fill(staged);
    ASSERT_EQ(staged.commit([] { return true; }), StagedFiles::Commit::Placed);
  }
  EXPECT_EQ(Entries(), (std::set<std::string>{"clip.avi", "clip.srt", "clip.txt"}));
  for (std::size_t i = 0; i < contents.size(); ++i) {
    EXPECT_EQ(ReadFileBytes(Finals()[i]), contents[i]) << i;
    // Kept, and let go: another may write it and remove it.
    EXPECT_TRUE(FileHandle(OpenDescriptor(Finals()[i], OpenMode::WriteNoFollow)).isOpen()) << i;
    EXPECT_TRUE(RemoveName(Finals()[i]));
  }
  EXPECT_EQ(Entries(), std::set<std::string>{});
}

// The first name put in place, a middle one or the last may be the one taken: the files
// already placed are taken back, and what took the name is left as it is.
TEST_F(StagedFilesTest, ANameTakenMeanwhileIsNeverReplaced) {
  const struct Case {
    const char* description;
    std::size_t taken;
    bool byFolder;
  } cases[] = {
      {"the first name, by a file", 0, false},
      {"a middle name, by a folder", 1, true},
      {"the last name, by a file", 2, false},
  };
  const std::vector<std::uint8_t> theirs{9, 8, 7};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const std::string taken = Finals()[c.taken];
    {
      StagedFiles staged(Finals());
      ASSERT_TRUE(staged.create());
      Fill(staged);
      ASSERT_TRUE(c.byFolder ? MakeFolderAt(taken) : WriteFileBytes(taken, theirs));
      EXPECT_EQ(staged.commit([] { return true; }), StagedFiles::Commit::Failed);
    }
    EXPECT_EQ(Entries(), std::set<std::string>{fs::u8path(taken).filename().u8string()});
    if (c.byFolder) {
      EXPECT_TRUE(fs::is_empty(fs::u8path(taken)));
      fs::remove(fs::u8path(taken));
    } else {
      EXPECT_EQ(ReadFileBytes(taken), theirs);
      ASSERT_TRUE(RemoveName(taken));
    }
  }
}

// Another start of the program sweeps the folder while the files are written: it keeps
// its hands off them, and they are put in place as if it had not.
TEST_F(StagedFilesTest, ASweepByAnotherStartLeavesFilesBeingWrittenAlone) {
  const std::string list = dir.file("exports.list");
  StagedFiles staged(Finals());
  ASSERT_TRUE(staged.create());
  Fill(staged);
  ASSERT_TRUE(RememberExportFolder(list, folder));
  const std::set<std::string> before = Entries();
  RemoveStaleExports(list);
  EXPECT_EQ(Entries(), before);
  ASSERT_EQ(staged.commit([] { return true; }), StagedFiles::Commit::Placed);
  for (std::size_t i = 0; i < contents.size(); ++i) EXPECT_EQ(ReadFileBytes(Finals()[i]), contents[i]) << i;
}

class StagedExportTest : public StagedFilesTest {
 protected:
  void SetUp() override {
    StagedFilesTest::SetUp();
    ASSERT_TRUE(WriteRecording(recording, SmallRecordingSpec(kBlocks)));
  }

  ExportRequest Request() const {
    ExportRequest r;
    r.recordingPath = recording;
    r.first = 0;
    r.last = kBlocks - 1;
    r.videoPath = paths.video;
    r.program = "Vantrel Player 2.8";
    r.exportedAt = "2026-12-26 12:00:00";
    return r;
  }

  std::vector<std::string> ExportFinals() const {
    return {paths.video, paths.subtitles, paths.frameList, paths.checksums, paths.manifest};
  }

  static constexpr int kBlocks = 40;
  const std::string recording = dir.file("D.DAT");
  const ExportPaths paths = ExportPathsFor(file("clip.avi"));
};

// What the folder holds after an export that went on from the middle of its writing in
// each way, and that nothing of it had a final name there in the middle.
TEST_F(StagedExportTest, AnExportShowsItsFilesOnlyWhenAllAreWhole) {
  const std::vector<std::uint8_t> theirs{1, 2, 3};
  const struct Case {
    const char* description;
    std::uint32_t at;  // the block after which
    std::function<void(ExportControl&, const ExportPaths&)> meanwhile;
    ExportOutcome outcome;
    std::set<std::string> left;
  } cases[] = {
      {"left to finish", 20, nullptr, ExportOutcome::Written,
       {"clip.avi", "clip.srt", "clip.frames.csv", "clip.sha256", "clip.txt"}},
      {"cancelled mid-write", 20, [](ExportControl& control, const ExportPaths&) { CancelExport(control); },
       ExportOutcome::Cancelled, {}},
      {"cancelled after its last block", kBlocks,
       [](ExportControl& control, const ExportPaths&) { CancelExport(control); }, ExportOutcome::Cancelled, {}},
      {"its manifest's name taken meanwhile", 20,
       [&](ExportControl&, const ExportPaths& p) { ASSERT_TRUE(WriteFileBytes(p.manifest, theirs)); },
       ExportOutcome::Failed, {"clip.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    ExportControl control;
    ExportRequest request = Request();
    bool looked = false;
    request.afterBlock = [&](std::uint32_t done) {
      if (done != c.at) return;
      looked = true;
      ExpectNothingNamed(ExportFinals());
      if (c.meanwhile) c.meanwhile(control, paths);
    };
    EXPECT_EQ(ExportVideo(request, control).outcome, c.outcome);
    EXPECT_TRUE(looked);
    EXPECT_EQ(Entries(), c.left);
    if (c.outcome == ExportOutcome::Failed) {
      EXPECT_EQ(ReadFileBytes(paths.manifest), theirs);
    }
    for (const std::string& name : Entries()) ASSERT_TRUE(RemoveName(file(name)));
  }
}

// The export in a process of its own, held after a block while its files are open:
// killed there it leaves nothing; let go on, or cancelled, it ends as in the window.
TEST_F(StagedExportTest, AnExportKilledMidWriteLeavesNothing) {
  const struct Case {
    const char* description;
    const char* answer;  // to "writing"; none: the process is killed
    const char* outcome;
    std::size_t left;
  } cases[] = {
      {"killed", nullptr, nullptr, 0},
      {"cancelled", "cancel", "cancelled", 0},
      {"let go on", "go", "written", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    {
      Probe probe(ProgramBesideThisOne(kExportProbe), recording, folder);
      probe.send("export 20 " + paths.video);
      ASSERT_TRUE(probe.waitForLine("writing"));
      ExpectNothingNamed(ExportFinals());
      if (c.answer == nullptr) {
        probe.kill();
      } else {
        probe.send(c.answer);
        EXPECT_TRUE(probe.waitForLine(c.outcome));
      }
    }
    EXPECT_EQ(Entries().size(), c.left);
    for (const std::string& name : Entries()) {
      EXPECT_FALSE(IsMarkedTemporary(name)) << name;
      ASSERT_TRUE(RemoveName(file(name)));
    }
  }
}

}  // namespace
