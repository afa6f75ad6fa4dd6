// The trainer's operations and globals, for its program entry and for the
// tests that drive its dialogue in-process. `run_trainer` opens "data.d" into
// `demo` and runs the menu; each option works on `demo`.
#ifndef TRAINER_TRAINER_H
#define TRAINER_TRAINER_H

#include "dbf.h"

#include <cstdint>

extern DBF demo;       // the table "data.d", open for the life of the process
extern int16_t dig[5];  // dig[i]: the answer slot shown at position i of a question

// The whole trainer as the program runs it without arguments: opens the
// table, runs the menu until choice 4 or the end of input, signs off.
// Returns the process's exit status.
int run_trainer();
// Word entry: reads a word and its meaning, a whole line each, and appends
// them, upper case and cut to the fields at a whole character.
void addrec();
// The multiple-choice test on the stored words.
void test();
// Derives the order of the five choices from `nb` into `dig`; 1 when every
// slot is used exactly once, else 0.
int16_t valid(int16_t nb);
// The word list: every record, one line each, then the wait for a key.
void BROWSE();
// Prints the first `numfields` fields of the current record as one line.
void DISPLAY(uint16_t numfields);

#endif
