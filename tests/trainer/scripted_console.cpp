// The scripted console: the console layer's calls record themselves in the
// dialogue instead of acting on a terminal, and the generator follows a script.
#include "scripted_console.h"

#include "console.h"

#include <cstdio>
#include <deque>
#include <gtest/gtest.h>

namespace {

std::deque<int16_t> randoms;

}  // namespace

namespace scripted_console {

void script_randoms(const std::vector<int16_t> &values) {
    randoms.assign(values.begin(), values.end());
}

std::size_t randoms_left() {
    return randoms.size();
}

}  // namespace scripted_console

namespace console {

void unbuffer_output() {}

void clear_screen() {
    std::fputs("<CLEAR>", stdout);
}

void delay(int32_t ms) {
    std::printf("<PAUSE %d>", ms);
}

void seed_random_from_clock() {
    std::fputs("<SEED>", stdout);
}

int16_t random_value() {
    if (randoms.empty()) {
        ADD_FAILURE() << "the trainer drew more generator values than the test scripted";
        return 910;  // an accepted order, so that a draw loop ends and the test can report
    }
    const int16_t value = randoms.front();
    randoms.pop_front();
    return value;
}

void wait_for_key() {
    std::fputs("<KEY WAIT>", stdout);
}

}  // namespace console
