// Dates as the log stores them (YYYYMMDD) to day numbers and back, across
// the leap-year rules and the ends of the years a D field holds, and the
// clock: the system's local date, or the moment TRAINER_TODAY sets.
#include "clock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace review;

namespace {

// One case of the conversion. `name` becomes part of the test's name, so it must be unique in the
// list and hold only letters, digits and underscores.
struct StoredDate {
    const char *name;
    const char *field;
    std::optional<Day> day;  // none: not a date
};

// googletest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the struct's raw bytes.
void PrintTo(const StoredDate &c, std::ostream *out) {
    *out << c.name;
}

class StoredDates : public testing::TestWithParam<StoredDate> {};

// Comparing optionals covers both outcomes in one check: a refused date must give none, and a
// valid one exactly its day.
TEST_P(StoredDates, ReadAsTheirDayOrAsNone) {
    const StoredDate &c = GetParam();
    EXPECT_EQ(day_from_yyyymmdd(c.field), c.day) << "\"" << c.field << "\"";
    // A refused text has no day to write back, and dereferencing the empty optional would be
    // undefined.
    if (c.day) {
        EXPECT_EQ(yyyymmdd(*c.day), c.field) << "written back";
    }
}

// Days count from 1970-01-01 as 0, so earlier dates are negative. "Blank", "WithDashes" and
// "SpacePadded" are eight characters long like a good date, so a check of the length alone would
// let them through to the number parsing.
INSTANTIATE_TEST_SUITE_P(
    Fields, StoredDates,
    testing::Values(StoredDate{"Epoch", "19700101", 0}, StoredDate{"DayBeforeEpoch", "19691231", -1},
                    StoredDate{"ChristmasDay2026", "20261225", 20812},
                    StoredDate{"LeapDayOfAYearBy4", "20240229", 19782},
                    StoredDate{"LeapDayOfAYearBy400", "20000229", 11016},
                    StoredDate{"NoLeapDayInACenturyYear", "19000229", std::nullopt},
                    StoredDate{"NoLeapDayIn2100", "21000229", std::nullopt},
                    StoredDate{"NoLeapDayInAnOrdinaryYear", "20230229", std::nullopt},
                    StoredDate{"FirstDayOfYear1", "00010101", -719162},
                    StoredDate{"LastDayOfYear9999", "99991231", 2932896},
                    StoredDate{"Year0", "00001231", std::nullopt}, StoredDate{"Month13", "20231301", std::nullopt},
                    StoredDate{"Month0", "20230001", std::nullopt}, StoredDate{"Day0", "20230100", std::nullopt},
                    StoredDate{"April31", "20230431", std::nullopt}, StoredDate{"Blank", "        ", std::nullopt},
                    StoredDate{"WithDashes", "2024-1-1", std::nullopt},
                    StoredDate{"SpacePadded", " 2024011", std::nullopt},
                    StoredDate{"SevenDigits", "2024011", std::nullopt},
                    StoredDate{"NineDigits", "202401011", std::nullopt}),
    [](const auto &c) { return std::string(c.param.name); });

TEST(Days, FollowEachOtherAcrossTwoCenturiesOfCalendar) {
    // 1896 to 2104: leap years by 4, the century years 1900 and 2100 that
    // are none, and 2000 that is one.
    const Day first = *day_of(1896, 1, 1), last = *day_of(2104, 12, 31);
    int leap_days = 0;
    // The last day is included, so the loop makes 209 * 365 + 51 = 76,336 round trips.
    for (Day day = first; day <= last; ++day) {
        const std::string text = yyyymmdd(day);
        // Stops at the first bad day, since one mistake in the calendar could otherwise report
        // thousands of failures.
        ASSERT_EQ(day_from_yyyymmdd(text), day) << text;
        if (text.ends_with("0229")) ++leap_days;
    }
    EXPECT_EQ(leap_days, 51);  // 1896 ... 2104 by fours: 53 years, less 1900 and 2100
    EXPECT_EQ(iso_date(first), "1896-01-01");
    EXPECT_EQ(iso_date(last), "2104-12-31");
}

struct WrittenMoment {
    const char *name;
    const char *text;
    std::optional<int32_t> second;  // of 2026-12-25; none: refused
};

void PrintTo(const WrittenMoment &c, std::ostream *out) {
    *out << c.name;
}

class WrittenMoments : public testing::TestWithParam<WrittenMoment> {};

// The fatal check that both optionals agree comes first: past it, a moment that was read means
// `c.second` holds a value too, so both can be dereferenced.
TEST_P(WrittenMoments, ReadAsTheirMomentOrAsNone) {
    const WrittenMoment &c = GetParam();
    const std::optional<Moment> moment = moment_from_text(c.text);
    ASSERT_EQ(moment.has_value(), c.second.has_value()) << "\"" << c.text << "\"";
    if (!moment) return;
    // Each accepted text in the list is of 2026-12-25, which is day 20812.
    EXPECT_EQ(moment->day, 20812);
    EXPECT_EQ(moment->second, *c.second);
}

// The second counts from midnight: 08:30:05 is 8 * 3600 + 30 * 60 + 5 = 30605, and 23:59:59 gives
// 86399, the last one a day has. A date alone means its midnight.
INSTANTIATE_TEST_SUITE_P(
    Texts, WrittenMoments,
    testing::Values(WrittenMoment{"DateAlone", "2026-12-25", 0}, WrittenMoment{"WithT", "2026-12-25T08:30:05", 30605},
                    WrittenMoment{"WithASpace", "2026-12-25 23:59:59", 86399},
                    WrittenMoment{"Hour24", "2026-12-25T24:00:00", std::nullopt},
                    WrittenMoment{"Minute60", "2026-12-25T10:60:00", std::nullopt},
                    WrittenMoment{"OneDigitHour", "2026-12-25T8:30:00", std::nullopt},
                    WrittenMoment{"OtherSeparator", "2026-12-25X08:30:00", std::nullopt},
                    WrittenMoment{"TrailingText", "2026-12-25T08:30:00Z", std::nullopt},
                    WrittenMoment{"NoDashes", "20261225", std::nullopt},
                    WrittenMoment{"NoSuchDate", "2026-02-30", std::nullopt}, WrittenMoment{"Empty", "", std::nullopt}),
    [](const auto &c) { return std::string(c.param.name); });

// Sets or clears TRAINER_TODAY for one test, putting back what was there.
class ClockVariable {
public:
    // A null `value` clears the variable. The old value is copied before the change, because
    // setenv and unsetenv may invalidate the pointer getenv returned.
    explicit ClockVariable(const char *value) {
        if (const char *was = std::getenv(clock_variable)) before_ = was;
        if (value != nullptr) setenv(clock_variable, value, 1);
        else unsetenv(clock_variable);
    }
    ~ClockVariable() {
        if (before_) setenv(clock_variable, before_->c_str(), 1);
        else unsetenv(clock_variable);
    }

private:
    // Empty when the variable was not set at all, which is kept apart from set to an empty text.
    std::optional<std::string> before_;
};

TEST(Now, IsTheMomentTheVariableSets) {
    ClockVariable set("2026-12-25T08:30:05");
    const Moment now = review::now();
    EXPECT_EQ(now.day, 20812);
    EXPECT_EQ(now.second, 30605);
}

TEST(Now, RefusesAVariableThatHoldsNoMoment) {
    ClockVariable set("tomorrow");
    try {
        review::now();
        // Reached only if no exception came; it records the failure, as the checks in the handler
        // would then never run.
        ADD_FAILURE() << "a moment from \"tomorrow\"";
    } catch (const ReviewError &e) {
        EXPECT_EQ(e.error(), EINVAL);
        EXPECT_STREQ(e.what(), "cannot tell today's date: Invalid argument");
    }
}

// Sets the time zone for one test, putting back what was there.
class TimeZone {
public:
    explicit TimeZone(const char *zone) {
        if (const char *was = std::getenv("TZ")) before_ = was;
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ now; not every local time conversion is bound to
        // reread the variable.
        tzset();
    }
    ~TimeZone() {
        if (before_) setenv("TZ", before_->c_str(), 1);
        else unsetenv("TZ");
        // Needed again after the restore, or later tests in this process could go on in this
        // test's zone.
        tzset();
    }

private:
    std::optional<std::string> before_;
};

// A TRAINER_TODAY from the caller's environment would fix the moment, so it is cleared first.
TEST(Now, IsTheLocalDateAndTimeWithoutTheVariable) {
    ClockVariable cleared(nullptr);
    // Fourteen hours ahead of UTC, where the local date is another than
    // UTC's for more than half of every day.
    TimeZone ahead("XYZ-14");
    // POSIX writes the zone's sign the other way round: "XYZ-14" is ahead of UTC, so its offset is
    // added.
    constexpr int64_t offset = 14 * 3600;
    // The clock is read on both sides of the call, so a second that ticks over in between does not
    // fail the test.
    const int64_t before = std::time(nullptr) + offset;
    const Moment now = review::now();
    const int64_t after = std::time(nullptr) + offset;
    // Widened before multiplying, as the seconds since 1970 outgrow 32 bits in 2038.
    const int64_t seen = int64_t{now.day} * seconds_per_day + now.second;
    EXPECT_GE(seen, before);
    EXPECT_LE(seen, after);
}

}  // namespace
