// The console layer for in-process tests of the trainer. It writes each
// clear, pause, seeding and key wait into standard output as a marker, so
// they show in the captured dialogue where they happen, sleeps never, and
// hands out generator values from a script.
//
// Markers: "<CLEAR>", "<PAUSE ms>", "<SEED>", "<KEY WAIT>".
#ifndef TESTS_TRAINER_SCRIPTED_CONSOLE_H
#define TESTS_TRAINER_SCRIPTED_CONSOLE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scripted_console {

// The generator values the next draws take, in order. A draw beyond the
// script fails the running test.
void script_randoms(const std::vector<int16_t> &values);
std::size_t randoms_left();

}  // namespace scripted_console

#endif
