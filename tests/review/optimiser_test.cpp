// The optimiser on generated histories: reviews drawn from the model itself
// with parameters far from the defaults, whose log loss a fit must come
// near; the first stabilities from second answers of a known recall; a
// simulated learner whose memory is not the model, where the fit must
// predict the held-out answers better than the defaults; the held-out share
// and the measures on hand-worked cards.
#include "optimiser.h"
#include "review_seed.h"
#include "simulated_learner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <random>

using namespace review;
using optimiser::Histories;
using optimiser::Part;
using optimiser::Step;

namespace {

constexpr fsrs::Parameters truth = {0.6,  1.5,  4.5, 15.0, 5.0,  1.1,  1.6,  0.02, 1.3,  0.25, 1.2,
                                    2.0,  0.12, 0.35, 2.2, 0.6,  1.8,  0.5,  0.09, 0.06, 0.35};

// Cards answered on gaps of 1 to 40 days, each answer recalled with the
// chance the model with `w` predicts, graded Good when recalled (or, with
// `all_grades`, Hard, Good or Easy at random) and Again when not.
Histories drawn_from_model(const fsrs::Parameters &w, std::mt19937_64 &random, int cards, bool all_grades) {
    const fsrs::Formulas<double> f(w);
    Histories h;
    std::vector<std::pair<Day, size_t>> when;  // day, step: for the held-out share
    std::uniform_int_distribution<int32_t> gap(1, 40), start(0, 200), length(2, 12), right_grade(2, 4);
    for (int c = 0; c < cards; ++c) {
        std::vector<Step> steps;
        Day day = start(random);
        fsrs::Grade grade = std::bernoulli_distribution(0.7)(random) ? fsrs::Grade::good : fsrs::Grade::again;
        fsrs::Memory memory = f.first_memory(grade);
        steps.push_back({0, grade, false});
        when.emplace_back(day, h.steps.size());
        const int n = length(random);
        for (int i = 1; i < n; ++i) {
            const int32_t elapsed = gap(random);
            day += elapsed;
            const double recall = f.retrievability(elapsed, memory.stability);
            grade = !std::bernoulli_distribution(recall)(random) ? fsrs::Grade::again
                    : all_grades                                ? static_cast<fsrs::Grade>(right_grade(random))
                                                                : fsrs::Grade::good;
            memory = f.next_memory_at(memory, recall, grade);
            when.emplace_back(day, h.steps.size() + steps.size());
            steps.push_back({elapsed, grade, false});
        }
        h.add(steps);
    }
    std::stable_sort(when.begin(), when.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<size_t> order;
    for (const auto &[day, step] : when) order.push_back(step);
    optimiser::hold_out_latest(h, order, optimiser::held_out_share);
    return h;
}

TEST(Optimiser, ComesNearTheLossOfTheParametersTheReviewsWereDrawnFrom) {
    const uint64_t seed = review_seed();
    std::cout << "seed " << seed << " (REVIEW_SEED=" << seed << " replays it)\n";
    for (bool all_grades : {false, true}) {
        std::mt19937_64 random(seed);
        const Histories h = drawn_from_model(truth, random, 3000, all_grades);
        const fsrs::Parameters fitted = optimiser::fit(h, Part::all);
        const double of_truth = optimiser::measure(h, truth, Part::all).log_loss;
        const double of_fit = optimiser::measure(h, fitted, Part::all).log_loss;
        const double of_defaults = optimiser::measure(h, fsrs::default_parameters, Part::all).log_loss;
        std::cout << (all_grades ? "all grades" : "Again and Good") << ": " << h.reviews << " reviews, log loss of the truth "
                  << of_truth << ", the fit " << of_fit << ", the defaults " << of_defaults << "\n";
        EXPECT_TRUE(fsrs::within_bounds(fitted));
        // Most of the way from the defaults' loss to the truth's.
        EXPECT_LT(of_fit - of_truth, 0.3 * (of_defaults - of_truth)) << all_grades;
    }
}

// Second answers a day after a first Good, recalled as a first stability of
// 5 days predicts, and after a first Again as one of 0.5 predicts: the fit
// finds both; Hard and Easy, never given first, follow them, in order.
TEST(Optimiser, FitsTheFirstStabilitiesToTheSecondAnswers) {
    const fsrs::Formulas<double> f(fsrs::default_parameters);
    Histories h;
    for (const auto &[grade, stability] : {std::pair{fsrs::Grade::good, 5.0}, std::pair{fsrs::Grade::again, 0.5}}) {
        for (int32_t days : {1, 3, 7}) {
            const int recalled = static_cast<int>(std::lround(f.retrievability(days, stability) * 400));
            for (int i = 0; i < 400; ++i)
                h.add({{0, grade, false}, {days, i < recalled ? fsrs::Grade::good : fsrs::Grade::again, false}});
        }
    }
    const fsrs::Parameters fitted = optimiser::fit(h, Part::all);
    EXPECT_NEAR(fitted[0], 0.5, 0.5 * 0.05);
    EXPECT_NEAR(fitted[2], 5.0, 5.0 * 0.05);
    EXPECT_LE(fitted[0], fitted[1]);
    EXPECT_LE(fitted[1], fitted[2]);
    EXPECT_LE(fitted[2], fitted[3]);
}

TEST(Optimiser, FitOfASimulatedLearnerPredictsTheHeldOutAnswersBetter) {
    const uint64_t seed = review_seed();
    std::cout << "seed " << seed << " (REVIEW_SEED=" << seed << " replays it)\n";
    simulated::Simulation simulation({.words = 400, .new_per_day = 10, .rate = 0.6, .schedule_noise = 0.3}, seed);
    simulation.run(120, fsrs::Model());
    const Histories h = simulated::histories_of(simulation.answers());
    ASSERT_GE(h.reviews, optimiser::min_reviews);
    const optimiser::Outcome outcome = optimiser::tune(h);
    std::cout << h.reviews << " reviews, " << h.held_out_reviews << " held out; log loss there: defaults "
              << outcome.defaults_held_out.log_loss << ", fit " << outcome.fitted_held_out.log_loss << "\n";
    EXPECT_TRUE(outcome.fitted_kept);
    EXPECT_LT(outcome.fitted_held_out.log_loss, outcome.defaults_held_out.log_loss);
    EXPECT_LT(outcome.fitted_all.log_loss, outcome.defaults_all.log_loss);
    EXPECT_LT(outcome.fitted_all.rmse_bins, outcome.defaults_all.rmse_bins);
    EXPECT_TRUE(fsrs::within_bounds(outcome.kept));
}

// A learner who recalled every review until the held-out ones and none of
// those: the fit, surer of recall than the defaults, predicts the held-out
// reviews worse, and the defaults stay.
TEST(Optimiser, KeepsTheDefaultsWhenTheFitPredictsTheLatestReviewsWorse) {
    std::mt19937_64 random(review_seed());
    Histories h = drawn_from_model(fsrs::default_parameters, random, 300, false);
    for (size_t c = 0; c < h.cards(); ++c)
        for (size_t s = h.start[c] + 1; s < h.start[c + 1]; ++s)
            h.steps[s].grade = h.steps[s].held_out ? fsrs::Grade::again : fsrs::Grade::good;
    const optimiser::Outcome outcome = optimiser::tune(h);
    EXPECT_GT(outcome.fitted_held_out.log_loss, outcome.defaults_held_out.log_loss);
    EXPECT_FALSE(outcome.fitted_kept);
    EXPECT_EQ(outcome.kept, fsrs::default_parameters);
}

TEST(Optimiser, HoldsOutTheLatestFifthOfTheReviews) {
    Histories h;
    // Two cards: first answers, then reviews on alternate days, the later
    // card's a day after the other's.
    for (int card = 0; card < 2; ++card) {
        std::vector<Step> steps{{0, fsrs::Grade::good, false}};
        for (int i = 0; i < 5; ++i) steps.push_back({2, fsrs::Grade::good, false});
        h.add(steps);
    }
    // By date: card 0's step k on day 2k, card 1's on day 2k + 1.
    std::vector<size_t> order;
    for (size_t k = 0; k < 6; ++k) order.insert(order.end(), {k, 6 + k});
    optimiser::hold_out_latest(h, order, 0.2);
    EXPECT_EQ(h.reviews, 10);
    EXPECT_EQ(h.held_out_reviews, 2);
    std::vector<bool> held;
    for (const Step &s : h.steps) held.push_back(s.held_out);
    EXPECT_EQ(held, (std::vector<bool>{false, false, false, false, false, true, false, false, false, false, false, true}));
}

TEST(Optimiser, MeasuresLogLossAndRmseOfBins) {
    // One card: Good, then after 2 days Good, after 10 days Again. Same-day
    // repeats are no reviews.
    Histories h;
    h.add({{0, fsrs::Grade::good, false}, {0, fsrs::Grade::good, false}, {2, fsrs::Grade::good, false},
           {10, fsrs::Grade::again, false}});
    const fsrs::Model model;
    fsrs::Card card;
    model.answer(card, 0, fsrs::Grade::good);
    model.answer(card, 0, fsrs::Grade::good);
    const double first = model.retrievability(2, card.stability);
    model.answer(card, 2, fsrs::Grade::good);
    const double second = model.retrievability(10, card.stability);
    const optimiser::Measure m = optimiser::measure(h, fsrs::default_parameters, Part::all);
    EXPECT_EQ(m.reviews, 2);
    EXPECT_NEAR(m.log_loss, (-std::log(first) - std::log(1 - second)) / 2, 1e-12);
    // Each review alone in its bin: the root of the mean squared error.
    EXPECT_NEAR(m.rmse_bins, std::sqrt((std::pow(1 - first, 2) + std::pow(second, 2)) / 2), 1e-12);
}

}  // namespace
