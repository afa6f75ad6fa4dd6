// The simulated learner: exponential forgetting per word, answered day by
// day as the scheduler makes the words due.
#include "simulated_learner.h"

#include <algorithm>
#include <cmath>

namespace simulated {

using review::fsrs::Grade;

Simulation::Simulation(const Learner &learner, uint64_t seed) : learner_(learner), random_(seed) {
    std::lognormal_distribution<double> difficulty(0, 0.35);
    words_.resize(static_cast<size_t>(learner.words));
    for (Word &w : words_) w.difficulty = std::clamp(difficulty(random_), 0.5, 2.0);
}

Grade Simulation::answer(Word &word) {
    const auto chance = [&](double p) { return std::bernoulli_distribution(std::clamp(p, 0.0, 1.0))(random_); };
    double recall = 0;
    if (!word.started) {
        recall = 0.35 / word.difficulty;  // known at first sight
        word.half_life = learner_.rate * 1.2 / word.difficulty;
    } else {
        recall = std::exp(-static_cast<double>(today_ - word.last) / word.half_life);
    }
    const bool right = chance(recall);
    if (!word.started) {
        if (right) word.half_life *= 3;
    } else if (right) {
        word.half_life *= 1 + learner_.rate * 1.6 / word.difficulty * (0.4 + (1 - recall));
    } else {
        word.half_life = std::max(0.3, word.half_life * 0.35);
    }
    word.started = true;
    word.last = today_;
    if (!right) return Grade::again;
    if (!learner_.all_grades) return Grade::good;
    if (recall > 0.9 && chance(0.5)) return Grade::easy;
    if (recall < 0.6 && chance(0.5)) return Grade::hard;
    return Grade::good;
}

void Simulation::run(int32_t days, const review::fsrs::Model &model) {
    std::uniform_real_distribution<double> stretch(-learner_.schedule_noise, learner_.schedule_noise);
    for (int32_t d = 0; d < days; ++d, ++today_) {
        int32_t new_today = 0;
        for (size_t i = 0; i < words_.size(); ++i) {
            Word &w = words_[i];
            if (w.started ? w.due > today_ : (new_today >= learner_.new_per_day)) continue;
            if (!w.started) ++new_today;
            const double predicted = w.started ? model.recall_on(w.card, today_) : 1.0;
            const Grade grade = answer(w);
            model.answer(w.card, today_, grade);
            const double days_on = model.interval(w.card.stability) * (1 + stretch(random_));
            w.due = today_ + std::max<review::Day>(1, static_cast<review::Day>(std::lround(days_on)));
            answers_.push_back({static_cast<int32_t>(i), today_, grade, predicted});
        }
    }
}

review::optimiser::Histories histories_of(const std::vector<Answer> &answers) {
    std::vector<std::vector<size_t>> by_word;
    for (size_t a = 0; a < answers.size(); ++a) {
        const auto w = static_cast<size_t>(answers[a].word);
        if (by_word.size() <= w) by_word.resize(w + 1);
        by_word[w].push_back(a);
    }
    review::optimiser::Histories h;
    std::vector<size_t> step_of(answers.size());
    for (const std::vector<size_t> &mine : by_word) {
        std::vector<review::optimiser::Step> steps;
        for (size_t k = 0; k < mine.size(); ++k) {
            step_of[mine[k]] = h.steps.size() + k;
            const review::Day elapsed = k == 0 ? 0 : answers[mine[k]].day - answers[mine[k - 1]].day;
            steps.push_back({elapsed, answers[mine[k]].grade, false});
        }
        h.add(steps);
    }
    review::optimiser::hold_out_latest(h, step_of, review::optimiser::held_out_share);
    return h;
}

}  // namespace simulated
