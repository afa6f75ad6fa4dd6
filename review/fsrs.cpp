// FSRS-6 on whole days: the forgetting curve, the first memory of a card,
// the memory after each later answer, and the interval to the next review,
// each as the model's formulas give it, with D kept within 1 to 10 and S
// within 0.001 to 36,500.
#include "fsrs.h"

#include <algorithm>
#include <cmath>

namespace review::fsrs {

namespace {

const double decay = -w[20];
const double factor = std::pow(0.9, 1 / decay) - 1;
const double growth = std::exp(w[8]);  // e^w8, of every right answer's S

double grade_value(Grade grade) {
    return static_cast<double>(grade);
}

// D0(G) = w4 - e^(w5 (G - 1)) + 1, before any clamp.
double initial_difficulty(double grade) {
    return w[4] - std::exp(w[5] * (grade - 1)) + 1;
}

const double easy_difficulty = initial_difficulty(4);  // the level D reverts to

double clamped_stability(double stability) {
    return std::clamp(stability, min_stability, max_stability);
}

double next_difficulty(double difficulty, double grade) {
    const double moved = difficulty + (10 - difficulty) * (-w[6] * (grade - 3)) / 9;
    return std::clamp(w[7] * easy_difficulty + (1 - w[7]) * moved, min_difficulty, max_difficulty);
}

double stability_after_recall(Memory memory, double recall) {
    return memory.stability * (1 + growth * (11 - memory.difficulty) * std::pow(memory.stability, -w[9]) *
                                       (std::exp(w[10] * (1 - recall)) - 1));
}

double stability_after_lapse(Memory memory, double recall) {
    const double relearned = w[11] * std::pow(memory.difficulty, -w[12]) *
                             (std::pow(memory.stability + 1, w[13]) - 1) * std::exp(w[14] * (1 - recall));
    return std::min(memory.stability, relearned);
}

}  // namespace

double retrievability(int64_t elapsed_days, double stability) {
    return std::pow(1 + factor * static_cast<double>(elapsed_days) / stability, decay);
}

Memory first_memory(Grade grade) {
    const double g = grade_value(grade);
    return {w[static_cast<size_t>(grade) - 1], std::clamp(initial_difficulty(g), min_difficulty, max_difficulty)};
}

Memory next_memory(Memory memory, int64_t elapsed_days, Grade grade) {
    const double recall = retrievability(elapsed_days, memory.stability);
    const double stability = grade == Grade::good ? stability_after_recall(memory, recall)
                                                  : stability_after_lapse(memory, recall);
    return {clamped_stability(stability), next_difficulty(memory.difficulty, grade_value(grade))};
}

int32_t interval(double stability) {
    const double days = std::round(stability);
    return days < 1 ? 1 : days > max_interval ? max_interval : static_cast<int32_t>(days);
}

void answer(Card &card, Day day, bool right) {
    const Grade grade = right ? Grade::good : Grade::again;
    Memory memory;
    if (card.reviews == 0) {
        memory = first_memory(grade);
    } else {
        memory = next_memory({card.stability, card.difficulty}, std::max<int64_t>(0, int64_t{day} - card.last_review), grade);
        if (!right) ++card.lapses;
        day = std::max(day, card.last_review);
    }
    card.stability = memory.stability;
    card.difficulty = memory.difficulty;
    card.last_review = day;
    ++card.reviews;
    if (!right) ++card.wrong;
}

Day due_day(const Card &card) {
    return card.last_review + interval(card.stability);
}

double recall_on(const Card &card, Day today) {
    return retrievability(std::max<int64_t>(0, int64_t{today} - card.last_review), card.stability);
}

}  // namespace review::fsrs
