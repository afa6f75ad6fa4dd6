// The memory model that decides when a word is asked again: FSRS-6 on whole
// days and without short-term steps, with its 21 parameters given as a value
// (the published defaults, or those `words tune` fitted to the learner).
// A card (one word in one direction) has a stability S, the days after which
// its predicted recall falls to 90 %, and a difficulty D from 1 to 10. Each
// answer moves both by its grade: Again (1, wrong), Hard (2), Good (3) or
// Easy (4). A card is due when its recall is predicted to have fallen to the
// desired retention: S days after its last answer at 90 % (rounded, at least
// one day), sooner for a higher retention, later for a lower one. Its state
// is never stored: it is worked out again from its answers, in date order,
// every time.
//
// The formulas are written once, in Formulas<T>, for any number type with
// the arithmetic of double and exp and pow found by argument-dependent
// lookup: the scheduler runs them on double, the optimiser on numbers that
// carry their derivatives with respect to the parameters.
#ifndef REVIEW_FSRS_H
#define REVIEW_FSRS_H

#include "clock.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace review::fsrs {

inline constexpr size_t parameter_count = 21;
using Parameters = std::array<double, parameter_count>;

// w0 ... w20, the defaults fitted on the reviews of ten thousand learners.
inline constexpr Parameters default_parameters = {0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194,
                                                  0.001,  1.8722, 0.1666, 0.796,  1.4835, 0.0614, 0.2629,
                                                  1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};

// The published range of each parameter, lowest and highest, as an
// optimiser keeps them and a settings file is held to.
inline constexpr std::array<std::pair<double, double>, parameter_count> parameter_bounds = {{
    {0.001, 100}, {0.001, 100}, {0.001, 100}, {0.001, 100},  // w0-w3: the first stability of each grade
    {1, 10},      {0.001, 4},   {0.001, 4},   {0.001, 0.75}, // w4-w7: difficulty
    {0, 4.5},     {0, 0.8},     {0.001, 3.5},                // w8-w10: stability after a right answer
    {0.001, 5},   {0.001, 0.25}, {0.001, 0.9}, {0, 4},       // w11-w14: stability after a wrong one
    {0, 1},       {1, 6},                                    // w15, w16: Hard's penalty, Easy's bonus
    {0, 2},       {0, 2},       {0, 0.8},                    // w17-w19: short-term steps (unused here)
    {0.1, 0.8},                                              // w20: the forgetting curve's decay
}};

// Whether every parameter is a number within its bounds.
bool within_bounds(const Parameters &w);

inline constexpr double default_retention = 0.9;
inline constexpr double min_retention = 0.70;
inline constexpr double max_retention = 0.97;
inline constexpr double min_stability = 0.001;
inline constexpr double max_stability = 36500;
inline constexpr double min_difficulty = 1;
inline constexpr double max_difficulty = 10;
inline constexpr int32_t max_interval = 36500;  // days

enum class Grade : uint8_t { again = 1, hard = 2, good = 3, easy = 4 };

// The formulas call these unqualified, so that a number type of its own
// brings its own by argument-dependent lookup.
using std::exp;
using std::pow;

// The value a number of type T holds (for double, itself): what the clamps
// compare, so that a clamped number carries no derivative it lacks.
inline double value_of(double x) {
    return x;
}

template <class T>
struct MemoryOf {
    T stability;
    T difficulty;
};
using Memory = MemoryOf<double>;

// The model's formulas on numbers of type T, given parameters of that type.
template <class T>
class Formulas {
public:
    explicit Formulas(const std::array<T, parameter_count> &w)
        : w_(w), decay_(-w[20]), factor_(pow(T(0.9), 1 / decay_) - 1), growth_(exp(w[8])),
          easy_difficulty_(initial_difficulty(4)) {}

    const std::array<T, parameter_count> &parameters() const { return w_; }
    const T &decay() const { return decay_; }
    const T &factor() const { return factor_; }

    // R(t, S) = (1 + FACTOR t / S)^DECAY: the predicted chance of recall t
    // days after the last answer; 1 at t = 0, 0.9 at t = S.
    T retrievability(double elapsed_days, const T &stability) const {
        return pow(1 + factor_ * elapsed_days / stability, decay_);
    }

    // The memory after the first answer: S0 = w[G-1], D0(G) clamped.
    MemoryOf<T> first_memory(Grade grade) const {
        return {w_[static_cast<size_t>(grade) - 1],
                clamped(initial_difficulty(grade_value(grade)), min_difficulty, max_difficulty)};
    }

    // The memory after a later answer `elapsed_days` (0 or more) after the
    // one before. A right answer on the day of the one before keeps S; a
    // wrong one never raises it.
    MemoryOf<T> next_memory(const MemoryOf<T> &memory, double elapsed_days, Grade grade) const {
        return next_memory_at(memory, retrievability(elapsed_days, memory.stability), grade);
    }

    // As next_memory, given the card's retrievability at the answer.
    MemoryOf<T> next_memory_at(const MemoryOf<T> &memory, const T &recall, Grade grade) const {
        const T stability = grade == Grade::again ? stability_after_lapse(memory, recall)
                                                  : stability_after_recall(memory, recall, grade);
        return {clamped(stability, min_stability, max_stability), next_difficulty(memory.difficulty, grade_value(grade))};
    }

private:
    static double grade_value(Grade grade) { return static_cast<double>(grade); }

    // The number `x` kept within `low` and `high`.
    static T clamped(const T &x, double low, double high) {
        if (value_of(x) < low) return T(low);
        if (value_of(x) > high) return T(high);
        return x;
    }

    // D0(G) = w4 - e^(w5 (G - 1)) + 1, before any clamp.
    T initial_difficulty(double grade) const { return w_[4] - exp(w_[5] * (grade - 1)) + 1; }

    // D moves by -w6 (G - 3), less the nearer it is to 10, then reverts by
    // w7 towards D0(Easy).
    T next_difficulty(const T &difficulty, double grade) const {
        const T moved = difficulty + (10 - difficulty) * (-w_[6] * (grade - 3)) / 9;
        return clamped(w_[7] * easy_difficulty_ + (1 - w_[7]) * moved, min_difficulty, max_difficulty);
    }

    T stability_after_recall(const MemoryOf<T> &memory, const T &recall, Grade grade) const {
        T gain = growth_ * (11 - memory.difficulty) * pow(memory.stability, -w_[9]) * (exp(w_[10] * (1 - recall)) - 1);
        if (grade == Grade::hard) gain = gain * w_[15];
        if (grade == Grade::easy) gain = gain * w_[16];
        return memory.stability * (1 + gain);
    }

    T stability_after_lapse(const MemoryOf<T> &memory, const T &recall) const {
        const T relearned = w_[11] * pow(memory.difficulty, -w_[12]) * (pow(memory.stability + 1, w_[13]) - 1) *
                            exp(w_[14] * (1 - recall));
        return value_of(relearned) < value_of(memory.stability) ? relearned : memory.stability;
    }

    std::array<T, parameter_count> w_;
    T decay_, factor_, growth_, easy_difficulty_;
};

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

// The model as review mode schedules with it: parameters and a desired
// retention (0.70 to 0.97).
class Model {
public:
    explicit Model(const Parameters &w = default_parameters, double retention = default_retention);

    const Parameters &parameters() const { return formulas_.parameters(); }
    double retention() const { return retention_; }

    // R(t, S) for t whole days after the last answer.
    double retrievability(int64_t elapsed_days, double stability) const;
    Memory first_memory(Grade grade) const { return formulas_.first_memory(grade); }
    Memory next_memory(Memory memory, int64_t elapsed_days, Grade grade) const;

    // The days from an answer to the card's next review, when its recall
    // falls to the desired retention r: S / FACTOR (r^(1/DECAY) - 1),
    // rounded, at least 1 and at most 36,500; round(S) at r = 0.9.
    int32_t interval(double stability) const;

    // Takes the card's next answer, given on `day`. Answers come in date
    // order; one dated before the last counts as given on the day of the last.
    void answer(Card &card, Day day, Grade grade) const;

    // The day the card is due: its last review + interval(S); for a card
    // asked at least once.
    Day due_day(const Card &card) const;

    // The card's predicted recall on `today` (1 on the day of its last
    // answer or before it).
    double recall_on(const Card &card, Day today) const;

private:
    Formulas<double> formulas_;
    double retention_;
    double interval_scale_;  // (r^(1/DECAY) - 1) / FACTOR: 1 at r = 0.9
};

}  // namespace review::fsrs

#endif
