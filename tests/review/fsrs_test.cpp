// The memory model on worked values: each expected S and D was worked out
// by hand from the model's formulas (R(t,S), D0(G), the later reviews' D and
// S, the clamps) with the default parameters, outside this code; the due
// day is the last answer's day + max(1, round(S)), at most 36,500 days on.
#include "fsrs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace review;

namespace {

const fsrs::Model model;  // the default parameters, a desired retention of 0.9

fsrs::Grade grade_of(bool right) {
    return right ? fsrs::Grade::good : fsrs::Grade::again;
}

// Replays histories of answers through fsrs::answer and compares the resulting card with worked
// values. Every history starts from a default Card and is fed in order, since the card carries its
// stability, difficulty, counts and last review from one answer to the next. Further tests take
// retrievability, interval and recall_on by themselves, at points where the result is known or
// must hit a limit.
struct Given {
    Day day;
    bool right;
};

struct WorkedCard {
    const char *name;
    std::vector<Given> answers;
    double stability;
    double difficulty;
    int32_t lapses;
    Day due;
};

void PrintTo(const WorkedCard &c, std::ostream *out) {
    *out << c.name;
}

std::vector<Given> repeated(size_t times, Given answer) {
    return std::vector<Given>(times, answer);
}

// Right answers, each on the day the one before made due: S grows until
// its ceiling, D falls slowly towards its floor.
std::vector<Given> right_whenever_due(size_t times) {
    std::vector<Given> answers;
    fsrs::Card card;
    for (size_t i = 0; i < times; ++i) {
        const Day day = card.reviews == 0 ? 0 : model.due_day(card);
        answers.push_back({day, true});
        model.answer(card, day, fsrs::Grade::good);
    }
    return answers;
}

class WorkedCards : public testing::TestWithParam<WorkedCard> {};

TEST_P(WorkedCards, HaveTheStateTheFormulasGive) {
    const WorkedCard &c = GetParam();
    fsrs::Card card;
    for (const Given &a : c.answers) model.answer(card, a.day, grade_of(a.right));
    EXPECT_NEAR(card.stability, c.stability, c.stability * 1e-9);
    EXPECT_NEAR(card.difficulty, c.difficulty, 1e-9);
    EXPECT_EQ(card.reviews, static_cast<int32_t>(c.answers.size()));
    EXPECT_EQ(card.lapses, c.lapses);
    EXPECT_EQ(card.last_review, c.answers.back().day);
    EXPECT_EQ(model.due_day(card), c.due);
}

INSTANTIATE_TEST_SUITE_P(
    Histories, WorkedCards,
    testing::Values(
        WorkedCard{"FirstRight", {{100, true}}, 2.3065, 2.118103970459015, 0, 102},
        WorkedCard{"FirstWrongIsDueNextDay", {{100, false}}, 0.212, 6.4133, 0, 101},
        WorkedCard{"RightTwoDaysLater", {{0, true}, {2, true}}, 10.964332335820703, 2.1112142357853942, 0, 13},
        WorkedCard{"WrongTenDaysAfterThat", {{0, true}, {2, true}, {12, false}}, 1.522138154964894,
                   7.392238132342694, 1, 14},
        WorkedCard{"RightAfterAFirstWrong", {{0, false}, {1, true}}, 1.8867876195204154, 6.402115069296838, 0, 3},
        WorkedCard{"SecondRightOnTheSameDayKeepsS", {{0, true}, {0, true}}, 2.3065, 2.1112142357853942, 0, 2},
        WorkedCard{"WrongsOnOneDayReachTheFloorOfS", repeated(13, {0, false}), 0.001, 9.977990039156355, 12, 1},
        WorkedCard{"RightsWhenDueReachTheCeilingOfS", right_whenever_due(31), 36500, 1.914381180346071, 0,
                   788615 + 36500}),
    [](const auto &c) { return std::string(c.param.name); });

TEST(Retrievability, IsTheDesiredRetentionAfterSDaysAndOneOnTheDay) {
    for (double stability : {0.5, 1.0, 2.3065, 10.0, 365.0, 36500.0}) {
        EXPECT_NEAR(model.retrievability(0, stability), 1.0, 1e-12) << stability;
        if (stability == std::floor(stability)) {
            EXPECT_NEAR(model.retrievability(static_cast<int64_t>(stability), stability), fsrs::default_retention, 1e-12)
                << stability;
        }
    }
    EXPECT_NEAR(model.retrievability(30, 10), 0.8093881035731708, 1e-12);
}

TEST(Interval, IsSRoundedWithinOneDayAndAHundredYears) {
    const std::pair<double, int32_t> cases[] = {{0.001, 1}, {0.49, 1}, {1.49, 1}, {1.5, 2}, {2.3065, 2},
                                                {10.96, 11}, {36499.6, 36500}, {36500, 36500}, {1e12, 36500}};
    for (const auto &[stability, days] : cases) EXPECT_EQ(model.interval(stability), days) << stability;
}

// S / FACTOR (r^(1/DECAY) - 1), worked out outside this code: longer for a
// lower desired retention, shorter for a higher one, at least a day.
TEST(Interval, ReachesTheDesiredRetention) {
    const struct {
        double retention, stability;
        int32_t days;
    } cases[] = {{0.8, 10, 33}, {0.97, 10, 2}, {0.7, 100, 929}, {0.95, 0.3, 1}, {0.7, 20000, 36500}};
    for (const auto &c : cases) {
        const fsrs::Model at(fsrs::default_parameters, c.retention);
        EXPECT_EQ(at.interval(c.stability), c.days) << c.retention << " " << c.stability;
    }
}

TEST(Recall, FallsWithTheDaysSinceTheLastAnswer) {
    fsrs::Card card;
    model.answer(card, 1000, fsrs::Grade::good);
    EXPECT_EQ(model.recall_on(card, 999), 1.0) << "a day before the answer counts as its day";
    EXPECT_EQ(model.recall_on(card, 1000), 1.0);
    double before = 1.0;
    for (Day today = 1001; today < 1100; ++today) {
        const double recall = model.recall_on(card, today);
        EXPECT_LT(recall, before) << today;
        before = recall;
    }
}

}  // namespace
