#pragma once

#include <array>
#include <cstdint>
#include <string>

// A recorded date and time as typed into Go to time, "YYYY/MM/DD HH:MM:SS": what it
// says, or what is wrong with it. Nothing is ever corrected into another time.

// What stops a typed text from being a recorded date and time.
enum class TypedTimeProblem {
  None,
  Incomplete,  // a digit is missing, or the text is not of that form
  Year,        // outside the recorder's years, 2000 to 2255
  Month,       // not 1 to 12
  Day,         // not a day of that month (30 February, 31 April, 29 February 2023)
  Time,        // an hour past 23, a minute or second past 59
};

struct TypedTime {
  TypedTimeProblem problem = TypedTimeProblem::Incomplete;
  // Year, month, day, hour, minute, second, as typed (valid only with no Incomplete).
  std::array<int, 6> fields{};
  // Seconds since 2000-01-01 00:00:00, as headers are counted; only with no problem.
  std::int64_t seconds = -1;
};

// The days of `month` (1-12) of `year`, by the Gregorian calendar.
int DaysInMonth(int year, int month);

// Reads `text`: exactly "YYYY/MM/DD HH:MM:SS", each field all digits. A blank or any
// other character where a digit belongs is Incomplete.
TypedTime ParseTypedTime(const std::string& text);
