/*
 * Tests the action log and the JSON text its lines are made of: first string escaping and line
 * building alone, then the log writing to a real file in a temporary folder. The fixture gives the
 * log a fixed clock, so whole lines can be compared, and a callback that counts the failures
 * reported. The log tests look at what write returns, what is then at the path and, where failure
 * matters, that count.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "handover/action_log.h"
#include "handover/json_line.h"
#include "recording/file_rules.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// A byte that fits no valid UTF-8 sequence becomes a U+FFFD of its own, written EF BF BD: the
// cut-short E5 BD gives two of them, the surrogate half ED A0 80 three.
TEST(JsonStringTest, EveryLineIsValidJsonWhateverTheNameHolds) {
  const struct {
    const char* description;
    std::string value;
    std::string json;
  } cases[] = {
      {"plain", "capture/100402_153012_1.jpg", "\"capture/100402_153012_1.jpg\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line breaks and a tab", "a\nb\rc\td", "\"a\\nb\\rc\\td\""},
      {"other control bytes", std::string("a\x01" "b\x1f", 4), "\"a\\u0001b\\u001f\""},
      {"Chinese, kept as it is", "录像/视频.DAT", "\"录像/视频.DAT\""},
      {"a Latin-1 byte, not UTF-8", "caf\xe9.DAT", "\"caf\xEF\xBF\xBD.DAT\""},
      {"a sequence cut short at the end", "ab\xe5\xbd", "\"ab\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"an overlong slash", "a\xc0\xaf", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"a surrogate half", "\xed\xa0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(JsonString(c.value), c.json);
  }
}

TEST(JsonLineTest, MembersKeepTheirOrderAndArraysHoldObjects) {
  JsonLine inner;
  inner.text("role", "video").number("n", -3);
  JsonLine line;
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a number that went through one
  // would come out changed.
  line.text("a", "x").number("b", 9007199254740993LL).raw("c", JsonArray({inner, JsonLine().text("k", "v")}));
  JsonLine front;
  // Adding an empty line's members must leave no stray comma.
  front.text("time", "t").members(line).members(JsonLine());
  EXPECT_EQ(front.line(), "{\"time\":\"t\",\"a\":\"x\",\"b\":9007199254740993,"
                          "\"c\":[{\"role\":\"video\",\"n\":-3},{\"k\":\"v\"}]}\n");
}

class ActionLogTest : public ::testing::Test {
 protected:
  // The order of these members matters: path is made from dir, and log takes path and a callback
  // that changes failures, so log comes last.
  TempDir dir;
  std::string path = dir.file("actions.log");
  int failures = 0;
  ActionLog log{path, [] { return std::string("2026-12-25T10:00:00+01:00"); }, [this] { ++failures; }};
};

TEST_F(ActionLogTest, LinesAreAppendedAfterWhatTheFileHeld) {
  ASSERT_TRUE(WriteFileBytes(path, {'{', '}', '\n'}));  // a line of an earlier run
  EXPECT_TRUE(log.write("open", JsonLine().text("source", "/r/A.DAT")));
  EXPECT_TRUE(log.write("capture", JsonLine().number("frame", 4)));
  EXPECT_EQ(FileText(path),
            "{}\n"
            "{\"time\":\"2026-12-25T10:00:00+01:00\",\"action\":\"open\",\"source\":\"/r/A.DAT\"}\n"
            "{\"time\":\"2026-12-25T10:00:00+01:00\",\"action\":\"capture\",\"frame\":4}\n");
  EXPECT_EQ(failures, 0);
}

TEST_F(ActionLogTest, AFolderAtItsNameIsReportedOnceUntilALineIsWrittenAgain) {
  ASSERT_TRUE(fs::create_directory(path));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(log.write("capture", JsonLine()));
  EXPECT_EQ(failures, 1) << "one box for the three lines lost";
  EXPECT_TRUE(fs::is_directory(path)) << "the folder is left as it was";

  // fs::remove takes a folder only when it is empty, so this also shows that the failed writes
  // left nothing inside.
  fs::remove(path);
  EXPECT_TRUE(log.write("capture", JsonLine()));
  fs::remove(path);
  ASSERT_TRUE(fs::create_directory(path));
  EXPECT_FALSE(log.write("capture", JsonLine()));
  EXPECT_EQ(failures, 2) << "a new failure after a line went in is told again";
}

TEST_F(ActionLogTest, ALinkAtItsNameIsReplacedNotWrittenThrough) {
  SKIP_ON_WINDOWS("symbolic links need a right users do not have");
  const std::string target = dir.file("elsewhere.txt");
  ASSERT_TRUE(WriteFileBytes(target, {'k'}));
  fs::create_symlink(target, path);
  EXPECT_TRUE(log.write("open", JsonLine()));
  EXPECT_EQ(ReadFileBytes(target), std::vector<std::uint8_t>{'k'});
  // symlink_status looks at the name itself; is_regular_file on the bare path would follow a link
  // and hold for its target too.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
}

TEST_F(ActionLogTest, ALineThatDoesNotFitGoesInNotAtAllAndTheFileIsAsBefore) {
  SKIP_ON_WINDOWS("no file-size limit to fill the disk with");
  ASSERT_TRUE(log.write("open", JsonLine()));
  const std::string before = FileText(path);
  {
    // Twenty bytes of room let a write begin but not finish, since the 100 x's alone are more than
    // that.
    FileSizeLimit limit(before.size() + 20);
    EXPECT_FALSE(log.write("capture", JsonLine().text("file", std::string(100, 'x'))));
  }
  EXPECT_EQ(FileText(path), before) << "no half line";
  EXPECT_EQ(failures, 1);
}

TEST_F(ActionLogTest, TheLinesOfOneSourceAreFoundByItsExactName) {
  ASSERT_TRUE(log.write("open", JsonLine().text("source", "/r/A.DAT")));
  // This and the next line are near misses: a name that only begins with the wanted one, then the
  // exact name under "file" instead of "source".
  ASSERT_TRUE(log.write("open", JsonLine().text("source", "/r/A.DAT2")));
  ASSERT_TRUE(log.write("time_sync", JsonLine().text("file", "/r/A.DAT")));
  ASSERT_TRUE(log.write("capture", JsonLine().text("source", "/r/A.DAT").number("frame", 2)));
  const auto lines = ActionLinesForSource(path, "/r/A.DAT");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\"action\":\"open\""), std::string::npos);
  EXPECT_NE(lines[1].find("\"frame\":2"), std::string::npos);
  EXPECT_TRUE(ActionLinesForSource(dir.file("none.log"), "/r/A.DAT").empty());
}

}  // namespace
