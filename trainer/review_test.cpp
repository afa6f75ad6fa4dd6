// The review test. A start reads the word table and the log whole, in large
// pieces, into the deck of review/, and indexes the table's choices; a
// question then costs what one of the test of random words costs (a move to
// each record shown) and one append to the log, flushed to the disk.
//
// Choices. The right one is the asked record's; the wrong ones are drawn
// among the table's different choices (texts compared whole, as a choice
// shows them however wide its field, ignoring case), leaving out the right one and every choice
// of a record that shows the same text as the question, ignoring case (a
// word held twice with two meanings: neither meaning is a wrong choice for
// the other). Each wrong choice takes one generator value r: of the c
// candidates not yet taken, in the order of their first records, the one at
// place r * c div 32768. So the draw always ends, after k - 1 values for k
// choices (--choices, 5 by default), or fewer when there are fewer
// candidates; a question then has that many choices and one more. The order
// of five choices comes from `valid`, as in the test of random words; any
// other count takes one more value r: the right choice stands at place
// r * count div 32768, the wrong ones after one another in the other places,
// in the order drawn. A typed question draws nothing.
#include "review_test.h"

#include "console.h"
#include "dialogue.h"
#include "encodings.h"
#include "session.h"
#include "settings.h"
#include "side_file.h"
#include "table_error.h"
#include "text.h"
#include "trainer.h"
#include "trainer_error.h"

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

[[noreturn]] void stop(const std::string &file, const char *what, int error) {
    throw TrainerError(file + ": " + what + ": " + std::strerror(error));
}

// Today, as the review layer's clock tells it, the failure named in
// `what` ("cannot tell today's date").
review::Moment now_for(const char *what) {
    try {
        return review::now();
    } catch (const review::ReviewError &e) {
        stop("clock", what, e.error());
    }
}

// What a choice shows of a stored text (the whole of it), as its choices are told apart.
std::string choice_key(std::string_view stored) {
    return text::fold_case(text::without_trailing_spaces(encodings::from_table(stored)));
}

// A text of field `field` as review mode shows it: whole, however wide the
// field; the spaces that fill a field wider than the screens' 24 columns
// are left out beyond them, so that a wide field's short text does not run
// on over the line.
std::string shown_whole(std::string_view stored, int16_t field) {
    std::string text = encodings::from_table(stored);
    if (field_width(field) <= text_length) return text;
    text.resize(std::min(text.size(), std::max(text_length, text::without_trailing_spaces(text).size())));
    return text;
}

// Five choices take the order `valid` accepts; any other count, the one
// drawn here.
void order_choices(int count, int16_t order[]) {
    if (count == most_choices) {
        draw_order();
        std::copy(session::choice_order(), session::choice_order() + most_choices, order);
        return;
    }
    const int right_at = static_cast<int>(int64_t{console::random_value()} * count / 32768);
    for (int i = 0, wrong = 1; i < count; ++i) order[i] = static_cast<int16_t>(i == right_at ? 0 : wrong++);
}

std::string counted(size_t n, const char *one, const char *many) {
    return std::to_string(n) + (n == 1 ? one : many);
}

// A yes or no typed on one line, asked again after anything else. None at
// the end of input.
std::optional<bool> ask_yes_no(const char *question) {
    for (;;) {
        std::printf("%s", question);
        std::string typed;
        const bool more = read_typed_line(typed);
        if (text::same_ignoring_case(typed, "y") || text::same_ignoring_case(typed, "yes")) return true;
        if (text::same_ignoring_case(typed, "n") || text::same_ignoring_case(typed, "no")) return false;
        if (!more) return std::nullopt;
    }
}

}  // namespace

void say_why_review_stops(const std::string &why) {
    std::printf("\n\t\t\tReview mode stops: %s\n", text::printable(why).c_str());
    std::fprintf(stderr, "trainer: %s\n", why.c_str());
}

ReviewTest::ReviewTest(review::Direction direction, const ReviewOptions &options, std::unique_ptr<review::ReviewLog> log,
                       std::string log_name)
    : direction_(direction),
      options_(options),
      asked_field_(direction == review::Direction::word_to_meaning ? 0 : 1),
      choice_field_(direction == review::Direction::word_to_meaning ? 1 : 0),
      log_(std::move(log)),
      log_name_(std::move(log_name)) {}

std::unique_ptr<ReviewTest> ReviewTest::start(review::Direction direction, const ReviewOptions &options) {
    const std::string log_name = review::log_path(table_name);
    // A log made here holds the table's texts whole, as far as a field can.
    const auto log_width = [](int16_t field) { return static_cast<int>(std::clamp<size_t>(field_width(field), 1, widest_log_text)); };
    auto log = review::ReviewLog::open_or_create(log_name, log_width(0), log_width(1), wordtable::side_file_owners(table_name));
    if (!log->keeps_grades())
        std::fprintf(stderr, "trainer: %s: a log of the older layout, without GRADE, CHOICES and AHEAD: "
                             "its answers keep right or wrong only\n", log_name.c_str());
    std::unique_ptr<ReviewTest> test(new ReviewTest(direction, options, std::move(log), log_name));
    test->load();
    return test;
}

// Reads the table and the log again into a new deck.
void ReviewTest::load() {
    std::vector<review::Pair> pairs;
    try {
        wordtable::read_pairs(session::table(), pairs);
    } catch (const wordtable::TableError &e) {
        stop(table_name, "cannot read its words", e.error);
    }
    index_choices(pairs);
    review::keep_as_logged(pairs, *log_);
    // The settings beside the table (words tune's parameters, the desired
    // retention, the new words a day), under the options given.
    review::Settings settings =
        review::read_settings(review::settings_path(table_name), wordtable::side_file_owners(table_name));
    if (options_.retention) settings.retention = options_.retention;
    new_per_day_ = options_.new_per_day ? options_.new_per_day : settings.new_per_day;
    deck_ = std::make_unique<review::Deck>(std::move(pairs), settings.model());
    deck_->take_later_as_of(now_for("cannot tell today's date").day);
    std::vector<review::SkippedRecord> skipped;
    // An answer appended after the count would lie far past the file's end.
    if (const std::optional<std::string> lie = log_->count_problem())
        throw TrainerError(log_name_ + ": " + *lie + ": no answer is recorded in it");
    try {
        review::take_log(*log_, *deck_, &skipped);
    } catch (const review::ReviewError &e) {
        stop(log_name_, "cannot read it", e.error());
    }
    say_later_answers();
    if (!skipped.empty()) {
        const auto &[number, why] = skipped.front();
        std::fprintf(stderr, "trainer: %s: record %d holds no answer and is left out (%s); %zu in all\n",
                     log_name_.c_str(), number, text::printable(why).c_str(), skipped.size());
    }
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
    choice_texts_.clear();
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
        if (new_choice) {
            choice_records_.push_back(static_cast<int32_t>(r));
            choice_texts_.push_back(text::upper(encodings::from_table(choice)));
        }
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

// `records` in their order, each text asked once at most (a word held with
// two meanings is asked with one of them; the other stays due for the next
// test).
std::vector<int32_t> ReviewTest::one_of_each_text(const std::vector<int32_t> &records) const {
    std::vector<int32_t> chosen;
    std::vector<bool> group_asked(group_choices_.size());
    for (const int32_t record : records) {
        const auto group = static_cast<size_t>(group_of_record_[static_cast<size_t>(record)]);
        if (group_asked[group]) continue;
        group_asked[group] = true;
        chosen.push_back(record);
    }
    return chosen;
}

// The new words a test may still bring in today: none without a limit.
std::optional<int32_t> ReviewTest::new_words_left(review::Day today) const {
    if (!new_per_day_) return std::nullopt;
    return std::max(0, *new_per_day_ - review::new_on(*deck_, direction_, today));
}

std::vector<int32_t> ReviewTest::draw_wrong_choices(int32_t record) const {
    // The right choice and those of its group, and then those drawn: ascending.
    std::vector<int32_t> taken = group_choices_[static_cast<size_t>(group_of_record_[static_cast<size_t>(record)])];
    const auto candidates = static_cast<int64_t>(choice_records_.size() - taken.size());
    const int64_t draws = std::min<int64_t>(options_.choices - 1, candidates);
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

// A question among choices; the verdict, and the count of choices shown in
// `choices`. None at the end of input.
std::optional<review::Verdict> ReviewTest::ask_among_choices(int32_t record, int &choices) {
    const std::vector<int32_t> wrong_records = draw_wrong_choices(record);
    choices = 1 + static_cast<int>(wrong_records.size());
    std::vector<std::string> slots(static_cast<size_t>(choices));
    db_goto(session::table(), record + 1);  // a failed move keeps the record before, as in the test of random words
    // Whole texts, however wide the fields: the menu's test keeps its 24 bytes.
    const std::string asked = shown_whole(db_getd(session::table(), asked_field_), asked_field_);
    slots[0] = shown_whole(db_getd(session::table(), choice_field_), choice_field_);
    for (size_t j = 1; j < slots.size(); ++j) {
        db_goto(session::table(), wrong_records[j - 1] + 1);
        slots[j] = shown_whole(db_getd(session::table(), choice_field_), choice_field_);
    }
    std::vector<int16_t> order(slots.size());
    order_choices(choices, order.data());
    show_question(asked, slots.data(), order.data(), choices);
    int16_t position;
    if (!ask_answer(choices, position)) return std::nullopt;
    if (order[static_cast<size_t>(position)] == 0) return review::Verdict::right;
    show_wrong(slots[0]);
    return review::Verdict::wrong;
}

// A question answered by typing: judged against every text of the asked
// text's group, the nearest counting. None at the end of input.
std::optional<review::Verdict> ReviewTest::ask_typed(int32_t record) {
    db_goto(session::table(), record + 1);
    const std::string asked = shown_whole(db_getd(session::table(), asked_field_), asked_field_);
    const std::string right = shown_whole(db_getd(session::table(), choice_field_), choice_field_);
    show_typed_question(asked, direction_ == review::Direction::word_to_meaning ? "meaning" : "word");
    std::string typed;
    if (!read_typed_line(typed) && typed.empty()) return std::nullopt;
    // Typed as word entry would store it, and back in UTF-8.
    const std::string answer =
        typed.empty() ? typed : encodings::from_table(entry_text(typed, choice_field_, wordtable::widest_field));
    review::Verdict verdict = review::Verdict::wrong;
    for (const int32_t choice : group_choices_[static_cast<size_t>(group_of_record_[static_cast<size_t>(record)])])
        verdict = std::max(verdict, review::judge_typed(answer, choice_texts_[static_cast<size_t>(choice)]));
    if (verdict == review::Verdict::almost) show_almost(right);
    if (verdict == review::Verdict::wrong) show_wrong(right);
    return verdict;
}

// One question, its answer recorded: known, or again (grade Again: to be
// asked again).
ReviewTest::Asked ReviewTest::ask(int32_t record, bool ahead, Score &score) {
    int choices = 0;
    const std::optional<review::Verdict> verdict = options_.typed ? ask_typed(record) : ask_among_choices(record, choices);
    if (!verdict) return Asked::input_ended;
    ++score.asked;
    score.right += *verdict != review::Verdict::wrong;
    review::fsrs::Grade grade{};
    // Recorded before any wait, so that a learner who leaves there loses nothing.
    record_answer(record, *verdict, choices, ahead, grade);
    const Asked outcome = grade == review::fsrs::Grade::again ? Asked::again : Asked::known;
    if (*verdict == review::Verdict::right) {
        show_wait();
        return outcome;
    }
    return wait_for_enter() ? outcome : Asked::input_ended;
}

void ReviewTest::record_answer(int32_t record, review::Verdict verdict, int choices, bool ahead,
                               review::fsrs::Grade &grade) {
    const int32_t word = deck_->word_of(record);
    const review::Pair &pair = deck_->pair(word);
    const review::Moment moment = now_for("cannot tell the date of the answer");
    const review::fsrs::Card &card = deck_->card(word, direction_);
    grade = review::grade_for(verdict, choices, card.reviews == 0 ? 0 : deck_->model().recall_on(card, moment.day));
    const review::Answer answer{pair.word, pair.meaning, moment, direction_, verdict != review::Verdict::wrong,
                                static_cast<uint8_t>(grade), static_cast<uint8_t>(choices), ahead};
    log_->append(answer);  // its failure names the log: "cannot record the answer"
    deck_->take(answer);
    deck_->settle();
}

// "12 words due today, 30 new words": what a test may ask today.
void ReviewTest::say_waiting(size_t due, size_t fresh) {
    std::printf("\t\t\t%s, %s\n", counted(due, " word due today", " words due today").c_str(),
                counted(fresh, " new word", " new words").c_str());
}

// Nothing due and no new word left today: says when the next words are
// due and offers to review those due soonest now. Throws as test does.
void ReviewTest::offer_ahead(review::Day today, bool new_words_held_back) {
    if (new_words_held_back) std::printf("\t\t\tThe new words of today are done (%d a day).\n", *new_per_day_);
    const std::optional<review::NextDue> next = review::next_due(*deck_, direction_);
    if (!next) {
        std::printf("\t\t\tNothing is due today.\n");
        console::delay(1500);
        return;
    }
    std::printf("\t\t\tNothing is due today; the next %s due on %s.\n",
                counted(static_cast<size_t>(next->words), " word is", " words are").c_str(), review::iso_date(next->day).c_str());
    const std::optional<bool> yes = ask_yes_no("\t\t\tReview the words due soonest now, ahead of time (y/n) : ");
    if (!yes || !*yes) return;
    const std::vector<int32_t> ahead = one_of_each_text(review::ahead_questions(*deck_, direction_, today));
    std::printf("\t\t\t%s ahead of time\n", counted(ahead.size(), " word", " words").c_str());
    int16_t n;
    if (!ask_count(n) || n <= 0) return;
    test({ahead.begin(), ahead.begin() + std::min<ptrdiff_t>(n, static_cast<ptrdiff_t>(ahead.size()))}, true);
}

void ReviewTest::run() {
    if (db_lastrec(session::table()) == 0) {
        say_no_words();
        return;
    }
    if (db_lastrec(session::table()) != deck_->records()) load();  // words were entered since
    const review::Day today = now_for("cannot tell today's date").day;
    const std::optional<int32_t> new_left = new_words_left(today);
    const std::vector<int32_t> waiting = one_of_each_text(
        review::review_questions(*deck_, direction_, today, deck_->words(), new_left.value_or(INT32_MAX)));
    if (waiting.empty()) {
        // Nothing due, so a question without the limit would be a new word the limit holds back.
        const bool held_back = new_left && review::review_questions(*deck_, direction_, today, 1).size() == 1;
        offer_ahead(today, held_back);
        return;
    }
    const auto fresh = static_cast<size_t>(std::count_if(waiting.begin(), waiting.end(), [&](int32_t record) {
        return deck_->card(deck_->word_of(record), direction_).reviews == 0;
    }));
    say_waiting(waiting.size() - fresh, fresh);
    int16_t n;
    if (!ask_count(n) || n <= 0) return;  // nothing asked: back to the menu
    // As many as asked for, of those there are.
    const auto asked = static_cast<ptrdiff_t>(std::min<size_t>(static_cast<size_t>(n), waiting.size()));
    test({waiting.begin(), waiting.begin() + asked}, false);
}

// Asks `records` in turn. A word graded Again (answered wrong, or not yet
// known) is asked once more in the same test, after `relearn_after` other
// questions, or last when fewer are left; both answers are recorded, on
// the same day. Throws as record_answer does, the answers before kept.
void ReviewTest::test(std::vector<int32_t> records, bool ahead) {
    constexpr size_t relearn_after = 3;
    std::vector<bool> again(records.size());  // whether the question is a second asking
    Score score;
    for (size_t k = 0; k < records.size(); ++k) {
        const Asked outcome = ask(records[k], ahead && !again[k], score);
        if (outcome == Asked::input_ended) return;
        if (outcome == Asked::again && !again[k]) {
            const auto at = static_cast<ptrdiff_t>(std::min(records.size(), k + 1 + relearn_after));
            records.insert(records.begin() + at, records[k]);
            again.insert(again.begin() + at, true);
        }
    }
    show_score(score.right, score.asked);
}
