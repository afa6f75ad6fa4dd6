// The trainer's operations, for its program entry and for the tests that
// drive its dialogue in-process. `run_trainer` opens "data.d" into the
// session's table (session.h) and runs the menu; each option works on it.
#ifndef TRAINER_TRAINER_H
#define TRAINER_TRAINER_H

#include "session.h"

#include <cstdint>
#include <optional>
#include <string>

// What choice 2 of the menu runs: the test of random words, or a review
// test (review mode), which asks what is due and records every answer in the
// review log beside the table, asking each word's meaning or, in reverse,
// each meaning's word.
enum class TestKind { random_words, review, review_reverse };

// How review mode asks, as its options say: by typed answers or among
// `choices` choices (2 to 10), at most `new_per_day` new words a day when
// given, due dates for the desired `retention` (0.70 to 0.97) when given;
// what is not given comes from the settings file beside the table, else the
// defaults.
struct ReviewOptions {
    bool typed = false;
    int choices = 5;
    std::optional<int32_t> new_per_day;
    std::optional<double> retention;
};

// The whole trainer: opens the table (in review mode its review log too),
// settles the encodings of its texts (`encoding`, a name iconv knows, when
// the person named one), runs the menu until choice 4 or the end of input,
// signs off. Returns the process's exit status: 1 as well when the table's
// .cpg file cannot be read, or review mode stops because its log cannot be
// read or written.
int run_trainer(TestKind kind = TestKind::random_words, const std::optional<std::string> &encoding = {},
                const ReviewOptions &review = {});
// Word entry: reads a word and its meaning, a whole line each, and appends
// them, upper case and cut to the fields at a whole character.
void addrec();
// What word entry stores of a typed text in field `field` of the table:
// the storing rule of encodings::for_table, cut to 24 bytes and to a
// narrower field. Review mode's typed answers are held to the same rule.
std::string entry_text(const std::string &typed, int16_t field);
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
