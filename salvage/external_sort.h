#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "salvage/scratch_file.h"

// Sorts more records than memory should hold: the records are sorted in memory a batch
// at a time, each batch written as a run to a scratch file beside the output, and the
// runs merged, a few at a time, until one ordered stream is left. What fits in one
// batch never touches a file.

struct SortLimits {
  std::size_t memoryBytes = 8 * 1024 * 1024;  // records held at once, and the merge's buffers
  std::size_t runsMerged = 16;                // runs merged into one at a time (2 or more)
};

template <class Record, class Less>
class ExternalSort {
  static_assert(std::is_trivially_copyable_v<Record>, "runs hold records as their bytes");

 public:
  // `near`: a path in the folder the runs are made in.
  ExternalSort(std::string near, Less less, SortLimits limits = {})
      : m_near(std::move(near)), m_less(less), m_limits(limits) {
    m_limits.runsMerged = std::max<std::size_t>(2, m_limits.runsMerged);
    m_batch = std::max<std::size_t>(1, m_limits.memoryBytes / sizeof(Record));
    m_readerRecords = std::max<std::size_t>(1, m_limits.memoryBytes / (m_limits.runsMerged + 1) / sizeof(Record));
  }

  // Adds a record; false once a run could not be written.
  bool add(const Record& record) {
    if (m_failed) return false;
    m_held.push_back(record);
    if (m_held.size() >= m_batch) spill();
    return !m_failed;
  }

  // Ends the adding and merges the runs until few enough are left to read as one; false
  // on a write or read failure, or when `stop` was set.
  bool sort(const std::atomic<bool>* stop = nullptr) {
    if (m_failed) return false;
    if (m_runs.empty()) {
      std::sort(m_held.begin(), m_held.end(), m_less);
      return true;
    }
    if (!m_held.empty()) spill();
    std::vector<Record>().swap(m_held);
    while (!m_failed && m_runs.size() > m_limits.runsMerged) mergeLevel(stop);
    if (!m_failed) openReaders(m_runs);
    return !m_failed;
  }

  // The next record in order; false at the end, or on a read failure (failed() tells).
  bool next(Record& record) {
    if (m_failed) return false;
    if (m_runs.empty()) {
      if (m_at >= m_held.size()) return false;
      record = m_held[m_at++];
      return true;
    }
    return take(record);
  }

  bool failed() const { return m_failed; }

 private:
  // A stretch of a level's file holding one sorted run.
  struct Run {
    ScratchFile* file;
    std::uint64_t first;  // record index in the file
    std::uint64_t count;
  };
  struct Reader {
    Run run;
    std::uint64_t taken = 0;
    std::vector<Record> buffer;
    std::size_t at = 0;
  };

  ScratchFile* newLevel() {
    auto file = std::make_unique<ScratchFile>();
    if (!file->create(m_near)) m_failed = true;
    m_levels.push_back(std::move(file));
    return m_levels.back().get();
  }

  void spill() {
    std::sort(m_held.begin(), m_held.end(), m_less);
    if (m_levels.empty()) newLevel();
    ScratchFile* file = m_levels.front().get();
    const std::uint64_t first = file->size() / sizeof(Record);
    if (!m_failed && !file->append(m_held.data(), m_held.size() * sizeof(Record))) m_failed = true;
    m_runs.push_back({file, first, m_held.size()});
    m_held.clear();
  }

  bool refill(Reader& reader) {
    const std::uint64_t left = reader.run.count - reader.taken;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, m_readerRecords));
    reader.buffer.resize(n);
    reader.at = 0;
    if (n == 0) return false;
    const std::uint64_t offset = (reader.run.first + reader.taken) * sizeof(Record);
    if (!reader.run.file->readAt(offset, reader.buffer.data(), n * sizeof(Record))) {
      m_failed = true;
      return false;
    }
    reader.taken += n;
    return true;
  }

  void openReaders(const std::vector<Run>& runs) {
    m_readers.clear();
    m_heap.clear();
    for (const Run& run : runs) {
      m_readers.emplace_back();
      m_readers.back().run = run;
      if (refill(m_readers.back())) m_heap.push_back(m_readers.size() - 1);
    }
    std::make_heap(m_heap.begin(), m_heap.end(), heapOrder());
  }

  auto heapOrder() {
    return [this](std::size_t a, std::size_t b) {
      return m_less(m_readers[b].buffer[m_readers[b].at], m_readers[a].buffer[m_readers[a].at]);
    };
  }

  // The smallest record the open readers hold.
  bool take(Record& record) {
    if (m_heap.empty()) return false;
    std::pop_heap(m_heap.begin(), m_heap.end(), heapOrder());
    Reader& reader = m_readers[m_heap.back()];
    record = reader.buffer[reader.at++];
    if (reader.at < reader.buffer.size() || refill(reader)) {
      std::push_heap(m_heap.begin(), m_heap.end(), heapOrder());
    } else {
      m_heap.pop_back();
    }
    return !m_failed;
  }

  // Merges the runs, `runsMerged` at a time, into runs of a new level's file, and drops
  // the level they came from.
  void mergeLevel(const std::atomic<bool>* stop) {
    ScratchFile* into = newLevel();
    std::vector<Run> merged;
    std::vector<Record> out;
    out.reserve(m_readerRecords);
    std::uint64_t moved = 0;
    for (std::size_t group = 0; group < m_runs.size() && !m_failed; group += m_limits.runsMerged) {
      const std::size_t end = std::min(m_runs.size(), group + m_limits.runsMerged);
      openReaders(std::vector<Run>(m_runs.begin() + group, m_runs.begin() + end));
      const std::uint64_t first = into->size() / sizeof(Record);
      std::uint64_t count = 0;
      for (Record record; !m_failed && take(record);) {
        out.push_back(record);
        ++count;
        if (out.size() == m_readerRecords) flushOut(into, out);
        if (stop != nullptr && ++moved % 4096 == 0 && stop->load(std::memory_order_relaxed)) m_failed = true;
      }
      flushOut(into, out);
      merged.push_back({into, first, count});
    }
    m_readers.clear();
    m_runs = std::move(merged);
    // Only the new level's file is left in use.
    m_levels.erase(m_levels.begin(), m_levels.end() - 1);
  }

  void flushOut(ScratchFile* into, std::vector<Record>& out) {
    if (!m_failed && !out.empty() && !into->append(out.data(), out.size() * sizeof(Record))) m_failed = true;
    out.clear();
  }

  std::string m_near;
  Less m_less;
  SortLimits m_limits;
  std::size_t m_batch = 1;
  std::size_t m_readerRecords = 1;
  std::vector<Record> m_held;
  std::size_t m_at = 0;  // the next of m_held to give, when everything fit in one batch
  std::vector<std::unique_ptr<ScratchFile>> m_levels;  // the files holding the runs
  std::vector<Run> m_runs;
  std::vector<Reader> m_readers;
  std::vector<std::size_t> m_heap;  // readers with records left, smallest first
  bool m_failed = false;
};
