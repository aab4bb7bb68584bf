// The player's file rules as an unlucky user meets them: links, FIFOs and devices at
// the player's own names, a full disk, a second player in the same folder, a record
// file that is open elsewhere. Each case says what is on disk afterwards and what
// each player told its user.

#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>

#include "recording/file_rules.h"
#include "tests/window_fixture.h"

namespace {

namespace fs = std::filesystem;

// Expected messages carry the prefixes that told() adds, so an error and a notice with the same
// wording never compare equal. "{capture}" stands for the capture folder's path, which is known
// only once a case has its temporary folder; WithCaptureDir fills it in before the comparison.
const std::string kCannotCreateRecord = "error: Can't create the record file!";
const std::string kCannotSavePicture = "error: Can't save the picture!";
const std::string kSavedNotice = "notice: Picture save to: {capture}";

// One player started in `startDir`, and what it did.
struct Player : TestPlayer {
  std::vector<QByteArray> opened;  // folders Open directory asked for, as encoded URLs

  using TestPlayer::TestPlayer;
  // One click moves the player one frame on: after opening the ten-frame recording, which shows
  // frame 0, step(3) ends at frame 3.
  void step(int times = 1) {
    for (int i = 0; i < times; ++i) form->BitBtn5Click();
  }
  // Record on, `frames` steps, Record off.
  void recordFrames(int frames) {
    // The same button starts and stops recording, so the two clicks must stay paired around the
    // steps. The frame already on screen is not recorded: from frame 0, recordFrames(2) puts
    // frames 1 and 2 into blocks 0 and 1.
    form->BitBtn7Click();
    step(frames);
    form->BitBtn7Click();
  }
  // Everything the user was told, in order of kind: errors, then notices.
  std::vector<std::string> told() const {
    // Errors come before notices whatever their real order, so a case can check what was said but
    // not whether a notice came before an error.
    std::vector<std::string> all;
    for (const auto& e : prompts.errors) all.push_back("error: " + e);
    for (const auto& n : prompts.notices) all.push_back("notice: " + n);
    return all;
  }
};

// A start folder with a 10-frame recording in it and two players started there.
struct Folder {
  TempDir root;
  std::string startName;
  std::string start;
  std::string video;
  // Pointers, so that a case can put links or folders at the player's names before any player
  // starts. They are declared after root, so the players are destroyed before the temporary folder
  // object is.
  std::unique_ptr<Player> a, b;
  bool unsupported = false;  // the case cannot be set up by this user

  // The folder's recording: ten small frames.
  static RecordingSpec smallRecording() {
    RecordingSpec spec;
    spec.frames = 10;
    spec.width = 160;
    spec.height = 120;
    return spec;
  }

  // Members are initialised in order of declaration, so root exists by the time start is built
  // from it.
  explicit Folder(const std::string& startName) : startName(startName), start(root.file(startName)) {
    fs::create_directory(start);
    video = file("VIDEO01.DAT");
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor. A failed write therefore does not stop the case.
    EXPECT_TRUE(WriteRecording(video, smallRecording()));
  }
  // Nothing in Folder makes capture/, so a case that puts its own record.tag there must call this
  // first. Cases about tmp.jpg can prepare the name before or after, since it lies directly in the
  // start folder.
  void startPlayers() {
    a = std::make_unique<Player>(start);
    b = std::make_unique<Player>(start);
  }
  // The recording again, with frame 0's header broken: opening it reads no picture.
  void noPictureAtFrame0() const {
    // Overwrites the recording under the same name, so it has to run before a player opens it. The
    // other nine frames stay as they were.
    RecordingSpec spec = smallRecording();
    spec.damaged[0] = FrameDamage::WrongMagic;
    ASSERT_TRUE(WriteRecording(video, spec));
  }
  // `name` in the start folder; a '/' in it is the platform's separator.
  std::string file(const std::string& name) const { return root.file(startName + "/" + name); }
  std::string tmp() const { return file("tmp.jpg"); }
  std::string record() const { return file("capture/record.tag"); }
  std::string capture(const std::string& name) const { return file("capture/" + name); }
  // The picture bytes of `frame` of the recording.
  std::vector<std::uint8_t> picture(int frame) const {
    return PictureBytes(ReadFileBytes(video), static_cast<std::uint32_t>(frame));
  }
  // Block `frame` of the recording as the record file holds it: header and picture.
  bool recordHolds(std::size_t block, int frame) const {
    // Both files are read afresh on each call, so the answer reflects the disk at that moment,
    // even while a player is still recording.
    const auto recorded = ReadFileBytes(record());
    const auto original = ReadFileBytes(video);
    const std::size_t from = FrameBlockOffset(static_cast<std::uint32_t>(frame));
    // Only the header and the picture's own length are compared; whatever fills the rest of the
    // block may differ. The recording's size is not checked, so `frame` must be from 0 to 9.
    const std::size_t used = kFrameHeaderSize + ParseFrameHeader(&original[from]).jpegLength;
    // A record file too short for the block gives false instead of a read past its end. Block 2,
    // for example, needs at least three whole blocks.
    if (recorded.size() < (block + 1) * kFrameBlockSize) return false;
    return std::equal(&original[from], &original[from] + used, &recorded[block * kFrameBlockSize]);
  }
  std::size_t captures() const {
    std::size_t n = 0;
    // Each entry adds 1 or 0 from the comparison. Only the exact ending ".jpg" counts, so
    // record.tag beside the captures does not. The iterator throws if the capture folder is
    // missing.
    for (const auto& e : fs::directory_iterator(file("capture"))) n += e.path().extension() == ".jpg";
    return n;
  }
};

// An own file as the player leaves it: a regular file with one link, holding `bytes`.
void ExpectOwnFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const NameInfo found = LookAtName(path);
  ASSERT_EQ(found.kind, NameKind::Regular) << path;  // and so never read from a FIFO
  // Right bytes alone would not prove that the player made its own file: writing through a hard
  // link gives the same bytes but leaves two names on the file.
  EXPECT_EQ(found.links, 1u) << path;
  EXPECT_EQ(ReadFileBytes(path), bytes) << path;
}

// Takes the characters without a terminating zero, so "keep me" becomes 7 bytes.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// One row of a table, run by RunCase in the order arrange, act, compare messages, check. The two
// message lists must match exactly: an empty list means that the player told its user nothing
// during act, and an extra message fails the case.
struct Case {
  const char* description;
  // Used as raw bytes for the folder's name, so it need not be valid UTF-8.
  const char* startName;
  // Sets the folder up and starts the players; their windows exist afterwards.
  std::function<void(Folder&)> arrange;
  // What the user does.
  std::function<void(Folder&)> act;
  std::vector<std::string> toldA;
  std::vector<std::string> toldB;
  // What is on disk and on screen afterwards.
  std::function<void(Folder&)> check;
};

// Gives the member function the form that `arrange` takes, for cases that need nothing in the
// folder beyond the recording.
void StartPlayers(Folder& f) { f.startPlayers(); }

// These rows run on every platform. They copy the message strings defined above when the program
// starts, and such objects are initialised in their order within the file, so the strings must
// stay above the tables.
const Case kCases[] = {
    {"Record on record.tag while this player plays it: refused, the file untouched",
     "start",
     [](Folder& f) {
       f.startPlayers();
       fs::copy_file(f.video, f.record());
       f.a->open(f.record());
     },
     [](Folder& f) { f.a->form->BitBtn7Click(); },
     {kCannotCreateRecord},
     {},
     [](Folder& f) {
       EXPECT_EQ(ReadFileBytes(f.record()), ReadFileBytes(f.video));
       EXPECT_EQ(FileSize(f.record()), 10 * kFrameBlockSize);
       EXPECT_EQ(f.a->form->controls().BitBtn7->text(), "Record");
       EXPECT_FALSE(f.a->state.RecordingOn);
       // Stepping after the refusal shows that the failed Record neither closed the file nor moved
       // the position: from frame 0, one step gives "1".
       f.a->step();  // it still plays
       EXPECT_EQ(f.a->form->controls().Label1->text(), "1");
     }},
    {"Record in a second player while the first records: refused, the first records on",
     "start",
     StartPlayers,
     [](Folder& f) {
       f.a->open(f.video);
       f.a->form->BitBtn7Click();
       // A records frames 1 to 3, B is refused, then A records frames 4 and 5. The file must end
       // with five blocks, block 0 holding frame 1 and block 4 holding frame 5, which shows that
       // B's attempt neither cut nor interrupted it.
       f.a->step(3);
       f.b->open(f.video);
       f.b->form->BitBtn7Click();
       f.a->step(2);
       f.a->form->BitBtn7Click();
     },
     {"notice: 5 frames recorded into {capture}record.tag"},
     {kCannotCreateRecord},
     [](Folder& f) {
       EXPECT_EQ(FileSize(f.record()), 5 * kFrameBlockSize);
       for (int block = 0; block < 5; ++block) EXPECT_TRUE(f.recordHolds(block, block + 1)) << block;
       EXPECT_EQ(f.b->form->controls().BitBtn7->text(), "Record");
       EXPECT_FALSE(f.b->state.RecordingOn);
     }},
    {"Record while another player plays record.tag: refused, the file untouched",
     "start",
     [](Folder& f) {
       f.startPlayers();
       fs::copy_file(f.video, f.record());
       // B only plays the file, yet that must be enough to refuse A, since starting a recording
       // would empty what B is showing.
       f.b->open(f.record());
       f.a->open(f.video);
     },
     [](Folder& f) { f.a->form->BitBtn7Click(); },
     {kCannotCreateRecord},
     {},
     [](Folder& f) { EXPECT_EQ(ReadFileBytes(f.record()), ReadFileBytes(f.video)); }},
    {"record.tag opened by the player recording into it is held once the recording ends",
     "start",
     [](Folder& f) {
       f.startPlayers();
       f.a->open(f.video);
       f.a->form->BitBtn7Click();
       f.a->step(3);
       // Whatever A is told as its recording ends belongs to the setup and is cleared before act,
       // so A's expected list is empty. Three steps were recorded, hence the "3" in Label5
       // afterwards.
       f.a->open(f.record());  // ends the recording, then plays what it holds
       f.b->open(f.video);
     },
     [](Folder& f) { f.b->form->BitBtn7Click(); },
     {},
     {kCannotCreateRecord},
     [](Folder& f) {
       EXPECT_EQ(FileSize(f.record()), 3 * kFrameBlockSize);
       EXPECT_EQ(f.a->form->controls().Label5->text(), "3");
     }},
    {"Opening record.tag while another player records into it: it opens, that recording goes on",
     "start",
     [](Folder& f) {
       f.startPlayers();
       f.b->open(f.video);
       f.b->form->BitBtn7Click();
       f.b->step(3);
     },
     [](Folder& f) {
       // A opens the file when it holds three blocks and its Label5 still reads "3" once B has
       // brought it to five, so the count is the one taken at opening. A's two steps go from block
       // 0 to block 2, which stay within those three.
       f.a->open(f.record());
       f.a->step(2);
       f.b->step(2);
       f.b->form->BitBtn7Click();
     },
     {},
     {"notice: 5 frames recorded into {capture}record.tag"},
     [](Folder& f) {
       EXPECT_EQ(f.a->state.fileState, FileState::Loaded);
       EXPECT_EQ(f.a->form->controls().Label5->text(), "3");
       EXPECT_EQ(f.a->form->controls().Label1->text(), "3");  // block 2 of record.tag is frame 3
       EXPECT_EQ(FileSize(f.record()), 5 * kFrameBlockSize);
       for (int block = 0; block < 5; ++block) EXPECT_TRUE(f.recordHolds(block, block + 1)) << block;
     }},
    {"record.tag opened while another player recorded into it: that player's next Record leaves it whole",
     "start",
     [](Folder& f) {
       f.startPlayers();
       f.b->open(f.video);
       // The first recording takes frames 1 to 3 and the second, begun from there, takes frames 4
       // and 5. The file that A opens thus ends with two blocks, and block 0 is frame 4, which is
       // why the check adds 4.
       f.b->recordFrames(3);
       f.b->form->BitBtn7Click();
       f.b->step(2);
       f.a->open(f.record());  // no shared lock while B holds the file exclusively
       f.b->form->BitBtn7Click();
       ASSERT_EQ(FileSize(f.record()), 2 * kFrameBlockSize);
     },
     [](Folder& f) { f.b->form->BitBtn7Click(); },
     {},
     {kCannotCreateRecord},
     [](Folder& f) {
       EXPECT_EQ(FileSize(f.record()), 2 * kFrameBlockSize);
       for (int block = 0; block < 2; ++block) EXPECT_TRUE(f.recordHolds(block, block + 4)) << block;
       // A opened at block 0, which holds frame 4, so one step shows frame 5. It proves that A can
       // still read the file after B's refused Record.
       f.a->step();
       EXPECT_EQ(f.a->form->controls().Label1->text(), "5");
     }},
    {"record.tag opened while another player recorded into it: Record in the player showing it leaves it whole",
     "start",
     [](Folder& f) {
       f.startPlayers();
       f.b->open(f.video);
       f.b->form->BitBtn7Click();
       f.b->step(2);
       f.a->open(f.record());  // no step since, so no second try for the lock
       f.b->form->BitBtn7Click();
     },
     [](Folder& f) { f.a->form->BitBtn7Click(); },
     {kCannotCreateRecord},
     {},
     [](Folder& f) {
       // The refusal must hold even when the player showing the file is the one asked to record
       // over it: both blocks that B wrote remain.
       EXPECT_EQ(FileSize(f.record()), 2 * kFrameBlockSize);
       EXPECT_EQ(f.a->form->controls().BitBtn7->text(), "Record");
     }},
    {"record.tag dropped while something else held it exclusively: Record in another player leaves it whole",
     "start",
     [](Folder& f) {
       f.startPlayers();
       fs::copy_file(f.video, f.record());
       {
         // The inner braces close this handle, and its lock with it, before B tries to record. The
         // refusal must therefore come from A having the file open, not from the outside holder.
         const FileHandle holder(OpenDescriptor(f.record(), OpenMode::Read));
         ASSERT_TRUE(TryLock(holder.fd(), LockKind::Exclusive));
         f.a->open(f.record());
       }
       f.b->open(f.video);
     },
     [](Folder& f) { f.b->form->BitBtn7Click(); },
     {},
     {kCannotCreateRecord},
     [](Folder& f) {
       EXPECT_EQ(FileSize(f.record()), 10 * kFrameBlockSize);
       EXPECT_EQ(ReadFileBytes(f.record()), ReadFileBytes(f.video));
       // A step that still fills in the recording's date shows that A can go on reading the file
       // it opened without a lock.
       f.a->step();
       EXPECT_EQ(f.a->form->controls().Label2->text(), "2010/04/02");
     }},
    {"record.tag dropped while something else held it exclusively: Record in the same player leaves it whole",
     "start",
     [](Folder& f) {
       f.startPlayers();
       fs::copy_file(f.video, f.record());
       // This handle lives until the setup function returns, so its lock covers A's opening but is
       // gone when A presses Record.
       const FileHandle holder(OpenDescriptor(f.record(), OpenMode::Read));
       ASSERT_TRUE(TryLock(holder.fd(), LockKind::Exclusive));
       f.a->open(f.record());
     },
     [](Folder& f) { f.a->form->BitBtn7Click(); },
     {kCannotCreateRecord},
     {},
     [](Folder& f) {
       EXPECT_EQ(FileSize(f.record()), 10 * kFrameBlockSize);
       EXPECT_EQ(ReadFileBytes(f.record()), ReadFileBytes(f.video));
     }},
    {"a shared lock refused at opening is taken at the next step, once the other holder lets go",
     "start",
     [](Folder& f) {
       f.startPlayers();
       fs::copy_file(f.video, f.record());
       const FileHandle holder(OpenDescriptor(f.record(), OpenMode::Read));
       ASSERT_TRUE(TryLock(holder.fd(), LockKind::Exclusive));
       f.a->open(f.record());
       // Confirms the starting point: the file opened although its shared lock was refused.
       // Without this, the case could pass with the lock taken at opening and no second try.
       EXPECT_FALSE(f.a->state.recordingHeld);
     },
     [](Folder& f) { f.a->step(); },
     {},
     {},
     [](Folder& f) {
       EXPECT_TRUE(f.a->state.recordingHeld);
       const FileHandle other(OpenDescriptorSharingAll(f.record()));
       ASSERT_TRUE(other.isOpen());
       // Asks the system as well as the player's own flag. The attempt comes from the same process
       // as A, so it can only be refused if locks belong to an open file and not to a process.
       EXPECT_FALSE(TryLock(other.fd(), LockKind::Exclusive));
     }},
    {"record.tag a second name of another file: that file untouched",
     "start",
     [](Folder& f) {
       f.startPlayers();
       WriteFileBytes(f.file("kept.tag"), Bytes("keep me"));
       fs::create_hard_link(f.file("kept.tag"), f.record());
       f.a->open(f.video);
     },
     [](Folder& f) { f.a->recordFrames(1); },
     {"notice: 1 frame recorded into {capture}record.tag"},
     {},
     [](Folder& f) {
       EXPECT_EQ(ReadFileBytes(f.file("kept.tag")), Bytes("keep me"));
       // One link means that record.tag is now a separate file. Emptying it in place would have
       // emptied kept.tag too, since both names led to the same data.
       EXPECT_EQ(fs::hard_link_count(f.record()), 1u);
       EXPECT_EQ(FileSize(f.record()), kFrameBlockSize);
     }},
    {"tmp.jpg a second name of another file: that file untouched",
     "start",
     [](Folder& f) {
       WriteFileBytes(f.file("photo.jpg"), Bytes("a photo"));
       // Made before the players start, so the link is in place for anything a player does with
       // tmp.jpg from its start on.
       fs::create_hard_link(f.file("photo.jpg"), f.tmp());
       f.startPlayers();
     },
     [](Folder& f) {
       f.a->open(f.video);
       f.a->step();
     },
     {},
     {},
     [](Folder& f) {
       EXPECT_EQ(ReadFileBytes(f.file("photo.jpg")), Bytes("a photo"));
       ExpectOwnFile(f.tmp(), f.picture(1));
     }},
    {"tmp.jpg a folder that cannot be replaced: the write fails unreported, the folder kept, the frame shown",
     "start",
     [](Folder& f) {
       fs::create_directory(f.tmp());
       // The file inside matters: an empty folder could simply be removed to make way for tmp.jpg,
       // while one with contents cannot.
       WriteFileBytes(f.file("tmp.jpg/inside.txt"), Bytes("keep me"));
       f.startPlayers();
     },
     [](Folder& f) {
       f.a->open(f.video);
       f.a->step();
       f.a->form->BitBtn3Click();
     },
     {kSavedNotice},
     {},
     [](Folder& f) {
       EXPECT_EQ(ReadFileBytes(f.file("tmp.jpg/inside.txt")), Bytes("keep me"));
       EXPECT_EQ(f.a->form->controls().Label1->text(), "1");
       EXPECT_EQ(f.a->state.LastShownFrame, 1);
       // The capture is named after the frame's recorded date and time. Frame 0 is at 15:30:12 and
       // each frame is a second later, so frame 1 gives 153013, frame 3 gives 153015 and frame 5
       // gives 153017.
       ExpectOwnFile(f.capture("100402_153013_1.jpg"), f.picture(1));
     }},
    {"Captures of two players in one folder hold each one's own picture",
     "start",
     StartPlayers,
     [](Folder& f) {
       f.a->open(f.video);
       f.b->open(f.video);
       f.a->step(3);
       f.b->step(5);  // tmp.jpg now holds B's picture
       // A captures after B has overwritten the shared tmp.jpg. A capture copied from that file
       // would hold frame 5 where A's user sees frame 3.
       f.a->form->BitBtn3Click();
       f.b->form->BitBtn3Click();
     },
     {kSavedNotice},
     {kSavedNotice},
     [](Folder& f) {
       EXPECT_EQ(ReadFileBytes(f.capture("100402_153015_1.jpg")), f.picture(3));
       EXPECT_EQ(ReadFileBytes(f.capture("100402_153017_1.jpg")), f.picture(5));
     }},
    {"INDEX.CFG a folder: opens but cannot be read, so the last frame shows ----",
     "start",
     [](Folder& f) {
       fs::remove(f.file("INDEX.CFG"));
       fs::create_directory(f.file("INDEX.CFG"));
       f.startPlayers();
       // A first recording whose index is read, so a stale number would show.
       RecordingSpec spec;
       spec.frames = 4;
       spec.width = 160;
       spec.height = 120;
       fs::create_directory(f.file("other"));
       ASSERT_TRUE(WriteRecording(f.file("other/REC.DAT"), spec));
       f.a->open(f.file("other/REC.DAT"));
       // Four frames make 3 the last frame's number. The check that it was shown ensures there is
       // an old value which opening the second recording has to clear.
       ASSERT_EQ(f.a->form->controls().Label4->text(), "3");
     },
     [](Folder& f) { f.a->open(f.video); },
     {},
     {},
     [](Folder& f) {
       EXPECT_EQ(f.a->form->controls().Label4->text(), "----");
       // The number of frames is still known without the index, and the recording still counts as
       // loaded.
       EXPECT_EQ(f.a->form->controls().Label5->text(), "10");
       EXPECT_EQ(f.a->state.fileState, FileState::Loaded);
       EXPECT_FALSE(f.a->state.index.isOpen());
     }},
};

// What only Linux can put at the player's names or make of its folder: links (on Windows
// a right users do not have), FIFOs, devices, a file-size limit, a name that is not
// UTF-8, and a file's mode to tell the same file took the recording.
const Case kLinuxCases[] = {
    {"record.tag is emptied in place, not deleted, so a folder that keeps its files still records",
     "start",
     [](Folder& f) {
       f.startPlayers();
       // These bytes hold no frame, hence "0 frames" in the notice, but they are not thrown away:
       // the check expects all 5000 of them in record_1.tag.
       WriteFileBytes(f.record(), std::vector<std::uint8_t>(5000, 1));
       f.a->open(f.video);
     },
     [](Folder& f) {
       // Not held open here (that would stop the emptying): a mode no new file gets
       // tells the same file took the recording, not a new one under the old name.
       ASSERT_TRUE(SetPermissionBits(f.record(), 0604));
       // Identity alone could mislead, because a file system may give a deleted file's number to
       // the next new file. The unusual mode checked beside it closes that gap.
       const FileIdentity before = LookAtName(f.record()).identity;
       f.a->recordFrames(3);
       EXPECT_TRUE(SameFile(LookAtName(f.record()).identity, before));
       EXPECT_EQ(PermissionBits(f.record()), 0604u);
       EXPECT_EQ(FileSize(f.record()), 3 * kFrameBlockSize);
     },
     {"notice: 3 frames recorded into {capture}record.tag\nThe previous recording (0 frames) was kept as "
      "{capture}record_1.tag"},
     {},
     [](Folder& f) {
       for (int block = 0; block < 3; ++block) EXPECT_TRUE(f.recordHolds(block, block + 1)) << block;
       EXPECT_EQ(ReadFileBytes(f.capture("record_1.tag")), std::vector<std::uint8_t>(5000, 1));
     }},
    {"record.tag a symbolic link: the link is replaced, what it leads to untouched",
     "start",
     [](Folder& f) {
       f.startPlayers();
       WriteFileBytes(f.file("elsewhere.tag"), Bytes("keep me"));
       fs::create_symlink(f.file("elsewhere.tag"), f.record());
       f.a->open(f.video);
     },
     [](Folder& f) { f.a->recordFrames(2); },
     {"notice: 2 frames recorded into {capture}record.tag"},
     {},
     [](Folder& f) {
       EXPECT_EQ(ReadFileBytes(f.file("elsewhere.tag")), Bytes("keep me"));
       // is_symlink looks at the name itself and not at its target, so it tells a replaced link
       // from one that was written through.
       EXPECT_FALSE(fs::is_symlink(f.record()));
       EXPECT_EQ(FileSize(f.record()), 2 * kFrameBlockSize);
     }},
    {"record.tag a FIFO: nothing blocks, replaced by the player's own file",
     "start",
     [](Folder& f) {
       f.startPlayers();
       // Opening a FIFO the plain way waits for a partner at the other end, so a player that did
       // so would hang this test instead of failing it.
       ASSERT_TRUE(MakeFifo(f.record()));
       f.a->open(f.video);
     },
     [](Folder& f) { f.a->recordFrames(2); },
     {"notice: 2 frames recorded into {capture}record.tag"},
     {},
     [](Folder& f) {
       EXPECT_EQ(LookAtName(f.record()).kind, NameKind::Regular);
       for (int block = 0; block < 2; ++block) EXPECT_TRUE(f.recordHolds(block, block + 1)) << block;
     }},
    {"tmp.jpg a symbolic link: replaced by the player's own file, what it leads to untouched",
     "start",
     [](Folder& f) {
       WriteFileBytes(f.file("photo.jpg"), Bytes("a photo"));
       fs::create_symlink(f.file("photo.jpg"), f.tmp());
       f.startPlayers();
     },
     [](Folder& f) { f.a->open(f.video); },
     {},
     {},
     [](Folder& f) {
       EXPECT_EQ(ReadFileBytes(f.file("photo.jpg")), Bytes("a photo"));
       ExpectOwnFile(f.tmp(), f.picture(0));
     }},
    {"tmp.jpg a symbolic link to a missing file: nothing made where it leads",
     "start",
     [](Folder& f) {
       // A link may lead to a name that does not exist. Opening it for writing with creation
       // allowed would make new.jpg, which is what the check looks for.
       fs::create_symlink(f.file("new.jpg"), f.tmp());
       f.startPlayers();
     },
     [](Folder& f) { f.a->open(f.video); },
     {},
     {},
     [](Folder& f) {
       EXPECT_FALSE(fs::exists(f.file("new.jpg")));
       ExpectOwnFile(f.tmp(), f.picture(0));
     }},
    {"tmp.jpg a FIFO: nothing blocks, replaced by the player's own file",
     "start",
     [](Folder& f) {
       ASSERT_TRUE(MakeFifo(f.tmp()));
       f.startPlayers();
     },
     [](Folder& f) {
       f.a->open(f.video);
       f.a->step();
     },
     {},
     {},
     [](Folder& f) {
       ExpectOwnFile(f.tmp(), f.picture(1));
       EXPECT_EQ(f.a->form->controls().Label1->text(), "1");
     }},
    {"tmp.jpg a device: replaced, the device never opened",
     "start",
     [](Folder& f) {
       f.startPlayers();
       // Only root may make a device node; CI runs as root.
       const bool made = MakeNullDevice(f.tmp());
       // errno is read straight after the call, before anything else can change it. Only the
       // missing right skips the case; another failure reaches the assertion below and fails it.
       if (!made && errno == EPERM) {
         f.unsupported = true;
         return;
       }
       ASSERT_TRUE(made);
     },
     [](Folder& f) { f.a->open(f.video); },
     {},
     {},
     [](Folder& f) { ExpectOwnFile(f.tmp(), f.picture(0)); }},
    {"Capture after tmp.jpg could not be written (disk full): the picture read is saved whole",
     "start",
     StartPlayers,
     [](Folder& f) {
       f.a->open(f.video);
       {
         // The limit applies only within these braces: both steps meet a full disk, while the
         // capture afterwards can be written.
         FileSizeLimit full(100);
         f.a->step(2);
       }
       // Makes sure that the limit really spoiled tmp.jpg. If the file were whole, a capture
       // copied from it would pass as well and the case would prove nothing.
       ASSERT_NE(ReadFileBytes(f.tmp()), f.picture(2));  // not whole
       f.a->form->BitBtn3Click();
     },
     {kSavedNotice},
     {},
     [](Folder& f) {
       ExpectOwnFile(f.capture("100402_153014_1.jpg"), f.picture(2));
       EXPECT_EQ(f.captures(), 1u);
     }},
    {"Capture before any picture was read, tmp.jpg a symbolic link: nothing read through it",
     "start",
     [](Folder& f) {
       f.startPlayers();
       f.noPictureAtFrame0();
       // Starts with the two bytes that open a JPEG, so the capture cannot be refused merely
       // because the content does not look like a picture.
       WriteFileBytes(f.file("secret.jpg"), {0xFF, 0xD8, 's', 'e', 'c', 'r', 'e', 't'});
       fs::create_symlink(f.file("secret.jpg"), f.tmp());
       f.a->open(f.video);
     },
     [](Folder& f) { f.a->form->BitBtn3Click(); },
     {kCannotSavePicture},
     {},
     [](Folder& f) { EXPECT_EQ(f.captures(), 0u); }},
    {"Capture before any picture was read, tmp.jpg a FIFO: nothing blocks, no empty capture",
     "start",
     [](Folder& f) {
       f.startPlayers();
       f.noPictureAtFrame0();
       // Replacing the name is no concern here, as no picture is read; the danger is a capture
       // that turns to tmp.jpg for its bytes and waits on the FIFO.
       ASSERT_TRUE(MakeFifo(f.tmp()));
       f.a->open(f.video);
     },
     [](Folder& f) { f.a->form->BitBtn3Click(); },
     {kCannotSavePicture},
     {},
     [](Folder& f) {
       EXPECT_EQ(f.captures(), 0u);
       EXPECT_FALSE(f.a->state.CaptureNoticeShown);
     }},
    {"Capture onto a full disk: nothing left behind and no notice",
     "start",
     StartPlayers,
     [](Folder& f) {
       f.a->open(f.video);
       // Set after opening, so frame 0 has been read and only writing the capture fails. It lasts
       // until the action returns and is gone before the check.
       FileSizeLimit full(100);
       f.a->form->BitBtn3Click();
     },
     {kCannotSavePicture},
     {},
     [](Folder& f) {
       EXPECT_EQ(f.captures(), 0u);
       EXPECT_FALSE(f.a->state.CaptureNoticeShown);
     }},
    {"A start folder whose name is not UTF-8 gets its capture folder, captures and record",
     "caf\xE9-\xFF",
     StartPlayers,
     [](Folder& f) {
       f.a->open(f.video);
       f.a->form->BitBtn3Click();
       f.a->recordFrames(2);
       // Takes the place of the real opening of a folder and must be set before the click. The URL
       // is kept in encoded form, where a byte that is not UTF-8 survives as a percent code.
       f.a->form->setFolderOpener([&f](const QUrl& folder) { f.a->opened.push_back(folder.toEncoded()); });
       f.a->form->BitBtn6Click();
     },
     {kSavedNotice, "notice: 2 frames recorded into {capture}record.tag"},
     {},
     [](Folder& f) {
       EXPECT_TRUE(fs::is_directory(f.file("capture")));
       EXPECT_EQ(f.a->state.paths.CaptureDir, f.start + "/capture/");
       EXPECT_EQ(ReadFileBytes(f.capture("100402_153012_1.jpg")), f.picture(0));
       EXPECT_EQ(FileSize(f.record()), 2 * kFrameBlockSize);
       // The capture was taken at frame 0 and two recorded steps followed, so tmp.jpg holds frame
       // 2.
       ExpectOwnFile(f.tmp(), f.picture(2));
       // Open directory names the same bytes.
       ASSERT_EQ(f.a->opened.size(), 1u);
       // Decoding turns the percent codes back into raw bytes, %E9 into the single byte E9, so the
       // comparison is with the folder's real name and not with a repaired one.
       EXPECT_EQ(QByteArray::fromPercentEncoding(f.a->opened[0]).toStdString(), "file://" + f.start + "/capture/");
     }},
};

// Works on a copy, so the rows of the const tables keep their placeholders.
std::vector<std::string> WithCaptureDir(std::vector<std::string> told, const std::string& captureDir) {
  for (auto& line : told) {
    for (auto at = line.find("{capture}"); at != std::string::npos; at = line.find("{capture}", at)) {
      // 9 is the length of "{capture}". The search goes on from the start of the inserted path, so
      // the loop ends only if that path does not itself contain the placeholder.
      line.replace(at, 9, captureDir);
    }
  }
  return told;
}

void RunCase(const Case& c) {
  SCOPED_TRACE(c.description);
  // Each case gets its own folder and players, so no file, lock or message passes from one case to
  // the next.
  Folder f(c.startName);
  // A fatal assertion inside one of the case's functions leaves only that function, so the later
  // steps still run after a failed setup. Only `unsupported` and the check for both players end
  // the case early.
  c.arrange(f);
  if (f.unsupported) return;
  ASSERT_TRUE(f.a && f.b);
  // Only what the action tells counts.
  f.a->prompts.errors.clear();
  f.b->prompts.errors.clear();
  f.a->prompts.notices.clear();
  f.b->prompts.notices.clear();
  c.act(f);
  // Ends in a slash because the expected texts put the file name straight after the placeholder,
  // as in "{capture}record.tag".
  const std::string captureDir = f.file("capture/");
  // Messages are compared before check runs, because some checks step a player and could add
  // messages that the user's action did not cause.
  EXPECT_EQ(f.a->told(), WithCaptureDir(c.toldA, captureDir)) << "player A";
  EXPECT_EQ(f.b->told(), WithCaptureDir(c.toldB, captureDir)) << "player B";
  c.check(f);
}

TEST(WindowFaultScenariosTest, WhatAnUnluckyUserDoesLeavesTheFilesWholeAndSaysSo) {
  // A failed case returns from RunCase at most, so the rows after it still run, each failure
  // carrying its case's description.
  for (const Case& c : kCases) RunCase(c);
}

TEST(WindowFaultScenariosTest, LinksFifosDevicesAndAFullDiskLeaveTheFilesWholeAndSaySo) {
  // Skips the running only: the table above is still compiled and built on every platform, so its
  // helpers must exist on Windows too.
  SKIP_ON_WINDOWS("links need a right users do not have; there are no FIFOs, device nodes, file-size limits, "
                  "names that are not UTF-8 or Linux's file modes");
  for (const Case& c : kLinuxCases) RunCase(c);
}

}  // namespace
