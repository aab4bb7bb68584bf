#include "recording/time_search.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Seconds of a stamp that takes part in a search; -1 for one that does not.
std::int64_t UsableSeconds(const BlockStamp& stamp) { return stamp.hasPicture ? StampSeconds(stamp) : -1; }

// Gathers a search's answer from the usable frames, fed in block order.
class OccurrenceCounter {
 public:
  explicit OccurrenceCounter(std::int64_t seconds) : m_seconds(seconds) {}

  void add(std::uint32_t block, const BlockStamp& stamp, std::int64_t time) {
    if (!m_search.first) m_search.first = StampedBlock{block, stamp};
    m_search.last = StampedBlock{block, stamp};
    if (time >= m_seconds && (m_previous < 0 || m_previous < m_seconds)) m_search.occurrences.push_back(block);
    m_previous = time;
  }
  std::int64_t previous() const { return m_previous; }

  TimeSearch finish() {
    TimeSearch& s = m_search;
    if (!s.first) {
      s.place = TimePlace::NoRecordedTime;
    } else if (s.occurrences.empty()) {
      s.place = TimePlace::AfterLast;
    } else if (m_seconds < StampSeconds(s.first->stamp)) {
      s.place = TimePlace::BeforeFirst;
    } else {
      s.place = TimePlace::Found;
    }
    return std::move(s);
  }

 private:
  std::int64_t m_seconds;
  std::int64_t m_previous = -1;
  TimeSearch m_search;
};

void AddStamps(OccurrenceCounter& counter, const std::vector<BlockStamp>& stamps, std::size_t from) {
  for (std::size_t i = from; i < stamps.size(); ++i) {
    const std::int64_t time = UsableSeconds(stamps[i]);
    if (time >= 0) counter.add(static_cast<std::uint32_t>(i), stamps[i], time);
  }
}

// The blocks of a stretch not yet scanned, read one header at a time. A read that fails
// means the file ends there; no block at or after it is asked for again.
class StretchReader {
 public:
  StretchReader(const StampReader& read, std::uint32_t end) : m_read(read), m_end(end) {}

  std::uint32_t end() const { return m_end; }

  // The first usable block in [from, to), reading forward.
  std::optional<StampedBlock> firstUsable(std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t b = from; b < to && b < m_end; ++b) {
      if (auto found = usable(b)) return found;
    }
    return std::nullopt;
  }
  // The last usable block in [from, to), reading backward.
  std::optional<StampedBlock> lastUsable(std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t b = std::min(to, m_end); b > from; --b) {
      if (auto found = usable(b - 1)) return found;
    }
    return std::nullopt;
  }
  // Every header of [from, end), appended to `stamps`, as far as the file reaches.
  void readAll(std::uint32_t from, std::vector<BlockStamp>& stamps) {
    for (std::uint32_t b = from; b < m_end; ++b) {
      const auto stamp = stampOf(b);
      if (!stamp) {
        m_end = b;
        break;
      }
      stamps.push_back(*stamp);
    }
  }

 private:
  // The header of `block`, read once: the probes' reads serve a later reading of all.
  std::optional<BlockStamp> stampOf(std::uint32_t block) {
    const auto known = m_seen.find(block);
    if (known != m_seen.end()) return known->second;
    const auto stamp = m_read(block);
    m_seen.emplace(block, stamp);
    return stamp;
  }

  std::optional<StampedBlock> usable(std::uint32_t block) {
    const auto stamp = stampOf(block);
    if (!stamp) {
      m_end = std::min(m_end, block);
      return std::nullopt;
    }
    if (UsableSeconds(*stamp) < 0) return std::nullopt;
    return StampedBlock{block, *stamp};
  }

  const StampReader& m_read;
  std::unordered_map<std::uint32_t, std::optional<BlockStamp>> m_seen;
  std::uint32_t m_end;
};

std::int64_t SecondsOf(const StampedBlock& b) { return StampSeconds(b.stamp); }

// The usable frames of the stretch [from, reader.end()) that decide a search while its
// times rise: its first, the first at or after `seconds`, and its last, in block order.
// Nothing when a time read does not rise from the one before it (or from `before`, the
// last time ahead of the stretch): then only reading every header tells.
std::optional<std::vector<StampedBlock>> RisingStretch(StretchReader& reader, std::uint32_t from, std::int64_t before,
                                                       std::int64_t seconds) {
  std::vector<StampedBlock> decisive;
  const auto first = reader.firstUsable(from, reader.end());
  if (!first) return decisive;
  const auto last = reader.lastUsable(first->block + 1, reader.end());
  const std::int64_t firstTime = SecondsOf(*first);
  if (firstTime < before || (last && SecondsOf(*last) < firstTime)) return std::nullopt;
  decisive.push_back(*first);
  if (firstTime < seconds && last && SecondsOf(*last) >= seconds) {
    // Between the first, before the time, and the last, at or after it: the first block at
    // or after the time lies in (first, last]. Invariant: every usable block in [lo, hi)
    // is unread, those before lo are before the time, and `found` is at or after it.
    StampedBlock found = *last;
    std::int64_t leftTime = firstTime, rightTime = SecondsOf(*last);
    std::uint32_t lo = first->block + 1, hi = last->block;
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      const auto probe = reader.firstUsable(mid, hi);
      if (!probe) {
        hi = mid;
        continue;
      }
      const std::int64_t t = SecondsOf(*probe);
      if (t < leftTime || t > rightTime) return std::nullopt;
      if (t >= seconds) {
        found = *probe;
        rightTime = t;
        hi = mid;
      } else {
        leftTime = t;
        lo = probe->block + 1;
      }
    }
    decisive.push_back(found);
  }
  if (last && last->block != decisive.back().block) decisive.push_back(*last);
  return decisive;
}

}  // namespace

std::int64_t RecordedSeconds(int year, int month, int day, int hour, int minute, int second) {
  if (year < 2000 || year > 2255 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return -1;
  BlockStamp s;
  s.year = static_cast<std::uint8_t>(year - 2000);
  s.month = static_cast<std::uint8_t>(std::min(month, 255));
  s.day = static_cast<std::uint8_t>(std::min(day, 255));
  s.hour = static_cast<std::uint8_t>(std::min(hour, 255));
  s.minute = static_cast<std::uint8_t>(std::min(minute, 255));
  s.second = static_cast<std::uint8_t>(std::min(second, 255));
  return StampSeconds(s);
}

TimeSearch SearchRecordedTime(const std::vector<BlockStamp>& stamps, std::int64_t seconds) {
  OccurrenceCounter counter(seconds);
  AddStamps(counter, stamps, 0);
  return counter.finish();
}

TimeSearch SearchRecordedTime(std::vector<BlockStamp>& stamps, std::uint32_t blockCount, const StampReader& read,
                              std::int64_t seconds) {
  if (stamps.size() >= blockCount) return SearchRecordedTime(stamps, seconds);
  OccurrenceCounter counter(seconds);
  AddStamps(counter, stamps, 0);
  const auto from = static_cast<std::uint32_t>(stamps.size());
  StretchReader reader(read, blockCount);
  if (const auto decisive = RisingStretch(reader, from, counter.previous(), seconds)) {
    // While the times rise, these stand for the whole stretch: every block between two
    // of them adds no occurrence the first of the two does not already count.
    for (const StampedBlock& b : *decisive) counter.add(b.block, b.stamp, SecondsOf(b));
    TimeSearch search = counter.finish();
    search.everyHeaderRead = false;
    return search;
  }
  reader.readAll(from, stamps);
  AddStamps(counter, stamps, from);
  return counter.finish();
}

std::optional<std::uint32_t> ShownBlock(const TimeSearch& search, std::uint32_t repeats) {
  if (!search.occurrences.empty()) return search.occurrences[repeats % search.occurrences.size()];
  if (search.last) return search.last->block;
  return std::nullopt;
}
