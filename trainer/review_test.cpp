// The review test. A start reads the word table and the log whole, in large
// pieces, into the deck of review/, and indexes the table's choices; a
// question then costs what one of the test of random words costs (a move to
// each record shown) and one append to the log, flushed to the disk.
//
// Choices. The right one is the asked record's; the wrong ones are drawn
// among the table's different choices (texts compared by the 24 bytes a
// choice shows, ignoring case), leaving out the right one and every choice
// of a record that shows the same text as the question, ignoring case (a
// word held twice with two meanings: neither meaning is a wrong choice for
// the other). Each wrong choice takes one generator value r: of the c
// candidates not yet taken, in the order of their first records, the one at
// place r * c div 32768. So the draw always ends, after four values, or
// fewer when there are fewer candidates; a question then has that many
// choices and one more. The order of five choices comes from `valid`, as in
// the test of random words; fewer take one more value r: the right choice
// stands at place r * count div 32768, the wrong ones after one another in
// the other places, in the order drawn.
#include "review_test.h"

#include "console.h"
#include "dialogue.h"
#include "encodings.h"
#include "session.h"
#include "text.h"
#include "trainer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>

using namespace dialogue;

namespace {

constexpr size_t widest_log_text = 254;

// Says on the screen and on standard error why review mode stops. A log
// another tool made may hold any byte in what is said of its fields.
void say_why_review_stops(const std::string &why) {
    std::printf("\n\t\t\tReview mode stops: %s\n", text::printable(why).c_str());
    std::fprintf(stderr, "trainer: %s\n", why.c_str());
}

bool stop(const std::string &file, const char *what, int error) {
    say_why_review_stops(file + ": " + what + ": " + std::strerror(error));
    return false;
}

// What makes the log unusable, from ReviewLog's problems and errno.
std::string why_not_opened(const std::vector<std::string> &problems, int error) {
    if (problems.empty()) return std::string("cannot open or make it: ") + std::strerror(error);
    return review::unusable_log_reason(problems);
}

// What a choice shows of a stored text, as its choices are told apart.
std::string choice_key(std::string_view stored) {
    return text::fold_case(text::without_trailing_spaces(encodings::from_table(stored, text_length)));
}

// Five choices take the order `valid` accepts; fewer, the one drawn here.
void order_choices(int count, int16_t order[]) {
    if (count == most_choices) {
        draw_order();
        std::copy(session::choice_order(), session::choice_order() + most_choices, order);
        return;
    }
    const int right_at = static_cast<int>(int64_t{console::random_value()} * count / 32768);
    for (int i = 0, wrong = 1; i < count; ++i) order[i] = static_cast<int16_t>(i == right_at ? 0 : wrong++);
}

}  // namespace

ReviewTest::ReviewTest(review::Direction direction, std::unique_ptr<review::ReviewLog> log, std::string log_name)
    : direction_(direction),
      asked_field_(direction == review::Direction::word_to_meaning ? 0 : 1),
      choice_field_(direction == review::Direction::word_to_meaning ? 1 : 0),
      log_(std::move(log)),
      log_name_(std::move(log_name)) {}

std::unique_ptr<ReviewTest> ReviewTest::start(review::Direction direction) {
    const std::string log_name = review::log_path(table_name);
    // A log made here holds the table's texts whole, as far as a field can.
    const auto log_width = [](int16_t field) { return static_cast<int>(std::clamp<size_t>(field_width(field), 1, widest_log_text)); };
    std::vector<std::string> problems;
    auto log = review::ReviewLog::open_or_create(log_name, log_width(0), log_width(1), &problems);
    if (log == nullptr) {
        say_why_review_stops(log_name + ": " + why_not_opened(problems, errno));
        return nullptr;
    }
    std::unique_ptr<ReviewTest> test(new ReviewTest(direction, std::move(log), log_name));
    if (!test->load()) return nullptr;
    return test;
}

// Reads the table and the log again into a new deck.
bool ReviewTest::load() {
    std::vector<review::Pair> pairs;
    if (wordtable::read_pairs(session::table(), pairs) != 0) return stop(table_name, "cannot read its words", errno);
    index_choices(pairs);
    review::keep_as_logged(pairs, *log_);
    deck_ = std::make_unique<review::Deck>(std::move(pairs));
    const std::optional<review::Moment> now = review::now();
    if (!now) return stop("clock", "cannot tell today's date", errno);
    deck_->take_later_as_of(now->day);
    std::vector<review::SkippedRecord> skipped;
    if (review::take_log(*log_, *deck_, &skipped) != 0) return stop(log_name_, "cannot read it", errno);
    say_later_answers();
    if (!skipped.empty()) {
        const auto &[number, why] = skipped.front();
        std::fprintf(stderr, "trainer: %s: record %d holds no answer and is left out (%s); %zu in all\n",
                     log_name_.c_str(), number, text::printable(why).c_str(), skipped.size());
    }
    return true;
}

// Answers dated after today (the clock was ahead when they were given) are
// taken as of today, said once a session.
void ReviewTest::say_later_answers() const {
    static bool said = false;
    if (said || deck_->later_answers() == 0) return;
    said = true;
    std::fprintf(stderr, "trainer: %s: %d %s dated after today (the latest %s), taken as given today\n", log_name_.c_str(),
                 deck_->later_answers(), deck_->later_answers() == 1 ? "answer" : "answers",
                 review::iso_date(deck_->latest_later_day()).c_str());
}

void ReviewTest::index_choices(const std::vector<review::Pair> &pairs) {
    std::unordered_map<std::string, int32_t> choice_of, group_of;
    choice_records_.clear();
    group_of_record_.clear();
    group_choices_.clear();
    group_of_record_.reserve(pairs.size());
    for (size_t r = 0; r < pairs.size(); ++r) {
        const review::Pair &pair = pairs[r];
        const bool forward = direction_ == review::Direction::word_to_meaning;
        const std::string &asked = forward ? pair.word : pair.meaning;
        const std::string &choice = forward ? pair.meaning : pair.word;
        const auto [known_choice, new_choice] =
            choice_of.try_emplace(choice_key(choice), static_cast<int32_t>(choice_records_.size()));
        if (new_choice) choice_records_.push_back(static_cast<int32_t>(r));
        const auto [known_group, new_group] =
            group_of.try_emplace(text::fold_case(encodings::from_table(asked)), static_cast<int32_t>(group_choices_.size()));
        if (new_group) group_choices_.emplace_back();
        group_of_record_.push_back(known_group->second);
        group_choices_[static_cast<size_t>(known_group->second)].push_back(known_choice->second);
    }
    for (std::vector<int32_t> &choices : group_choices_) {
        std::sort(choices.begin(), choices.end());
        choices.erase(std::unique(choices.begin(), choices.end()), choices.end());
    }
}

// The questions of a test today, as records: the deck's order, each text
// asked once at most (a word held with two meanings is asked with one of
// them; the other stays due for the next test).
std::vector<int32_t> ReviewTest::questions(review::Day today) const {
    std::vector<int32_t> chosen;
    std::vector<bool> group_asked(group_choices_.size());
    for (const int32_t record : review::review_questions(*deck_, direction_, today, deck_->words())) {
        const auto group = static_cast<size_t>(group_of_record_[static_cast<size_t>(record)]);
        if (group_asked[group]) continue;
        group_asked[group] = true;
        chosen.push_back(record);
    }
    return chosen;
}

std::vector<int32_t> ReviewTest::draw_wrong_choices(int32_t record) const {
    // The right choice and those of its group, and then those drawn: ascending.
    std::vector<int32_t> taken = group_choices_[static_cast<size_t>(group_of_record_[static_cast<size_t>(record)])];
    const auto candidates = static_cast<int64_t>(choice_records_.size() - taken.size());
    const int64_t draws = std::min<int64_t>(most_choices - 1, candidates);
    std::vector<int32_t> wrong;
    for (int64_t j = 0; j < draws; ++j) {
        auto choice = static_cast<int32_t>(int64_t{console::random_value()} * (candidates - j) / 32768);
        for (const int32_t t : taken) {  // the choice-th of those not taken
            if (t > choice) break;
            ++choice;
        }
        taken.insert(std::upper_bound(taken.begin(), taken.end(), choice), choice);
        wrong.push_back(choice_records_[static_cast<size_t>(choice)]);
    }
    return wrong;
}

ReviewTest::Asked ReviewTest::ask(int32_t record, int16_t &wrong) {
    const std::vector<int32_t> wrong_records = draw_wrong_choices(record);
    const int count = 1 + static_cast<int>(wrong_records.size());
    std::string slots[most_choices];
    db_goto(session::table(), record + 1);  // a failed move keeps the record before, as in the test of random words
    const std::string asked = encodings::from_table(db_getd(session::table(), asked_field_));
    slots[0] = encodings::from_table(db_getd(session::table(), choice_field_), text_length);
    for (int j = 1; j < count; ++j) {
        db_goto(session::table(), wrong_records[static_cast<size_t>(j - 1)] + 1);
        slots[j] = encodings::from_table(db_getd(session::table(), choice_field_), text_length);
    }
    int16_t order[most_choices];
    order_choices(count, order);
    show_question(asked, slots, order, count);
    int16_t position;
    if (!ask_answer(count, position)) return Asked::input_ended;
    const bool right = order[position] == 0;
    if (!right) {
        show_wrong(slots[0]);
        ++wrong;
    }
    if (!record_answer(record, right)) return Asked::unrecorded;
    show_wait();
    return Asked::answered;
}

bool ReviewTest::record_answer(int32_t record, bool right) {
    const review::Pair &pair = deck_->pair(deck_->word_of(record));
    const std::optional<review::Moment> moment = review::now();
    if (!moment) return stop("clock", "cannot tell the date of the answer", errno);
    const review::Answer answer{pair.word, pair.meaning, *moment, direction_, right};
    if (log_->append(answer) != 0) return stop(log_name_, "cannot record the answer", errno);
    deck_->take(answer);
    deck_->settle();
    return true;
}

void ReviewTest::say_nothing_due() const {
    // Nothing due and nothing new: every word has been asked, so one falls due next.
    const std::optional<review::Day> next = review::next_due_day(*deck_, direction_);
    std::printf("\t\t\tNothing is due today: the next word is due on %s.\n", review::iso_date(next.value_or(0)).c_str());
    console::delay(1500);
}

bool ReviewTest::run() {
    if (db_lastrec(session::table()) == 0) {
        say_no_words();
        return true;
    }
    if (db_lastrec(session::table()) != deck_->records() && !load()) return false;  // words were entered since
    const std::optional<review::Moment> now = review::now();
    if (!now) return stop("clock", "cannot tell today's date", errno);
    const std::vector<int32_t> due = questions(now->day);
    if (due.empty()) {
        say_nothing_due();
        return true;
    }
    int16_t n;
    if (!ask_count(n)) return true;
    // As many as asked for, of those there are; a count of 0 or less asks none and is the score.
    const auto available = static_cast<int32_t>(std::min<size_t>(due.size(), INT16_MAX));
    const int16_t asked = n <= 0 ? n : static_cast<int16_t>(std::min<int32_t>(n, available));
    int16_t wrong = 0;
    for (int16_t k = 0; k < asked; ++k) {
        const Asked outcome = ask(due[static_cast<size_t>(k)], wrong);
        if (outcome == Asked::input_ended) return true;
        if (outcome == Asked::unrecorded) return false;
    }
    show_score(asked - wrong, asked);
    return true;
}
