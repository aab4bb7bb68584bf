/*
 * Turns typed text into a date and time by walking it against a fixed pattern, then checking the
 * fields from the year down to the time of day, so the first one out of range names the problem.
 */
#include "recording/typed_time.h"

#include "recording/time_search.h"

namespace {

constexpr char kForm[] = "0000/00/00 00:00:00";
constexpr std::size_t kFormLength = sizeof kForm - 1;

}  // namespace

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // Century years are leap only when divisible by 400: February has 29 days in 2000 and 28 in
  // 2100.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

TypedTime ParseTypedTime(const std::string& text) {
  TypedTime typed;
  if (text.size() != kFormLength) return typed;
  int field = 0;
  int value = 0;
  for (std::size_t i = 0; i <= kFormLength; ++i) {
    // The loop runs one step past the text, since no separator follows the seconds to store them.
    if (i == kFormLength || kForm[i] != '0') {
      if (i < kFormLength && text[i] != kForm[i]) return typed;
      typed.fields[static_cast<std::size_t>(field++)] = value;
      value = 0;
      continue;
    }
    // No sign gets past this test, so hour, minute and second need only an upper limit below.
    if (text[i] < '0' || text[i] > '9') return typed;
    value = value * 10 + (text[i] - '0');
  }
  const auto& [year, month, day, hour, minute, second] = typed.fields;
  if (year < 2000 || year > 2255) {
    typed.problem = TypedTimeProblem::Year;
  } else if (month < 1 || month > 12) {
    typed.problem = TypedTimeProblem::Month;
  } else if (day < 1 || day > DaysInMonth(year, month)) {
    typed.problem = TypedTimeProblem::Day;
  } else if (hour > 23 || minute > 59 || second > 59) {
    typed.problem = TypedTimeProblem::Time;
  } else {
    typed.problem = TypedTimeProblem::None;
    typed.seconds = RecordedSeconds(year, month, day, hour, minute, second);
  }
  return typed;
}
