// The real console layer's generator and delay. Its screen clearing and key
// wait are tested through the trainer program in tests/trainer.
#include "console.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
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

TEST(Delay, LastsAtLeastTheTimeAsked) {
    const auto start = std::chrono::steady_clock::now();
    console::delay(120);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(120));
}

}  // namespace
