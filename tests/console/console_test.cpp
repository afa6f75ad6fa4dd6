// The real console layer's generator and delay. Its screen clearing and key
// wait are tested through the trainer program in tests/trainer.
#include "console.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Any seed: in 2,000,000 draws a value of 0 to 32767 that a uniform generator
// never gives has a chance of about e^-61; a value outside that range is a
// fault whatever the seed.
TEST(Generator, GivesEveryValueFrom0To32767AndNoOther) {
    console::seed_random_from_clock();
    std::vector<bool> seen(32768, false);
    int outside = 0;
    for (int k = 0; k < 2000000; ++k) {
        const int16_t value = console::random_value();
        if (value < 0) ++outside;
        else seen[static_cast<size_t>(value)] = true;
    }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
}

// The sequence from a seed of the clock's low 16 bits, against the
// generator's formula worked out here: x' = 48271 x mod (2^31 - 1), from x =
// the seed (1 for a seed of 0, which the formula would keep at 0), each value
// the top 15 of x's 31 bits. The seed is known when the clock showed the
// same second before and after the seeding.
TEST(Generator, FollowsItsFormulaFromTheClocksLow16Bits) {
    std::time_t before = 0, after = 1;
    for (int attempt = 0; attempt < 5 && before != after; ++attempt) {
        before = std::time(nullptr);
        console::seed_random_from_clock();
        after = std::time(nullptr);
    }
    ASSERT_EQ(before, after) << "the clock's second changed during every seeding";
    const auto seed = static_cast<uint16_t>(before);
    SCOPED_TRACE("seed " + std::to_string(seed));
    uint64_t x = seed == 0 ? 1 : seed;
    for (int k = 0; k < 10000; ++k) {
        x = x * 48271 % 2147483647;
        ASSERT_EQ(console::random_value(), static_cast<int16_t>(x >> 16)) << "value " << k;
    }
}

// At least the time asked, and not much more: the allowance is far more than
// a busy machine or the sanitizers add to a sleep, and far less than a delay
// in the wrong unit. Delays of a second or more show the seconds kept apart
// from the milliseconds.
TEST(Delay, LastsTheTimeAsked) {
    constexpr auto allowance = std::chrono::milliseconds(1500);
    for (const int32_t ms : {0, 1, 300, 1250}) {
        SCOPED_TRACE(std::to_string(ms) + " ms");
        const auto start = std::chrono::steady_clock::now();
        console::delay(ms);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, std::chrono::milliseconds(ms));
        EXPECT_LE(took, std::chrono::milliseconds(ms) + allowance);
    }
}

// A time the system cannot wait is a failure with its reason, not a
// delay that silently ends at once.
TEST(Delay, ANegativeTimeIsAConsoleError) {
    try {
        console::delay(-5);
        ADD_FAILURE() << "no error";
    } catch (const console::ConsoleError &e) {
        EXPECT_STREQ(e.what(), "cannot pause for -5 ms: Invalid argument");
        EXPECT_EQ(e.error, EINVAL);
    }
}

}  // namespace
