// The test of review mode, choice 2 of `trainer --review`: what is waiting
// is said first; then the words that are due, the most overdue first, then
// the words never asked (as many as the day's limit of new words leaves),
// among choices that all differ or by typed answers; a word graded Again is
// asked once more later in the test. Every answer is recorded in the review
// log beside the table, with its grade, before the next question shows.
// With nothing due and nothing new, the words due soonest may be reviewed
// ahead of time. The log is the only state: a start works out every word's
// memory from it.
#ifndef TRAINER_REVIEW_TEST_H
#define TRAINER_REVIEW_TEST_H

#include "grading.h"
#include "log.h"
#include "schedule.h"
#include "trainer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Says on the screen and on standard error why review mode stops (the
// message of the TrainerError or review::ReviewError that stopped it). A log
// another tool made may hold any byte in what is said of its fields.
void say_why_review_stops(const std::string &why);

class ReviewTest {
public:
    // Opens the review log of the table `demo` holds, making it when there is
    // none, and takes its answers. Never null. Throws review::ReviewError
    // when the log cannot be opened or made or the settings cannot be read,
    // TrainerError when the table, the log or the clock cannot be read, each
    // saying why review mode cannot start.
    static std::unique_ptr<ReviewTest> start(review::Direction direction, const ReviewOptions &options = {});

    // One review test. Throws as start does when review mode must stop: an
    // answer could not be recorded (review::ReviewError), or the table, the
    // log or the clock could not be read; every answer recorded before stays
    // in the log.
    void run();

private:
    enum class Asked { known, again, input_ended };
    struct Score {
        int32_t asked = 0;
        int32_t right = 0;
    };

    ReviewTest(review::Direction direction, const ReviewOptions &options, std::unique_ptr<review::ReviewLog> log,
               std::string log_name);
    void load();
    void say_later_answers() const;
    void index_choices(const std::vector<review::Pair> &pairs);
    std::vector<int32_t> one_of_each_text(const std::vector<int32_t> &records) const;
    std::optional<int32_t> new_words_left(review::Day today) const;
    std::vector<int32_t> draw_wrong_choices(int32_t record) const;
    void test(std::vector<int32_t> records, bool ahead);
    Asked ask(int32_t record, bool ahead, Score &score);
    std::optional<review::Verdict> ask_among_choices(int32_t record, int &choices);
    std::optional<review::Verdict> ask_typed(int32_t record);
    void record_answer(int32_t record, review::Verdict verdict, int choices, bool ahead, review::fsrs::Grade &grade);
    void offer_ahead(review::Day today, bool new_words_held_back);
    static void say_waiting(size_t due, size_t fresh);

    review::Direction direction_;
    ReviewOptions options_;
    std::optional<int32_t> new_per_day_;  // the limit of new words a day: the option's, else the settings'
    int16_t asked_field_;   // the field shown: the word, or in reverse the meaning
    int16_t choice_field_;  // the field the choices come from
    std::unique_ptr<review::ReviewLog> log_;
    std::string log_name_;
    std::unique_ptr<review::Deck> deck_;
    // The different choices (by their whole texts, ignoring case), each
    // as its first record, in table order, and the text of each, whole, as
    // a typed answer is judged against it.
    std::vector<int32_t> choice_records_;
    std::vector<std::string> choice_texts_;
    // Records that show the same text, ignoring case, form a group; for each
    // group the choices of its records, in ascending order.
    std::vector<int32_t> group_of_record_;
    std::vector<std::vector<int32_t>> group_choices_;
};

#endif
