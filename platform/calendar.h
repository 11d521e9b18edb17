#pragma once
// Day numbers of the (proleptic) Gregorian calendar: days from 1 January 1970, and back to the date. The
// clock's local time, the recorder's day-to-day seconds and the reading of recorded dates all count days so.
#include <cstdint>

namespace vx {

struct CivilDate {
  int year = 1970, month = 1, day = 1;
};

std::int64_t dayNumber(int year, int month, int day);
CivilDate civilDate(std::int64_t dayNumber);

}  // namespace vx
