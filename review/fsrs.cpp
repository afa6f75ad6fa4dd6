// The scheduler's side of the model: the formulas on double with the given
// parameters, the interval for the desired retention, and a card's answers.
#include "fsrs.h"

#include <algorithm>

namespace review::fsrs {

bool within_bounds(const Parameters &w) {
    for (size_t i = 0; i < parameter_count; ++i)
        if (!(w[i] >= parameter_bounds[i].first && w[i] <= parameter_bounds[i].second)) return false;
    return true;
}

Model::Model(const Parameters &w, double retention)
    : formulas_(w), retention_(retention),
      interval_scale_((std::pow(retention, 1 / formulas_.decay()) - 1) / formulas_.factor()) {}

double Model::retrievability(int64_t elapsed_days, double stability) const {
    return formulas_.retrievability(static_cast<double>(elapsed_days), stability);
}

Memory Model::next_memory(Memory memory, int64_t elapsed_days, Grade grade) const {
    return formulas_.next_memory(memory, static_cast<double>(elapsed_days), grade);
}

int32_t Model::interval(double stability) const {
    const double days = std::round(stability * interval_scale_);
    return days < 1 ? 1 : days > max_interval ? max_interval : static_cast<int32_t>(days);
}

void Model::answer(Card &card, Day day, Grade grade) const {
    Memory memory;
    if (card.reviews == 0) {
        memory = first_memory(grade);
    } else {
        memory = next_memory({card.stability, card.difficulty}, std::max<int64_t>(0, int64_t{day} - card.last_review), grade);
        if (grade == Grade::again) ++card.lapses;
        day = std::max(day, card.last_review);
    }
    card.stability = memory.stability;
    card.difficulty = memory.difficulty;
    card.last_review = day;
    ++card.reviews;
    if (grade == Grade::again) ++card.wrong;
}

Day Model::due_day(const Card &card) const {
    return card.last_review + interval(card.stability);
}

double Model::recall_on(const Card &card, Day today) const {
    return retrievability(std::max<int64_t>(0, int64_t{today} - card.last_review), card.stability);
}

}  // namespace review::fsrs
