// The real console layer's generator and delay. Its screen clearing and key
// wait are tested through the trainer program in tests/trainer.
#include "console.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

namespace {

// Any seed: with 100000 draws, missing either end by more than 16 has a
// chance far below one in a billion.
TEST(Generator, GivesEveryValueFrom0To32767AndNoOther) {
    console::seed_random_from_clock();
    int16_t low = INT16_MAX, high = INT16_MIN;
    for (int k = 0; k < 100000; ++k) {
        const int16_t value = console::random_value();
        ASSERT_GE(value, 0);
        low = std::min(low, value);
        high = std::max(high, value);
    }
    EXPECT_LE(low, 16);
    EXPECT_GE(high, 32767 - 16);
}

TEST(Delay, LastsAtLeastTheTimeAsked) {
    const auto start = std::chrono::steady_clock::now();
    console::delay(120);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(120));
}

}  // namespace
