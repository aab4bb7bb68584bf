/*
 * Holds RunOracle to its contract with real runs of sha256sum: arguments arrive unaltered, the
 * exit status and the error text come back, and a program not on the list is refused. Those tests
 * start with SKIP_WITHOUT_ORACLE and work in a temporary folder of their own, where a file called
 * "made" would betray a shell. The spool tests need neither a tool nor a responder. They pass
 * calls and answers through the encoders and decoders in memory, first whole and then damaged,
 * since both sides of the bridge rely on the decoders to turn down anything incomplete.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/oracle.h"
#include "tests/oracle_spool.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// sha256sum's digest of "abc".
const std::string kAbcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// A set, because a folder is listed in no fixed order; the names are UTF-8, as the tests' own
// strings are.
std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::u8path(folder))) names.insert(entry.path().filename().u8string());
  return names;
}

// Every argument reaches the tool as one, whatever it holds: nothing a shell would read
// in it is read.
TEST(OracleTest, EachArgumentReachesTheToolAsItIs) {
  SKIP_WITHOUT_ORACLE();
  TempDir dir;
  const struct {
    const char* description;
    std::string name;
  } rows[] = {
      {"blanks", "a b  c.txt"},
      {"a command a shell would run", "$(touch made).txt"},
      {"a command after a semicolon", "x; touch made"},
      {"a quote and an ampersand", "it's & more"},
      {"Chinese", "视频 1.txt"},
      {"a leading dash after the end of options", "-n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    ASSERT_TRUE(WriteFileBytes(dir.file(row.name), {'a', 'b', 'c'}));
    // After "--" sha256sum takes everything as a file name, which is what lets "-n" be one. The
    // names are relative to the folder given, so they are printed back exactly as passed.
    const OracleOutput out = RunOracle({"sha256sum", {"--", row.name}, dir.path()});
    EXPECT_EQ(out.status, 0) << out.text;
    EXPECT_EQ(out.text, kAbcDigest + "  " + row.name + "\n");
    // Each row leaves the folder empty again, so whatever the last check finds there was not put
    // there by the test.
    fs::remove(fs::u8path(dir.file(row.name)));
  }
  EXPECT_TRUE(NamesIn(dir.path()).empty()) << "nothing was made by a shell";
}

TEST(OracleTest, AFileNamedByItsFullPathIsFound) {
  SKIP_WITHOUT_ORACLE();
  TempDir dir;
  const std::string file = dir.file("folder 视频/clip.avi");
  fs::create_directory(fs::u8path(dir.file("folder 视频")));
  ASSERT_TRUE(WriteFileBytes(file, {'a', 'b', 'c'}));
  const OracleOutput out = RunOracle({"sha256sum", {file}});
  EXPECT_EQ(out.status, 0) << out.text;
  // 64 hex digits and two blanks. The path after them is left out, as under Wine the tool prints
  // the Linux path and not the one passed.
  EXPECT_EQ(out.text.substr(0, 66), kAbcDigest + "  ") << out.text;
}

TEST(OracleTest, ErrorsAreKeptOrDroppedAndTheStatusComesBack) {
  SKIP_WITHOUT_ORACLE();
  TempDir dir;
  // The last value keeps the errors. The tool itself ran, so the status is its own 1 and not the
  // -1 of a refusal.
  const OracleOutput kept = RunOracle({"sha256sum", {"missing"}, dir.path(), true});
  EXPECT_EQ(kept.status, 1);
  EXPECT_NE(kept.text.find("No such file"), std::string::npos) << kept.text;
  const OracleOutput dropped = RunOracle({"sha256sum", {"missing"}, dir.path(), false});
  EXPECT_EQ(dropped.status, 1);
  // The complaint about a missing file goes to the error output alone, so nothing remains once
  // that is dropped.
  EXPECT_EQ(dropped.text, "");
}

TEST(OracleTest, OnlyTheListedToolsRun) {
  SKIP_WITHOUT_ORACLE();
  TempDir dir;
  const struct {
    const char* description;
    std::string program;
  } rows[] = {
      {"a shell", "sh"},
      {"a listed tool by a path of its own", "/usr/bin/sha256sum"},
      {"a listed tool's name with more after it", "sha256sum; touch made"},
      {"no name", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    // Each program gets the arguments that would make a shell create "made", so a name that
    // slipped through to one would leave a trace.
    const OracleOutput out = RunOracle({row.program, {"-c", "touch made"}, dir.path()});
    EXPECT_EQ(out.status, -1);
    EXPECT_NE(out.text.find("not one of the tools"), std::string::npos) << out.text;
  }
  EXPECT_TRUE(NamesIn(dir.path()).empty());
}

TEST(OracleSpoolTest, ARequestAndAnAnswerReadBackAsWritten) {
  // Chosen for the edges of the format: no arguments, an empty folder, an empty argument, and a
  // line break inside an argument, which must not end a field.
  const OracleCall calls[] = {
      {"ffprobe", {}, "", true},
      {"sha256sum", {"-c", "--strict", "视频 1.sha256"}, "C:\\users\\x\\Temp", false},
      {"ffmpeg", {"", "-i", "a\nb"}, "Z:\\work", true},
  };
  for (const OracleCall& call : calls) {
    SCOPED_TRACE(call.program);
    const std::optional<OracleCall> back = DecodeOracleCall(EncodeOracleCall(call));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->program, call.program);
    EXPECT_EQ(back->arguments, call.arguments);
    EXPECT_EQ(back->folder, call.folder);
    EXPECT_EQ(back->withErrors, call.withErrors);
  }
  // A negative status has to survive, and so do line breaks in the text: only the first one in the
  // file separates the status from it.
  for (const OracleOutput& output : {OracleOutput{0, ""}, OracleOutput{-1, "stopped\n"}, OracleOutput{255, "a\n\nb"}}) {
    const std::optional<OracleOutput> back = DecodeOracleOutput(EncodeOracleOutput(output));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->status, output.status);
    EXPECT_EQ(back->text, output.text);
  }
}

TEST(OracleSpoolTest, WhatIsNotAWholeRequestOrAnswerIsRefused) {
  const std::string whole = EncodeOracleCall({"sha256sum", {"a"}, "", true});
  // The cut before the flag keeps the nine letters of sha256sum and their NUL, so it ends properly
  // but has three fields. The last row gives its length, 40, because the string holds NULs that
  // would otherwise end it early.
  const struct {
    const char* description;
    std::string bytes;
  } requests[] = {
      {"nothing", ""},
      {"cut short inside its last field", whole.substr(0, whole.size() - 1)},
      {"cut short before its flag", whole.substr(0, whole.find("sha256sum") + 10)},
      {"another tag", "vantrel-oracle-request 2" + whole.substr(whole.find('\0'))},
      {"a flag neither 0 nor 1", std::string("vantrel-oracle-request 1\0\0sha256sum\0yes\0", 40)},
  };
  for (const auto& row : requests) {
    SCOPED_TRACE(row.description);
    EXPECT_FALSE(DecodeOracleCall(row.bytes).has_value());
  }
  // In turn: no line break, no number, an empty status, a blank after the number, and 14 digits,
  // which are refused for their length before stoi sees them.
  for (const std::string answer : {"", "0", "x\n", "\nabc", "12 \n", "99999999999999\n"}) {
    SCOPED_TRACE(answer);
    EXPECT_FALSE(DecodeOracleOutput(answer).has_value());
  }
}

}  // namespace
