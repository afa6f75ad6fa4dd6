// The simulated learner: exponential forgetting per word, answered day by
// day as the scheduler makes the words due.
#include "simulated_learner.h"

#include "log.h"
#include "table_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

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
        word.half_life = learner_.rate * 2.5 / word.difficulty;
    } else {
        recall = std::exp(-static_cast<double>(today_ - word.last) / word.half_life);
    }
    const bool right = chance(recall);
    if (!word.started) {
        if (right) word.half_life *= 3;
    } else if (right) {
        word.half_life *= 1 + learner_.rate * 3 / word.difficulty * (0.3 + (1 - recall));
    } else {
        word.half_life = std::max(0.5, word.half_life * 0.4);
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

void write_table_and_log(const std::string &table, int32_t words, const std::vector<Answer> &answers) {
    constexpr int width = 12;
    std::vector<std::string> records;
    for (int32_t w = 1; w <= words; ++w)
        records.push_back(testing_tables::record({width, width}, {"W" + std::to_string(w), "M" + std::to_string(w)}));
    testing_tables::write_table(table, {{{"WORD", 'C', width}, {"MEANING", 'C', width}}, records, true});

    const std::string log_path = review::log_path(table);
    ASSERT_NE(review::ReviewLog::open_or_create(log_path, width, width), nullptr) << log_path;
    DBF d{};
    ASSERT_NE(db_open(log_path.c_str(), &d), nullptr) << log_path;
    const auto fields = db_fcount(&d);
    std::map<std::string, size_t> at;
    for (int16_t f = 0; f < static_cast<int16_t>(fields); ++f) {
        DBF_FIELD_INFO info{};
        ASSERT_EQ(db_field(&d, f, &info), 0);
        at[info.name] = static_cast<size_t>(f);
    }
    std::vector<std::string> texts(answers.size() * fields);
    review::Day day = 0;
    int32_t second = 0;
    for (size_t a = 0; a < answers.size(); ++a) {
        const Answer &answer = answers[a];
        second = answer.day == day ? second + 1 : 8 * 3600;
        day = answer.day;
        std::string *row = &texts[a * fields];
        row[at["WORD"]] = "W" + std::to_string(answer.word + 1);
        row[at["MEANING"]] = "M" + std::to_string(answer.word + 1);
        row[at["DATE"]] = review::yyyymmdd(answer.day);
        row[at["TIME"]] = std::to_string(second);
        row[at["DIRECTION"]] = "W";
        row[at["RIGHT"]] = answer.grade == Grade::again ? "F" : "T";
    }
    std::vector<const char *> pointers;
    for (const std::string &t : texts) pointers.push_back(t.c_str());
    ASSERT_EQ(db_append_records(&d, pointers.data(), static_cast<int32_t>(answers.size()), fields), 0);
    ASSERT_EQ(db_close(&d), 0);
}

}  // namespace simulated
