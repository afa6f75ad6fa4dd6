// Days and the time of day as the review layer counts them: a day is a
// calendar date in the proleptic Gregorian calendar, counted in whole days
// from 1970-01-01, and "now" is the local date and time of the one clock
// below, which every part of review mode and the statistics asks.
#ifndef REVIEW_CLOCK_H
#define REVIEW_CLOCK_H

#include "review_error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace review {

// Days since 1970-01-01 (negative before it). Every date of the years 1 to
// 9999, the years a D field can hold, fits with room to spare.
using Day = int32_t;

constexpr int32_t seconds_per_day = 86400;

// A day and the second of it (0 to 86399).
struct Moment {
    Day day = 0;
    int32_t second = 0;
};

// The day of the date year-month-day, or none when there is no such date
// (month 13, February 30, 2023-02-29) or the year lies outside 1 to 9999.
std::optional<Day> day_of(int year, int month, int day);

// The day a D field holds: exactly eight digits YYYYMMDD of a real date;
// none for anything else (blanks, "20231301", "2024-1-1", a year 0000).
std::optional<Day> day_from_yyyymmdd(std::string_view field);

// The eight characters YYYYMMDD of `day` for a D field. `day` lies in the
// years 1 to 9999.
std::string yyyymmdd(Day day);

// `day` as people read it, YYYY-MM-DD.
std::string iso_date(Day day);

// A moment written YYYY-MM-DD, optionally followed by "T" or a space and
// HH:MM:SS (00:00:00 when left out); none for anything else.
std::optional<Moment> moment_from_text(std::string_view text);

// The environment variable that sets the clock for tests: when it is set,
// now() gives the moment it holds instead of the system's.
inline constexpr const char *clock_variable = "TRAINER_TODAY";

// Now, on the local calendar and clock; or, when TRAINER_TODAY is set (a
// testing aid: TRAINER_TODAY=2026-12-25 or TRAINER_TODAY=2026-12-25T08:30:00),
// the moment it holds. Throws ReviewError "cannot tell today's date: ..."
// with errno EINVAL when TRAINER_TODAY holds no such moment, or with the
// errno of the system clock when that fails.
Moment now();

}  // namespace review

#endif
