#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <stdexcept>

// A new folder under the temporary one, its name made unique by trying.
TempDir::TempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 numbers(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path dir = base / ("vantrel-test-" + std::to_string(numbers()));
    std::error_code ec;
    // False both for a name already taken and for a failed creation: either way another number is
    // tried, up to 100 times.
    if (std::filesystem::create_directory(dir, ec)) {
      // Kept as UTF-8, which the destructor turns back into a path with u8path.
      m_path = dir.u8string();
      return;
    }
  }
  throw std::runtime_error("no temporary folder could be made");
}

std::string TempDir::file(const std::string& name) const {
  std::string native = name;
  // "a/b.dat" becomes "a\b.dat" below the folder.
  std::replace(native.begin(), native.end(), '/', '\\');
  return m_path + "\\" + native;
}

TempDir::~TempDir() {
  // With an error code passed, a file that cannot be removed does not make the destructor throw.
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::u8path(m_path), ec);
}

// No limit to set: a case that needs one is to skip itself on Windows before it asks.
FileSizeLimit::FileSizeLimit(std::uint64_t) { ADD_FAILURE() << "Windows has no file-size limit to set"; }

FileSizeLimit::~FileSizeLimit() = default;

const char* const kPrintedLineEnd = "\r\n";

long ThreadTimerSlack() {
  // ADD_FAILURE marks the case as failed but lets it run on, so a value must still be returned.
  ADD_FAILURE() << "Windows keeps no timer slack";
  return -1;
}

bool ThreadReadsAtIdlePriority() {
  ADD_FAILURE() << "the reading priority is looked at as Linux shows it";
  return false;
}

int DescriptorsOpenOn(const std::string&) {
  ADD_FAILURE() << "the descriptors are counted as Linux shows them";
  return -1;
}

std::int64_t DescriptorOffset(int) {
  ADD_FAILURE() << "a descriptor's offset is looked at as Linux shows it";
  return -1;
}

// Records no failure, so the caller decides what false means for its case.
bool MakeFifo(const std::string&) { return false; }

bool MakeNullDevice(const std::string&) {
  errno = ENOSYS;
  return false;
}

unsigned PermissionBits(const std::string&) {
  ADD_FAILURE() << "Windows has no permission bits";
  return 0;
}

bool SetPermissionBits(const std::string&, unsigned) {
  ADD_FAILURE() << "Windows has no permission bits";
  return false;
}

bool WriteInAnotherProcess(const std::string&, std::uint64_t, const std::vector<std::uint8_t>&) {
  ADD_FAILURE() << "another process's write is made as Linux makes one";
  return false;
}
