// What the log makes of a word table: the state of every word in each
// direction, the questions of a review test, and the numbers of progress.
// The log is read once into a Deck (one hash lookup and one step of the
// memory model per answer, the cards in one flat array), and everything else
// is asked of the Deck.
#ifndef REVIEW_SCHEDULE_H
#define REVIEW_SCHEDULE_H

#include "clock.h"
#include "fsrs.h"
#include "log.h"
#include "pair_index.h"
#include "pairs.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace review {

// The deck's records are the word table's pairs (wordtable/pairs.h).
using wordtable::Pair;

// Cuts every pair's texts as `log` keeps a table's texts (logged_text), so
// that the pairs match the answers logged of them. When `whole` is given,
// the pairs it cut go there as they were, with their indices.
void keep_as_logged(std::vector<Pair> &pairs, const ReviewLog &log,
                    std::vector<std::pair<size_t, Pair>> *whole = nullptr);

// The cards of one word table in both directions. Its words are its
// distinct pairs: records that hold the same word and meaning are one word,
// with one history, asked at most once in a test and counted once, and it
// stands at its first record. Words are numbered from 0 in the order of
// their first records; records are the indices of the pairs given.
class Deck {
public:
    // The table's records in table order, their cards scheduled by `model`.
    explicit Deck(std::vector<Pair> records, const fsrs::Model &model = fsrs::Model());

    const fsrs::Model &model() const { return model_; }

    // Makes room for `answers` answers, so that taking them allocates nothing more.
    void reserve(int64_t answers);

    // Takes the log's next answer. An answer whose pair is not in the table
    // counts among the unmatched ones and in the statistics of answers.
    void take(const Answer &answer);
    // Takes the log's next answers, in order, as take(answer) each: faster
    // for many, whose words it looks up ahead.
    void take(std::span<const Answer> answers);

    // Takes every answer dated after `today` (logged while the clock was
    // ahead) as given today, at its second, so that no word waits for a day
    // that has not come; counted in later_answers(). Called before the
    // first answer is taken; without it, answers are taken as dated.
    void take_later_as_of(Day today) { today_ = today; }
    int32_t later_answers() const { return later_; }
    Day latest_later_day() const { return latest_later_day_; }  // when later_answers() > 0

    // Once the last answer is taken: works out again, in date order, each
    // card whose answers the log held out of date order (a clock put back,
    // another tool's edit). Answers of one card at one moment stay in log order.
    void settle();

    int32_t records() const { return static_cast<int32_t>(word_of_record_.size()); }
    int32_t words() const { return static_cast<int32_t>(first_record_.size()); }
    int32_t word_of(int32_t record) const { return word_of_record_[static_cast<size_t>(record)]; }
    int32_t first_record(int32_t word) const { return first_record_[static_cast<size_t>(word)]; }
    const Pair &pair(int32_t word) const { return records_[static_cast<size_t>(first_record(word))]; }
    const fsrs::Card &card(int32_t word, Direction direction) const { return slots_[slot(word, direction)].card; }
    // The day of the first answer of a card asked at least once.
    Day first_day(int32_t word, Direction direction) const { return slots_[slot(word, direction)].first_day; }
    int32_t unmatched() const { return unmatched_; }

    // An answer as the deck keeps it: the word it belongs to (-1 for none
    // in the table) and what the log says of it.
    struct Taken {
        int32_t word;
        Moment moment;
        Direction direction;
        bool right;
        fsrs::Grade grade;
    };
    const std::vector<Taken> &answers() const { return answers_; }

private:
    struct Slot {
        fsrs::Card card;
        Day first_day = 0;         // the day of the card's first answer
        int32_t last_second = 0;   // the second of the card's last answer
        bool disordered = false;   // an answer came before the one taken last
    };
    static size_t slot(int32_t word, Direction direction) {
        return static_cast<size_t>(word) * direction_count + static_cast<size_t>(direction);
    }
    // The word of the pair `word` / `meaning`, or -1; `hash` is the pair's.
    int32_t find(std::string_view word, std::string_view meaning, uint64_t hash) const;
    // Takes `answer`, whose word is `word` (-1: none in the table).
    void keep(const Answer &answer, int32_t word);
    void apply(Slot &slot, const Taken &answer);

    fsrs::Model model_;
    std::vector<Pair> records_;
    std::vector<int32_t> word_of_record_;
    std::vector<int32_t> first_record_;
    // The words by their pairs, numbered in the order of their first records.
    wordtable::PairIndex pairs_;
    std::vector<Slot> slots_;
    std::vector<Taken> answers_;
    int32_t unmatched_ = 0;
    bool disordered_ = false;
    std::optional<Day> today_;
    int32_t later_ = 0;
    Day latest_later_day_ = 0;
};

// The answers a review session may add to a deck before its room runs out:
// room made for them with the log's keeps the first new answer from copying
// every answer held (twice the memory for a moment, and a pause).
inline constexpr int64_t answers_of_a_session = 4096;

// Takes every answer of `log` into `deck` and settles it, with room made
// for the log's records that its file holds and answers_of_a_session more.
// Records that read as no answer go to `skipped` when given. Throws
// ReviewError as ReviewLog::read does, the deck then unsettled.
void take_log(ReviewLog &log, Deck &deck, std::vector<SkippedRecord> *skipped = nullptr);

// The questions of a review test in `direction` on `today`, as the first
// records of their words: first the words due (due day on or before today),
// the lowest predicted recall today first (the most overdue), words of equal
// recall in table order; then the words never asked in that direction, in
// table order, `new_at_most` of them at most; at most `count` in all, no
// word twice. Words asked but not yet due are not asked.
std::vector<int32_t> review_questions(const Deck &deck, Direction direction, Day today, int32_t count,
                                      int32_t new_at_most = INT32_MAX);

// The words asked in `direction` that are not yet due on `today`, as their
// first records, the soonest due first, words due on one day by the lowest
// predicted recall today, then in table order: what a review ahead of time
// asks.
std::vector<int32_t> ahead_questions(const Deck &deck, Direction direction, Day today);

// The words whose first answer in `direction` was given on `today`: the new
// words of today, as a limit of new words a day counts them.
int32_t new_on(const Deck &deck, Direction direction, Day today);

// The earliest day a word asked in `direction` is due (today or before,
// for an overdue one), and how many words are due on it; none when no word
// has been asked that way.
struct NextDue {
    Day day;
    int32_t words;
};
std::optional<NextDue> next_due(const Deck &deck, Direction direction);

// Answers in a span of days, and how many of them were right.
struct Period {
    int32_t answers = 0;
    int32_t right = 0;
};

// A word often answered wrong: its first record and its wrong answers.
struct MissedWord {
    int32_t record;
    int32_t wrong;
};

// The numbers of progress in one direction on `today`.
struct Statistics {
    int32_t records = 0;      // records of the table
    int32_t words = 0;        // its words (distinct pairs)
    int32_t never_asked = 0;  // words without an answer in this direction
    // due[0]: words due today, overdue ones included; due[i]: words that
    // fall due i days after today.
    std::array<int32_t, 8> due{};
    Period last_7_days;   // today and the 6 days before it
    Period last_30_days;  // today and the 29 days before it
    // The 10 words with the most wrong answers (at least one), most first,
    // words with as many in table order.
    std::vector<MissedWord> most_wrong;
};

// The statistics of `direction`. The answers of the last days are all the
// log's answers in that direction, those of pairs no longer in the table
// included: what the learner did.
Statistics statistics(const Deck &deck, Direction direction, Day today);

}  // namespace review

#endif
