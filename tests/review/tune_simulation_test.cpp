// The directions docs/learning.md states of review mode's grading, measured
// as tune_simulation grading measures them (a simulated learner answering
// review mode's deck, questions and grades for a year), over 16 seeds
// from REVIEW_SEED or a fresh one, printed. The margins hold on every run
// of 200 seeds tried; one that fails names its seed to replay.
#include "review_seed.h"
#include "simulated_learner.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

constexpr int seeds = 16;
constexpr int32_t days = 365;

const simulated::Learner average{.words = 400, .new_per_day = 10, .rate = 1.0};
const simulated::Learner few_questions{.words = 400, .new_per_day = 10, .rate = 1.0, .questions_a_day = 15};

struct Means {
    double known = 0, questions_a_day = 0, rmse = 0;
};

Means means_of(const simulated::Learner &learner, const simulated::Asking &asking, uint64_t first_seed) {
    Means m;
    for (int k = 0; k < seeds; ++k) {
        const simulated::Year y = simulated::year_of_review(learner, asking, first_seed + static_cast<uint64_t>(k), days);
        m.known += y.known / seeds;
        m.questions_a_day += y.questions_a_day / seeds;
        m.rmse += y.rmse / seeds;
    }
    return m;
}

class GradingSimulation : public testing::Test {
protected:
    void SetUp() override {
        std::cout << "seeds " << first_seed << " and the " << seeds - 1 << " after it (REVIEW_SEED=" << first_seed
                  << " replays them)\n";
    }
    const uint64_t first_seed = review_seed();
};

// A right pick of a new word graded Again (grade_for) against Good.
TEST_F(GradingSimulation, GuessRuleCostsNoWordsAndAsksFewerQuestions) {
    const Means rule = means_of(average, {}, first_seed), good = means_of(average, {.first_pick_good = true}, first_seed);
    EXPECT_GE(rule.known, good.known - 4) << "the average learner knows no fewer words, within 1 % of the 400";
    EXPECT_LT(rule.questions_a_day, good.questions_a_day);
    EXPECT_LT(rule.rmse, good.rmse) << "predicted recall nearer the true recall of the due reviews";

    const Means few_rule = means_of(few_questions, {}, first_seed);
    const Means few_good = means_of(few_questions, {.first_pick_good = true}, first_seed);
    EXPECT_GT(few_rule.known, few_good.known) << "15 questions a day: more words known with the rule";
}

TEST_F(GradingSimulation, TypedAnswersKeepMoreWordsThanFiveChoices) {
    const Means typed = means_of(average, {.choices = 0}, first_seed), picked = means_of(average, {}, first_seed);
    EXPECT_GT(typed.known, picked.known);
    EXPECT_LT(typed.rmse, picked.rmse);
}

}  // namespace
