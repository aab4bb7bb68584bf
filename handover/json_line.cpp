/*
 * Builds JSON text by appending to one string of members. Adding a text, number or raw member
 * first calls key(), which places the comma and the quoted name, and then appends the value;
 * members() splices in another object's text as it stands. Names and text values go through
 * JsonString, which walks its input one UTF-8 sequence at a time, while raw() values are appended
 * unchanged.
 */
#include "handover/json_line.h"

namespace {

// The length of the valid UTF-8 sequence starting at `i`, or 0 when none starts there
// (overlong forms, surrogates and values past U+10FFFF are not valid).
std::size_t Utf8SequenceAt(const std::string& s, std::size_t i) {
  const auto byte = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  std::size_t length = 0;
  std::uint32_t value = 0;
  if (b < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms of ASCII, so two-byte sequences begin at 0xC2.
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    value = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    value = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    value = b & 0x07u;
  } else {
    return 0;
  }
  if (i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) | (byte(i + k) & 0x3Fu);
  }
  if (length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) return 0;
  if (length == 4 && (value < 0x10000 || value > 0x10FFFF)) return 0;
  return length;
}

}  // namespace

std::string JsonString(const std::string& value) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < value.size();) {
    const auto c = static_cast<unsigned char>(value[i]);
    const std::size_t length = Utf8SequenceAt(value, i);
    if (length == 0) {
      // Only this one byte is replaced and skipped, so a valid sequence right after it is kept; a
      // three-byte sequence cut off after two bytes gives two U+FFFD.
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (length > 1) {
      out.append(value, i, length);
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += static_cast<char>(c);
    }
    i += length;
  }
  return out + "\"";
}

void JsonLine::key(const std::string& name) {
  if (!m_members.empty()) m_members += ',';
  m_members += JsonString(name);
  m_members += ':';
}

JsonLine& JsonLine::text(const std::string& name, const std::string& value) {
  key(name);
  m_members += JsonString(value);
  return *this;
}

JsonLine& JsonLine::number(const std::string& name, std::int64_t value) {
  key(name);
  m_members += std::to_string(value);
  return *this;
}

JsonLine& JsonLine::raw(const std::string& name, const std::string& json) {
  key(name);
  m_members += json;
  return *this;
}

JsonLine& JsonLine::members(const JsonLine& other) {
  // The comma needs members on both sides, so an empty object on either one leaves no stray comma.
  if (!m_members.empty() && !other.m_members.empty()) m_members += ',';
  m_members += other.m_members;
  return *this;
}

std::string JsonArray(const std::vector<JsonLine>& objects) {
  std::string out = "[";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (i > 0) out += ',';
    out += objects[i].object();
  }
  return out + "]";
}
