// The memory model that decides when a word is asked again: FSRS-6 with its
// published default parameters, on whole days and without short-term steps.
// A card (one word in one direction) has a stability S, the days after which
// its predicted recall falls to 90 %, and a difficulty D from 1 to 10. Each
// answer moves both: a right answer counts as the grade "Good" (3), a wrong
// one as "Again" (1). A card is due S days after its last answer (rounded,
// at least one day), when recall is predicted to have fallen to the desired
// 90 %. Its state is never stored: it is worked out again from its answers,
// in date order, every time.
#ifndef REVIEW_FSRS_H
#define REVIEW_FSRS_H

#include "clock.h"

#include <array>
#include <cstdint>

namespace review::fsrs {

// w0 ... w20, the defaults fitted on the reviews of ten thousand learners.
inline constexpr std::array<double, 21> w = {0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194,
                                             0.001,  1.8722, 0.1666, 0.796,  1.4835, 0.0614, 0.2629,
                                             1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};

inline constexpr double desired_retention = 0.9;
inline constexpr double min_stability = 0.001;
inline constexpr double max_stability = 36500;
inline constexpr double min_difficulty = 1;
inline constexpr double max_difficulty = 10;
inline constexpr int32_t max_interval = 36500;  // days

enum class Grade { again = 1, good = 3 };

struct Memory {
    double stability;
    double difficulty;
};

// R(t, S): the predicted chance of recall `elapsed_days` whole days after
// the last answer (0 on its day) of a card of stability S; 0.9 at t = S.
double retrievability(int64_t elapsed_days, double stability);

// The memory after the first answer of a card.
Memory first_memory(Grade grade);

// The memory after a later answer `elapsed_days` (0 or more) after the one
// before. A right answer on the day of the one before keeps S; a wrong one
// never raises it.
Memory next_memory(Memory memory, int64_t elapsed_days, Grade grade);

// The days from an answer to the card's next review: round(S), at least 1
// and at most 36,500.
int32_t interval(double stability);

// What a card's answers so far make of it. A card never asked has no
// answers and is not due: it is new.
struct Card {
    double stability = 0;
    double difficulty = 0;
    Day last_review = 0;  // the day of the last answer
    int32_t reviews = 0;  // answers
    int32_t lapses = 0;   // wrong answers after the first answer
    int32_t wrong = 0;    // wrong answers, the first one included
};

// Takes the card's next answer, given on `day`. Answers come in date order;
// one dated before the last counts as given on the day of the last.
void answer(Card &card, Day day, bool right);

// The day the card is due: its last review + interval(S); for a card asked
// at least once.
Day due_day(const Card &card);

// The card's predicted recall on `today` (1 on the day of its last answer
// or before it).
double recall_on(const Card &card, Day today);

}  // namespace review::fsrs

#endif
