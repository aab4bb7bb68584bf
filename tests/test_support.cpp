/*
 * Moves whole files in and out of memory as raw bytes for the tests, reading each path as UTF-8 so
 * that one spelling works on every platform.
 */
#include "tests/test_support.h"

#include <fstream>
#include <iterator>

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FileText(const std::string& path) {
  const auto bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// 0 means either an empty file or one whose size cannot be read.
std::uintmax_t FileSize(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(std::filesystem::u8path(path), ec);
  return ec ? 0 : size;
}

std::string AsPrinted(const std::string& text) {
  std::string printed;
  for (const char c : text) {
    // With "\r\n" as the line end, "a\nb" becomes "a\r\nb".
    if (c == '\n') {
      printed += kPrintedLineEnd;
    } else {
      printed += c;
    }
  }
  return printed;
}
