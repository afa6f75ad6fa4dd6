// A simulated learner whose memory is not the scheduler's model: recall
// falls exponentially, e^(-t / H), with H in days per word and direction;
// each word has a difficulty of its own and the learner a rate of learning.
// A right answer multiplies H, the more the nearer it came to forgetting
// (spacing), the less for a harder word; a wrong one cuts it. The learner
// studies `new_per_day` new words a day until the words run out and
// answers every word the scheduler makes due that day, for the tests of
// the optimiser and for the figures of docs/learning.md
// (tests/review/tune_simulation). Seeded: the same seed, the same answers.
#ifndef TESTS_REVIEW_SIMULATED_LEARNER_H
#define TESTS_REVIEW_SIMULATED_LEARNER_H

#include "fsrs.h"
#include "optimiser.h"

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
        double difficulty;  // 0.5 to 2: how much harder than the usual word
        double half_life = 0;
        review::Day last = 0;
        review::Day due = 0;
        review::fsrs::Card card;
        bool started = false;
    };
    review::fsrs::Grade answer(Word &word);

    Learner learner_;
    std::mt19937_64 random_;
    std::vector<Word> words_;
    int32_t started_ = 0;
    review::Day today_ = 20000;
    std::vector<Answer> answers_;
};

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
