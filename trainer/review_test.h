// The test of review mode, choice 2 of `trainer --review`: the words that
// are due, the most overdue first, then the words never asked, each asked
// once at most, among choices that all differ; every answer is recorded in
// the review log beside the table before the next question shows. The log
// is the only state: a start works out every word's memory from it.
#ifndef TRAINER_REVIEW_TEST_H
#define TRAINER_REVIEW_TEST_H

#include "log.h"
#include "schedule.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ReviewTest {
public:
    // Opens the review log of the table `demo` holds, making it when there is
    // none, and takes its answers. Null when it cannot, after saying why on
    // standard output and standard error.
    static std::unique_ptr<ReviewTest> start(review::Direction direction);

    // One review test. False when review mode must stop: an answer could not
    // be recorded, or the table or the log could not be read. That is said
    // on standard output and standard error; every answer recorded before
    // stays in the log.
    bool run();

private:
    enum class Asked { answered, input_ended, unrecorded };

    ReviewTest(review::Direction direction, std::unique_ptr<review::ReviewLog> log, std::string log_name);
    bool load();
    void say_later_answers() const;
    void index_choices(const std::vector<review::Pair> &pairs);
    std::vector<int32_t> questions(review::Day today) const;
    std::vector<int32_t> draw_wrong_choices(int32_t record) const;
    Asked ask(int32_t record, int16_t &wrong);
    bool record_answer(int32_t record, bool right);
    void say_nothing_due() const;

    review::Direction direction_;
    int16_t asked_field_;   // the field shown: the word, or in reverse the meaning
    int16_t choice_field_;  // the field the choices come from
    std::unique_ptr<review::ReviewLog> log_;
    std::string log_name_;
    std::unique_ptr<review::Deck> deck_;
    // The different choices (by their first 24 bytes, ignoring case), each
    // as its first record, in table order.
    std::vector<int32_t> choice_records_;
    // Records that show the same text, ignoring case, form a group; for each
    // group the choices of its records, in ascending order.
    std::vector<int32_t> group_of_record_;
    std::vector<std::vector<int32_t>> group_choices_;
};

#endif
