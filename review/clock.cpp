// Calendar dates to day numbers and back, with the calendar arithmetic of
// <chrono>, and the clock review mode reads: the system's local time, or the
// moment a test puts into TRAINER_TODAY.
#include "clock.h"

#include "review_error.h"

#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace review {

namespace {

constexpr int first_year = 1;
constexpr int last_year = 9999;

// The value of the `count` decimal digits at the start of `text`, or -1 when
// one of them is not a digit.
int digits(std::string_view text, size_t count) {
    if (text.size() < count) return -1;
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The day of the date whose four year digits start `text` and whose two
// month and two day digits start at `month_at` and `day_at`; `text` holds
// them all. A digit that is none gives -1, which is no year, month or day.
std::optional<Day> date_at(std::string_view text, size_t month_at, size_t day_at) {
    return day_of(digits(text, 4), digits(text.substr(month_at), 2), digits(text.substr(day_at), 2));
}

std::chrono::year_month_day date_of(Day day) {
    return std::chrono::year_month_day{std::chrono::sys_days{std::chrono::days{day}}};
}

std::string formatted(Day day, const char *format) {
    const std::chrono::year_month_day date = date_of(day);
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()));
    return text;
}

// The second of the day that "HH:MM:SS" names, or -1.
int32_t second_from_text(std::string_view text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return -1;
    const int hours = digits(text, 2), minutes = digits(text.substr(3), 2), seconds = digits(text.substr(6), 2);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) return -1;
    return (hours * 60 + minutes) * 60 + seconds;
}

[[noreturn]] void no_date(int error) {
    throw ReviewError("", std::string("cannot tell today's date: ") + std::strerror(error), error);
}

Moment system_now() {
    const std::time_t seconds = std::time(nullptr);
    if (seconds == static_cast<std::time_t>(-1)) no_date(errno);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) no_date(errno);
    const std::optional<Day> day = day_of(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    if (!day) no_date(EOVERFLOW);
    // A leap second (tm_sec 60) counts as the last second of its minute.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return Moment{*day, (local.tm_hour * 60 + local.tm_min) * 60 + second};
}

}  // namespace

std::optional<Day> day_of(int year, int month, int day) {
    if (year < first_year || year > last_year || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok()) return std::nullopt;
    return static_cast<Day>(std::chrono::sys_days{date}.time_since_epoch().count());
}

std::optional<Day> day_from_yyyymmdd(std::string_view field) {
    if (field.size() != 8) return std::nullopt;
    return date_at(field, 4, 6);
}

std::string yyyymmdd(Day day) {
    return formatted(day, "%04d%02u%02u");
}

std::string iso_date(Day day) {
    return formatted(day, "%04d-%02u-%02u");
}

std::optional<Moment> moment_from_text(std::string_view text) {
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const std::optional<Day> date = date_at(text, 5, 8);
    if (!date) return std::nullopt;
    if (text.size() == 10) return Moment{*date, 0};
    if (text[10] != 'T' && text[10] != ' ') return std::nullopt;
    const int32_t second = second_from_text(text.substr(11));
    if (second < 0) return std::nullopt;
    return Moment{*date, second};
}

Moment now() {
    const char *set = std::getenv(clock_variable);
    if (set == nullptr) return system_now();
    const std::optional<Moment> moment = moment_from_text(set);
    if (!moment) no_date(EINVAL);
    return *moment;
}

}  // namespace review
