// The console under the trainer: clearing the screen, unbuffered output,
// delays, the pseudo-random generator and the wait for a pending key. Every
// call works on the process's standard input and output and runs on the
// caller's thread. Every failure is a ConsoleError.
#ifndef CONSOLE_CONSOLE_H
#define CONSOLE_CONSOLE_H

#include "console_error.h"

#include <cstdint>

namespace console {

// Makes standard output unbuffered, so that a prompt without a line end is
// visible before the read after it waits.
void unbuffer_output();

// Clears the whole screen and puts the cursor in the top left corner.
void clear_screen();

// Pauses the calling thread for `ms` milliseconds; throws ConsoleError
// for a time the system cannot wait (a negative one).
void delay(int32_t ms);

// Seeds the generator with the low 16 bits of the calendar time in seconds.
void seed_random_from_clock();

// The next value of the generator, 0 to 32767.
int16_t random_value();

// Blocks, without using the processor, until a key is pressed. On a
// terminal one key is enough, no Enter is needed, and the key is read and
// dropped: it never becomes input of the next read. A line typed ahead (in
// line mode a key only arrives with its Enter) is the key and is dropped as a
// whole; a pending end of input stays pending for the next read. On a pipe or
// a file nothing is consumed: any input, the buffered included, and the end
// of input end the wait and stay for the next read. Throws ConsoleError,
// the terminal's mode put back, when the wait on the terminal fails.
void wait_for_key();

}  // namespace console

#endif
