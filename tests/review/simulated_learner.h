// A simulated learner whose memory is not the scheduler's model: recall
// falls exponentially, e^(-t / H), with H in days per word and direction;
// each word has a difficulty of its own and the learner a rate of learning.
// A word recalled multiplies H, the more the nearer it came to forgetting
// (spacing), the less for a harder word; one not recalled cuts it (the
// right answer is shown). An answer on the day of the one before leaves H
// as it was, unless `same_day_counts`: massed repetition adds nothing that
// lasts, as the scheduler's model too takes it. The learner
// studies `new_per_day` new words a day until the words run out and
// answers every word the scheduler makes due that day, for the tests of
// the optimiser and for the figures of docs/learning.md
// (tests/review/tune_simulation). Seeded: the same seed, the same answers.
//
// Simulation schedules with the memory model alone, every answer graded by
// what the learner recalled. ReviewSimulation runs review mode's own parts
// instead: a review::Deck, the questions review::review_questions gives,
// the grades of review::grade_for, among choices where a word not recalled
// may be picked right by chance.
#ifndef TESTS_REVIEW_SIMULATED_LEARNER_H
#define TESTS_REVIEW_SIMULATED_LEARNER_H

#include "fsrs.h"
#include "log.h"
#include "optimiser.h"
#include "schedule.h"

#include <cstdint>
#include <random>
#include <vector>

namespace simulated {

struct Learner {
    int32_t words = 300;
    int32_t new_per_day = 10;
    double rate = 1.0;          // the learner's: higher learns faster
    bool all_grades = false;    // right answers graded Hard, Good or Easy by how sure (else Good)
    double schedule_noise = 0;  // each interval stretched by up to this share either way
    // ReviewSimulation only: the questions the learner asks for a day (the
    // test's count), of those waiting, due ones first; Again's second asking beyond.
    int32_t questions_a_day = INT32_MAX;
    // ReviewSimulation only: no test for `break_days` days from day `break_from` (the first day 0).
    int32_t break_from = 0;
    int32_t break_days = 0;
    // An answer on the day of the one before (Again's second asking) grows
    // H as any word recalled does; else it leaves H as it was.
    bool same_day_counts = false;
};

// One word's memory in the learner.
struct Memory {
    double difficulty;  // 0.5 to 2: how much harder than the usual word
    double half_life = 0;
    review::Day last = 0;
    bool started = false;
};

// One answer of the simulation.
struct Answer {
    int32_t word;
    review::Day day;
    review::fsrs::Grade grade;
    double predicted;  // the scheduler's predicted recall (1 for a first answer)
};

class Simulation {
public:
    Simulation(const Learner &learner, uint64_t seed);

    // Runs `days` more days, scheduling with `model`; the answers go to answers().
    void run(int32_t days, const review::fsrs::Model &model);

    const std::vector<Answer> &answers() const { return answers_; }
    review::Day today() const { return today_; }

private:
    struct Word {
        Memory memory;
        review::Day due = 0;
        review::fsrs::Card card;
    };
    review::fsrs::Grade answer(Word &word);

    Learner learner_;
    std::mt19937_64 random_;
    std::vector<Word> words_;
    int32_t started_ = 0;
    review::Day today_ = 20000;
    std::vector<Answer> answers_;
};

// How review mode asks and grades, for ReviewSimulation: `choices` choices
// a question (0: typed), graded by review::grade_for, or with either of its
// rules for right picks left out.
struct Asking {
    int choices = 5;
    // A right pick of a word never asked graded Good, where grade_for takes
    // it for a guess (Again: not yet known).
    bool first_pick_good = false;
    // A right pick of a word asked before graded Good whatever its predicted
    // recall, where grade_for grades it Again when a guess is likelier.
    bool later_pick_good = false;
};

// What a ReviewSimulation measured over its days.
struct Measured {
    int64_t questions = 0;  // every answer, a second asking too
    int64_t due_reviews = 0;  // answers of words due (not first answers, not a second asking)
    double predicted = 0;  // sums over the due reviews: the scheduler's predicted recall,
    double recall = 0;     // the learner's true recall,
    double squared_error = 0;  // and the square of their difference
    // Right picks graded Again as likely guesses: of words never asked, of words asked before.
    int64_t first_picks_again = 0;
    int64_t later_picks_again = 0;
};

// The learner answering review mode's test once a day, in one direction:
// the questions review::review_questions gives that day (new words up to
// `new_per_day`, at most `questions_a_day` in all; none in a break),
// answered among `asking.choices` choices (right with the chance
// R + (1 - R) / k, R the learner's recall) or typed (right when recalled,
// almost right for half of those recalled with R < 0.6), graded by
// review::grade_for (or the variant `asking` names) with the deck's
// predicted recall, and taken into a review::Deck scheduling with the
// default parameters until schedule_with. A word graded Again is asked once
// more in the test, after three other questions or last, as the trainer
// does (trainer/review_test.cpp). Seeded: the same seed, the same answers.
class ReviewSimulation {
public:
    ReviewSimulation(const Learner &learner, const Asking &asking, uint64_t seed);

    void run(int32_t days);
    // From now on schedules with `model`: the deck worked out again from
    // every answer so far, as review mode does at its start.
    void schedule_with(const review::fsrs::Model &model);
    // Every answer so far, as histories_of takes them (predicted 0).
    std::vector<Answer> answers() const;

    const Measured &measured() const { return measured_; }
    int32_t days() const { return today_ - first_day; }
    // The words asked at least once, and the learner's mean recall of them today.
    int32_t started() const;
    double mean_recall_today() const;

private:
    static constexpr review::Day first_day = 20000;
    static constexpr review::Direction direction = review::Direction::word_to_meaning;
    void test(std::vector<int32_t> words);
    review::fsrs::Grade answer(int32_t word, int32_t second);
    // The answer as the log would hold it, for the deck.
    review::Answer logged(int32_t word, review::Moment moment, bool right, review::fsrs::Grade grade) const;

    Learner learner_;
    Asking asking_;
    std::mt19937_64 random_;
    std::vector<Memory> memories_;
    std::vector<review::Pair> pairs_;
    review::Deck deck_;
    review::Day today_ = first_day;
    Measured measured_;
};

// The figures of `days` days of review mode's tests (ReviewSimulation).
struct Year {
    double recall;   // the learner's mean recall of the words asked, the day after the last test
    double known;    // the words the learner recalls then: the sum of those recalls
    int32_t started;  // the words asked
    double questions_a_day;
    double predicted, true_recall, rmse;  // over the due reviews: means, and the RMSE of the difference
    int64_t first_picks_again, later_picks_again;
    bool fit_kept;
};

// `days` days of `learner` answering as `asking` says, scheduled with the
// defaults, or, from `tuned_on_day` on when given, with the parameters
// review::optimiser::tune fits to the answers so far where they predict
// better (as `words tune` keeps them).
Year year_of_review(const Learner &learner, const Asking &asking, uint64_t seed, int32_t days,
                    int32_t tuned_on_day = 0);

// The answers as one history a word, for the optimiser; the latest 20 % of
// the reviews held out.
review::optimiser::Histories histories_of(const std::vector<Answer> &answers);

// Writes the word table `table` of `words` words ("W1" = "M1", ...) and
// its review log holding `answers` (word to meaning, right for every grade
// but Again, at 08:00 plus a second an answer of the day), the log through
// the review layer's own creation and the library's bulk append.
void write_table_and_log(const std::string &table, int32_t words, const std::vector<Answer> &answers);

}  // namespace simulated

#endif
