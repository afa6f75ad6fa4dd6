// The deck a word table and its log make: answers matched to words by their
// stored texts, a log out of date order, the questions of a review test
// (the due words by lowest recall, then the new ones in table order, no word
// twice, at most the count asked), and the statistics on a small fixed log.
// Recall values behind the expected orders were worked out by hand from the
// model's formulas: R(30 days, S 2.3065) = 0.668, R(2, 0.212) = 0.698,
// R(28, 10.964) = 0.824.
#include "schedule.h"

#include "review_seed.h"
#include "table_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <string>
#include <vector>

using namespace review;

namespace {

struct Logged {
    std::string word;
    std::string meaning;
    Day day;
    bool right;
    Direction direction = Direction::word_to_meaning;
    int32_t second = 0;
};

constexpr Direction W = Direction::word_to_meaning;
constexpr Direction M = Direction::meaning_to_word;

Deck deck_of(std::vector<Pair> pairs, const std::vector<Logged> &log) {
    Deck deck(std::move(pairs));
    deck.reserve(static_cast<int32_t>(log.size()));
    for (const Logged &a : log) deck.take({a.word, a.meaning, {a.day, a.second}, a.direction, a.right});
    deck.settle();
    return deck;
}

// Table order: ALPHA is there twice; ZETA last.
const std::vector<Pair> greek{{"ALPHA", "1"}, {"BETA", "2"}, {"GAMMA", "3"}, {"DELTA", "4"},
                              {"ALPHA", "1"}, {"EPSILON", "5"}, {"ZETA", "6"}};
const std::vector<Logged> greek_log{
    {"ALPHA", "1", 0, true},                 // due on day 2
    {"BETA", "2", 0, true},   {"BETA", "2", 2, true},  // due on day 13
    {"GAMMA", "3", 0, true, M},              // asked the other way only
    {"DELTA", "4", 29, true},                // due on day 31
    {"ZETA", "6", 28, false},                // due on day 29
};
constexpr Day day_30 = 30;

struct QuestionCase {
    const char *name;
    Direction direction;
    int32_t count;
    std::vector<int32_t> records;
};

void PrintTo(const QuestionCase &c, std::ostream *out) {
    *out << c.name;
}

class ReviewQuestions : public testing::TestWithParam<QuestionCase> {};

TEST_P(ReviewQuestions, AreTheDueWordsByRecallThenTheNewOnesInTableOrder) {
    const QuestionCase &c = GetParam();
    const Deck deck = deck_of(greek, greek_log);
    EXPECT_EQ(review_questions(deck, c.direction, day_30, c.count), c.records);
}

INSTANTIATE_TEST_SUITE_P(
    GreekOnDay30, ReviewQuestions,
    testing::Values(
        // ALPHA (recall 0.668), ZETA (0.698), BETA (0.824); then GAMMA and
        // EPSILON, never asked this way; DELTA is not due, ALPHA's second
        // record is ALPHA again.
        QuestionCase{"AllThatAreDueOrNew", W, 100, {0, 6, 1, 2, 5}},
        QuestionCase{"AsManyAsAsked", W, 4, {0, 6, 1, 2}},
        QuestionCase{"FewerThanTheDue", W, 2, {0, 6}},
        QuestionCase{"None", W, 0, {}},
        QuestionCase{"ANegativeCount", W, -3, {}},
        // The other way, only GAMMA has been asked, and it is due.
        QuestionCase{"TheOtherDirection", M, 100, {2, 0, 1, 3, 5, 6}}),
    [](const auto &c) { return std::string(c.param.name); });

TEST(ReviewQuestions, AskWordsDueLaterOnlyWhenTheirDayComes) {
    const Deck deck = deck_of(greek, greek_log);
    EXPECT_EQ(review_questions(deck, W, 1, 100), (std::vector<int32_t>{2, 5})) << "day 1: nothing due yet";
    EXPECT_EQ(review_questions(deck, W, 2, 100), (std::vector<int32_t>{0, 2, 5})) << "day 2: ALPHA due on the day";
}

TEST(ReviewQuestions, BringInNoMoreNewWordsThanAllowed) {
    const Deck deck = deck_of(greek, greek_log);
    EXPECT_EQ(review_questions(deck, W, day_30, 100, 1), (std::vector<int32_t>{0, 6, 1, 2})) << "GAMMA, not EPSILON";
    EXPECT_EQ(review_questions(deck, W, day_30, 100, 0), (std::vector<int32_t>{0, 6, 1}));
}

// On day 30: DELTA (answered on day 29) is due on day 31, the only word not
// yet due; GAMMA was first answered the other way on day 0.
TEST(Deck, TellsTheNewWordsOfADayAndWhatIsDueNext) {
    const Deck deck = deck_of(greek, greek_log);
    EXPECT_EQ(new_on(deck, W, 29), 1) << "DELTA";
    EXPECT_EQ(new_on(deck, W, 0), 2) << "ALPHA and BETA; BETA's second answer is no new word";
    EXPECT_EQ(new_on(deck, M, 0), 1);
    EXPECT_EQ(ahead_questions(deck, W, day_30), (std::vector<int32_t>{3}));
    const std::optional<NextDue> next = next_due(deck, W);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->day, 2) << "ALPHA, overdue";
    EXPECT_EQ(next->words, 1);
    EXPECT_FALSE(next_due(deck_of(greek, {}), W)) << "nothing asked";
}

// Ahead of time, the soonest due first; on one day, the lowest recall.
TEST(Deck, AsksAheadTheSoonestDueFirst) {
    const Deck deck = deck_of({{"A", "1"}, {"C", "3"}, {"B", "2"}},
                              {{"A", "1", 10, true}, {"B", "2", 9, true}, {"C", "3", 10, false}});
    // A: due on day 12; B and C on day 11, B's recall on day 10 the lower
    // (0.96 a day after its answer; C's is 1 on its day).
    EXPECT_EQ(ahead_questions(deck, W, 10), (std::vector<int32_t>{2, 1, 0}));
}

// A right pick graded Again (a likely guess) counts as no wrong answer.
TEST(Statistics, CountWrongAnswersAsGivenNotAsGraded) {
    Deck deck(std::vector<Pair>{{"A", "1"}});
    deck.take(Answer{"A", "1", {0, 0}, W, true, 1, 5});
    deck.take(Answer{"A", "1", {0, 1}, W, false, 1, 5});
    deck.settle();
    const Statistics stats = statistics(deck, W, 0);
    ASSERT_EQ(stats.most_wrong.size(), 1u);
    EXPECT_EQ(stats.most_wrong[0].wrong, 1);
    EXPECT_EQ(deck.card(0, W).lapses, 1) << "both graded Again for the model";
}

TEST(Deck, MatchesAnswersByTheirExactStoredTexts) {
    const Deck deck = deck_of({{"A", "BC"}, {"AB", "C"}, {"HAUS", "HOUSE"}, {"A", "BC"}},
                              {{"AB", "C", 0, false}, {"haus", "HOUSE", 0, true}, {"HAUS", "HOUSE ", 0, true},
                               {"GONE", "AWAY", 0, true}, {"A", "BC", 0, true}, {"A", "BC", 1, true, M}});
    EXPECT_EQ(deck.records(), 4);
    EXPECT_EQ(deck.words(), 3) << "the pair A / BC twice is one word";
    EXPECT_EQ(deck.word_of(3), deck.word_of(0));
    EXPECT_EQ(deck.first_record(deck.word_of(3)), 0);
    EXPECT_EQ(deck.card(deck.word_of(0), W).reviews, 1);
    EXPECT_EQ(deck.card(deck.word_of(0), M).reviews, 1) << "each direction its own card";
    EXPECT_EQ(deck.card(deck.word_of(1), W).wrong, 1) << "AB / C is not A / BC";
    EXPECT_EQ(deck.card(deck.word_of(2), W).reviews, 0) << "other case or spaces are another pair";
    EXPECT_EQ(deck.unmatched(), 3);
    EXPECT_EQ(deck.answers().size(), 6u);
}

TEST(Deck, KeepsApartEveryPairOfALargeTable) {
    // A dictionary's many meanings of one word, and one meaning of many
    // words: among 200,000 pairs some share their hash, and only their texts
    // tell them apart.
    std::vector<Pair> pairs;
    for (int i = 0; i < 200000; ++i) {
        const std::string other = "TO RUN " + std::to_string(i);
        pairs.push_back(i % 2 ? Pair{"LAUFEN", other} : Pair{other, "LAUFEN"});
    }
    Deck deck(pairs);
    for (const Pair &p : pairs) deck.take({p.word, p.meaning, {0, 0}, W, true});
    ASSERT_EQ(deck.words(), 200000);
    EXPECT_EQ(deck.unmatched(), 0);
    int32_t apart = 0;
    for (int32_t r = 0; r < deck.records(); ++r)
        if (deck.word_of(r) == r && deck.card(r, W).reviews == 1) ++apart;
    EXPECT_EQ(apart, 200000);
}

bool same_card(const fsrs::Card &a, const fsrs::Card &b) {
    return a.stability == b.stability && a.difficulty == b.difficulty && a.last_review == b.last_review &&
           a.reviews == b.reviews && a.lapses == b.lapses && a.wrong == b.wrong;
}

TEST(Deck, TakesALogOutOfDateOrderAsInDateOrder) {
    const uint64_t seed = review_seed();
    std::cout << "seed " << seed << " (REVIEW_SEED=" << seed << " replays it)\n";
    std::mt19937_64 random(seed);
    std::vector<Pair> pairs;
    std::vector<Logged> in_order;
    for (int w = 0; w < 20; ++w) pairs.push_back({"W" + std::to_string(w), "M"});
    for (Day day = 0; day < 200; day += std::uniform_int_distribution<Day>(0, 5)(random))
        for (int k = 0; k < 3; ++k)
            in_order.push_back({pairs[std::uniform_int_distribution<size_t>(0, pairs.size() - 1)(random)].word, "M",
                                day, std::bernoulli_distribution(0.7)(random), k % 2 == 0 ? W : M,
                                std::uniform_int_distribution<int32_t>(0, 86399)(random)});
    std::stable_sort(in_order.begin(), in_order.end(), [](const Logged &a, const Logged &b) {
        return a.day != b.day ? a.day < b.day : a.second < b.second;
    });
    std::vector<Logged> shuffled = in_order;
    std::shuffle(shuffled.begin(), shuffled.end(), random);

    const Deck expected = deck_of(pairs, in_order), deck = deck_of(pairs, shuffled);
    for (int32_t w = 0; w < deck.words(); ++w)
        for (Direction d : {W, M}) EXPECT_TRUE(same_card(deck.card(w, d), expected.card(w, d))) << "word " << w;
}

// Answers dated after today (a clock that was ahead) count as given today:
// the word is asked when an answer today would make it due, not when the
// later date would.
TEST(Deck, TakesAnswersDatedAfterTodayAsGivenToday) {
    const std::vector<Pair> pairs{{"ALPHA", "1"}, {"BETA", "2"}};
    const std::vector<Logged> later{{"ALPHA", "1", 10, true}, {"ALPHA", "1", 25, false}, {"BETA", "2", 40, false}};
    const std::vector<Logged> today{{"ALPHA", "1", 10, true}, {"ALPHA", "1", 20, false}, {"BETA", "2", 20, false}};
    Deck deck(pairs);
    deck.take_later_as_of(20);
    for (const Logged &a : later) deck.take({a.word, a.meaning, {a.day, a.second}, a.direction, a.right});
    deck.settle();
    const Deck expected = deck_of(pairs, today);
    for (int32_t w = 0; w < deck.words(); ++w) EXPECT_TRUE(same_card(deck.card(w, W), expected.card(w, W))) << "word " << w;
    EXPECT_EQ(deck.later_answers(), 2);
    EXPECT_EQ(deck.latest_later_day(), 40);
    EXPECT_EQ(review_questions(deck, W, 21, 10), review_questions(expected, W, 21, 10));
    EXPECT_FALSE(review_questions(deck, W, 21, 10).empty());
    EXPECT_EQ(deck_of(pairs, later).later_answers(), 0);  // without a today, answers are taken as dated
}

// take_log hands the deck a piece of the log at a time, whose words it looks
// up ahead: the cards come out as answer by answer, over pieces of 4,096
// records, with answers of pairs not in the table and out of date order.
TEST(Deck, TakesALogPieceByPieceAsAnswerByAnswer) {
    const uint64_t seed = review_seed();
    std::cout << "seed " << seed << " (REVIEW_SEED=" << seed << " replays it)\n";
    std::mt19937_64 random(seed);
    std::vector<Pair> pairs;
    for (int w = 0; w < 300; ++w) pairs.push_back({"WORD " + std::to_string(w), "MEANING " + std::to_string(w % 7)});
    std::vector<Logged> log;
    for (int i = 0; i < 10000; ++i) {
        const int w = std::uniform_int_distribution<int>(0, 330)(random);  // 300 and above: no longer in the table
        log.push_back({"WORD " + std::to_string(w), "MEANING " + std::to_string(w % 7),
                       i / 50 - std::uniform_int_distribution<Day>(0, 1)(random) * (i % 97 == 0 ? 20 : 0),
                       std::bernoulli_distribution(0.8)(random), i % 3 == 0 ? M : W, i % 50 * 1000});
    }
    const std::vector<int> widths = {24, 24, 8, 5, 1, 1};
    testing_tables::TableSpec file{.fields = {{"WORD", 'C', 24}, {"MEANING", 'C', 24}, {"DATE", 'D', 8}, {"TIME", 'N', 5},
                                              {"DIRECTION", 'C', 1}, {"RIGHT", 'L', 1}}};
    for (const Logged &a : log)
        file.records.push_back(testing_tables::record(
            widths, {a.word, a.meaning, yyyymmdd(a.day), std::to_string(a.second), a.direction == W ? "W" : "M", a.right ? "T" : "F"}));
    testing_tables::ScratchDir dir;
    testing_tables::write_table(dir / "data.log.d", file);
    auto opened = ReviewLog::open((dir / "data.log.d").string());
    ASSERT_NE(opened, nullptr);
    Deck deck(pairs);
    take_log(*opened, deck);

    const Deck expected = deck_of(pairs, log);
    EXPECT_EQ(deck.unmatched(), expected.unmatched());
    EXPECT_GT(deck.unmatched(), 0);
    EXPECT_EQ(deck.answers().size(), log.size());
    for (int32_t w = 0; w < deck.words(); ++w)
        for (Direction d : {W, M}) EXPECT_TRUE(same_card(deck.card(w, d), expected.card(w, d))) << "word " << w;
}

TEST(Deck, KeepsTheLogOrderOfAnswersGivenAtOneMoment) {
    // A right then a wrong answer at one moment, and an earlier answer after
    // them in the log, which sends the card to be worked out again.
    const Deck deck = deck_of({{"X", "Y"}}, {{"X", "Y", 5, true, W, 100}, {"X", "Y", 5, false, W, 100}, {"X", "Y", 3, true}});
    fsrs::Card expected;
    fsrs::Model().answer(expected, 3, fsrs::Grade::good);
    fsrs::Model().answer(expected, 5, fsrs::Grade::good);
    fsrs::Model().answer(expected, 5, fsrs::Grade::again);
    EXPECT_TRUE(same_card(deck.card(0, W), expected));
}

// Word P0 twice in the table, P4 never asked, and answers of a pair no
// longer there; on day 100:
//   P0: wrong (90), wrong (91), right (95): S 0.970, due on day 96, overdue;
//   P1: right (99): due on 101;  P2: wrong (60): due on 61, overdue;
//   P3: wrong (100): due on 101;  P1 asked the other way too.
TEST(Statistics, CountWhatTheLogSaysOnOneDay) {
    const Deck deck = deck_of({{"P0", "0"}, {"P1", "1"}, {"P2", "2"}, {"P3", "3"}, {"P0", "0"}, {"P4", "4"}},
                              {{"P2", "2", 60, false},
                               {"P0", "0", 90, false},
                               {"P0", "0", 91, false},
                               {"P0", "0", 95, true},
                               {"GONE", "X", 98, true},
                               {"P1", "1", 99, true},
                               {"P1", "1", 100, false, M},
                               {"P3", "3", 100, false},
                               {"GONE", "X", 105, true}});  // a clock put back since
    const Statistics stats = statistics(deck, W, 100);
    EXPECT_EQ(stats.records, 6);
    EXPECT_EQ(stats.words, 5);
    EXPECT_EQ(stats.never_asked, 1);
    EXPECT_EQ(stats.due, (std::array<int32_t, 8>{2, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(stats.last_7_days.answers, 4);
    EXPECT_EQ(stats.last_7_days.right, 3);
    EXPECT_EQ(stats.last_30_days.answers, 6);
    EXPECT_EQ(stats.last_30_days.right, 3);
    ASSERT_EQ(stats.most_wrong.size(), 3u);
    const std::pair<int32_t, int32_t> most_wrong[] = {{0, 2}, {2, 1}, {3, 1}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(stats.most_wrong[i].record, most_wrong[i].first) << i;
        EXPECT_EQ(stats.most_wrong[i].wrong, most_wrong[i].second) << i;
    }

    const Statistics other_way = statistics(deck, M, 100);
    EXPECT_EQ(other_way.never_asked, 4);
    EXPECT_EQ(other_way.due, (std::array<int32_t, 8>{0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(other_way.last_7_days.answers, 1);
    EXPECT_EQ(other_way.last_7_days.right, 0);
    ASSERT_EQ(other_way.most_wrong.size(), 1u);
    EXPECT_EQ(other_way.most_wrong[0].record, 1);
}

// Word Wk answered wrong on day k, then right on day k + 1: S 1.887, due on
// day k + 3; but W0 and W1 are answered wrong twelve times on their day,
// which takes S to its floor, and fall due a day after the right answer.
TEST(Statistics, CountDueDaysAWeekAheadAndShowTenWordsMostWrong) {
    std::vector<Pair> pairs;
    std::vector<Logged> log;
    for (int k = 0; k < 14; ++k) {
        pairs.push_back({"W" + std::to_string(k), "M"});
        for (int i = 0; i < (k < 2 ? 12 : 1); ++i) log.push_back({pairs.back().word, "M", k, false});
        log.push_back({pairs.back().word, "M", k + 1, true});
    }
    const Statistics stats = statistics(deck_of(pairs, log), W, 8);
    // Due by day 8: W0 (day 2), W1 (3), W2 to W5 (5 to 8); then W6 to W12 on
    // days 9 to 15; W13 on day 16, more than a week on.
    EXPECT_EQ(stats.due, (std::array<int32_t, 8>{6, 1, 1, 1, 1, 1, 1, 1}));
    ASSERT_EQ(stats.most_wrong.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(stats.most_wrong[i].record, static_cast<int32_t>(i)) << "most first, then equal counts in table order";
        EXPECT_EQ(stats.most_wrong[i].wrong, i < 2 ? 12 : 1) << i;
    }
}

}  // namespace

namespace {

// A session's answers after a log's go into the room take_log made: the
// first of them does not copy every answer held (twice the memory at that
// moment, and a pause on a long log).
TEST(Deck, TakesASessionsAnswersWithoutCopyingTheLogs) {
    testing_tables::TableSpec file{.fields = {{"WORD", 'C', 24}, {"MEANING", 'C', 24}, {"DATE", 'D', 8}, {"TIME", 'N', 5},
                                              {"DIRECTION", 'C', 1}, {"RIGHT", 'L', 1}}};
    for (int i = 0; i < 1000; ++i)
        file.records.push_back(testing_tables::record({24, 24, 8, 5, 1, 1}, {"SUN", "SOLEIL", "20261201", "100", "W", "T"}));
    testing_tables::ScratchDir dir;
    testing_tables::write_table(dir / "data.log.d", file);
    auto log = ReviewLog::open((dir / "data.log.d").string());
    ASSERT_NE(log, nullptr);
    Deck deck(std::vector<Pair>{{"SUN", "SOLEIL"}});
    take_log(*log, deck);
    const Deck::Taken *held = deck.answers().data();
    for (int64_t i = 0; i < answers_of_a_session; ++i) deck.take(Answer{"SUN", "SOLEIL", {day_from_yyyymmdd("20261225").value(), 100}, W, true});
    EXPECT_EQ(deck.answers().size(), 1000 + static_cast<size_t>(answers_of_a_session));
    EXPECT_EQ(deck.answers().data(), held);
}

}  // namespace
