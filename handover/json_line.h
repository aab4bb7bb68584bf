#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One JSON object on one line, its members in the order they were added. Text is UTF-8;
// a byte that is not part of valid UTF-8 (a file name in another encoding) becomes
// U+FFFD, so every line is valid JSON whatever the file system's names hold.
class JsonLine {
 public:
  // Adds a text member.
  JsonLine& text(const std::string& key, const std::string& value);
  // Adds a whole-number member.
  JsonLine& number(const std::string& key, std::int64_t value);
  // Adds a member whose value is JSON already made (an object or an array).
  JsonLine& raw(const std::string& key, const std::string& json);
  // Adds every member of `other`, after those here.
  JsonLine& members(const JsonLine& other);
  // The object, with no line break.
  std::string object() const { return "{" + m_members + "}"; }
  // The object and its line break, as a line of a JSON Lines file.
  std::string line() const { return object() + "\n"; }

 private:
  void key(const std::string& name);
  std::string m_members;
};

// `value` as a JSON string, quotes included.
std::string JsonString(const std::string& value);

// The objects as one JSON array.
std::string JsonArray(const std::vector<JsonLine>& objects);
