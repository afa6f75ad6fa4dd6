// The deck of a word table, its review questions and its statistics. Taking
// the log costs one hash lookup and one step of the memory model per answer;
// the questions and the numbers cost one pass over the cards, plus a partial
// sort of the few that are asked or shown.
#include "schedule.h"

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>

namespace review {

namespace {

constexpr size_t most_wrong_shown = 10;

// A strict order: of two equal moments neither is before the other. Answers of one second
// therefore never count as disordered in keep(), and the stable sort in settle() leaves them in
// log order.
bool before(Moment a, Moment b) {
    return a.day < b.day || (a.day == b.day && a.second < b.second);
}

}  // namespace

// The pair is compared with its cut form before anything moves, because a cut pair is moved out
// into `whole` and its place in `pairs` is then filled with the cut one. Indices do not shift, so
// they still name the table's records.
void keep_as_logged(std::vector<Pair> &pairs, const ReviewLog &log, std::vector<std::pair<size_t, Pair>> *whole) {
    for (size_t p = 0; p < pairs.size(); ++p) {
        Pair logged{logged_text(pairs[p].word, log.word_width()), logged_text(pairs[p].meaning, log.meaning_width())};
        if (whole != nullptr && (logged.word != pairs[p].word || logged.meaning != pairs[p].meaning))
            whole->emplace_back(p, std::move(pairs[p]));
        pairs[p] = std::move(logged);
    }
}

Deck::Deck(std::vector<Pair> records, const fsrs::Model &model) : model_(model), records_(std::move(records)) {
    pairs_.reserve(2 * records_.size());  // a lookup a third full at most: most end at their first slot
    word_of_record_.reserve(records_.size());
    for (size_t r = 0; r < records_.size(); ++r) {
        const Pair &pair = records_[r];
        // A pair seen before gives back the number it already has, and only a new one adds to
        // first_record_. Records A, B, A give word_of_record_ 0, 1, 0 and first_record_ 0, 1.
        const auto [word, added] = pairs_.insert(pair.word, pair.meaning, wordtable::PairIndex::hash(pair.word, pair.meaning));
        if (added) first_record_.push_back(static_cast<int32_t>(r));
        word_of_record_.push_back(static_cast<int32_t>(word));
    }
    // Sized only now that the number of distinct words is known: slot() indexes this array without
    // a bounds check, one place for each word and direction.
    slots_.resize(first_record_.size() * direction_count);
}

int32_t Deck::find(std::string_view word, std::string_view meaning, uint64_t hash) const {
    return static_cast<int32_t>(pairs_.find(word, meaning, hash));
}

void Deck::reserve(int64_t answers) {
    // A count of zero or less is ignored; cast to size_t, a negative one would ask for an enormous
    // room.
    if (answers > 0) answers_.reserve(static_cast<size_t>(answers));
}

void Deck::apply(Slot &slot, const Taken &answer) {
    // Zero reviews marks a card with no answer yet, so this is read before the model takes the
    // answer.
    if (slot.card.reviews == 0) slot.first_day = answer.moment.day;
    model_.answer(slot.card, answer.moment.day, answer.grade);
    // The card holds only the day of its last review; the second is kept beside it so that keep()
    // can order answers within one day.
    slot.last_second = answer.moment.second;
}

void Deck::take(const Answer &answer) {
    keep(answer, find(answer.word, answer.meaning, wordtable::PairIndex::hash(answer.word, answer.meaning)));
}

void Deck::take(std::span<const Answer> answers) {
    // A lookup mostly waits for the memory: for the slot its hash leads to,
    // then for the texts there, then for the card. Asked for ahead of the
    // answers that need them (the card once the texts, which hold the
    // word's number, have come), they arrive for many answers at once.
    constexpr size_t ahead = 16;
    std::vector<uint64_t> hashes(answers.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        hashes[i] = wordtable::PairIndex::hash(answers[i].word, answers[i].meaning);
        pairs_.prefetch(hashes[i]);
    }
    for (size_t i = 0; i < answers.size(); ++i) {
        // At i = 0 this asks for the texts of answer 16 and the next lines for the card of answer
        // 8, whose texts were asked for eight turns earlier. The likely number only steers the
        // prefetch; find() below decides which word the answer belongs to.
        if (i + ahead < answers.size()) pairs_.prefetch_pair(hashes[i + ahead]);
        if (const size_t next = i + ahead / 2; next < answers.size())
            if (const int64_t word = pairs_.likely_number(hashes[next]); word >= 0)
                __builtin_prefetch(&slots_[slot(static_cast<int32_t>(word), answers[next].direction)]);
        keep(answers[i], find(answers[i].word, answers[i].meaning, hashes[i]));
    }
}

void Deck::keep(const Answer &answer, int32_t word) {
    Taken taken{word, answer.moment, answer.direction, answer.right, static_cast<fsrs::Grade>(grade_of(answer))};
    // The later day is recorded before it is overwritten. With today 100, an answer dated 103 is
    // stored as day 100 and latest_later_day_ becomes 103.
    if (today_ && taken.moment.day > *today_) {
        latest_later_day_ = std::max(latest_later_day_, taken.moment.day);
        taken.moment.day = *today_;
        ++later_;
    }
    // Stored before the checks below, so that statistics() sees unmatched answers too and settle()
    // can replay those a disordered card did not take.
    answers_.push_back(taken);
    if (taken.word < 0) {
        ++unmatched_;
        return;
    }
    Slot &s = slots_[slot(taken.word, taken.direction)];
    // Once disordered, a card takes no more steps here, since settle() works it out again from its
    // first answer.
    if (s.disordered) return;
    // A slot without reviews holds no real last moment, hence the first test.
    if (s.card.reviews > 0 && before(taken.moment, {s.card.last_review, s.last_second})) {
        s.disordered = disordered_ = true;
        return;
    }
    apply(s, taken);
}

// Replays only the disordered cards. If a card's answers were logged on days 5, 3 and 7, keep()
// applies day 5, marks the card at day 3 and passes over day 7; here 3, 5 and 7 are applied
// afresh, and first_day becomes 3.
void Deck::settle() {
    if (!disordered_) return;
    // Pointers into answers_, good only while nothing is added to it, as is the case until this
    // returns.
    std::vector<const Taken *> again;
    for (const Taken &answer : answers_)
        if (answer.word >= 0 && slots_[slot(answer.word, answer.direction)].disordered) again.push_back(&answer);
    // Sorting by slot first puts each card's answers side by side, in date order within the card.
    std::stable_sort(again.begin(), again.end(), [](const Taken *a, const Taken *b) {
        const size_t slot_a = slot(a->word, a->direction), slot_b = slot(b->word, b->direction);
        return slot_a != slot_b ? slot_a < slot_b : before(a->moment, b->moment);
    });
    for (const Taken *answer : again) {
        Slot &s = slots_[slot(answer->word, answer->direction)];
        // The fresh slot also clears the mark, so the card's later answers build on this one
        // instead of resetting it again.
        if (s.disordered) s = Slot{};  // its first answer in date order: start the card anew
        apply(s, *answer);
    }
    disordered_ = false;
}

void take_log(ReviewLog &log, Deck &deck, std::vector<SkippedRecord> *skipped) {
    deck.reserve(int64_t{log.records_in_file()} + answers_of_a_session);
    log.read_pieces([&](std::span<const Answer> answers) { deck.take(answers); }, skipped);
    // Only after the last piece, as a late piece may hold an answer that belongs before one
    // already taken.
    deck.settle();
}

std::vector<int32_t> review_questions(const Deck &deck, Direction direction, Day today, int32_t count,
                                      int32_t new_at_most) {
    std::vector<int32_t> questions;
    if (count <= 0) return questions;
    const auto wanted = static_cast<size_t>(count);

    std::vector<std::pair<double, int32_t>> due;  // recall today, word
    for (int32_t word = 0; word < deck.words(); ++word) {
        const fsrs::Card &card = deck.card(word, direction);
        if (card.reviews > 0 && deck.model().due_day(card) <= today) due.emplace_back(deck.model().recall_on(card, today), word);
    }
    const size_t asked_due = std::min(wanted, due.size());
    // Pairs compare by recall, then by word number, which gives table order among equals. Only the
    // part that will be asked is sorted.
    std::partial_sort(due.begin(), due.begin() + static_cast<std::ptrdiff_t>(asked_due), due.end());
    for (size_t i = 0; i < asked_due; ++i) questions.push_back(deck.first_record(due[i].second));

    // With 20 wanted, 12 due and new_at_most 5, the loop below stops at 17 questions. A negative
    // limit counts as 0, and when due words fill the test no new one is added.
    const size_t wanted_with_new = asked_due + static_cast<size_t>(std::max(0, new_at_most));
    for (int32_t word = 0; word < deck.words() && questions.size() < std::min(wanted, wanted_with_new); ++word)
        if (deck.card(word, direction).reviews == 0) questions.push_back(deck.first_record(word));
    return questions;
}

std::vector<int32_t> ahead_questions(const Deck &deck, Direction direction, Day today) {
    struct Ahead {
        Day due;
        double recall;
        int32_t word;
    };
    std::vector<Ahead> ahead;
    for (int32_t word = 0; word < deck.words(); ++word) {
        const fsrs::Card &card = deck.card(word, direction);
        if (card.reviews > 0 && deck.model().due_day(card) > today)
            ahead.push_back({deck.model().due_day(card), deck.model().recall_on(card, today), word});
    }
    // The word number comes last, so no two entries tie and the order is always the same.
    std::sort(ahead.begin(), ahead.end(), [](const Ahead &a, const Ahead &b) {
        return std::tie(a.due, a.recall, a.word) < std::tie(b.due, b.recall, b.word);
    });
    std::vector<int32_t> questions;
    for (const Ahead &a : ahead) questions.push_back(deck.first_record(a.word));
    return questions;
}

// The test on reviews is needed because first_day is 0 in an unused slot, which would otherwise
// count as new on day 0. Disordered cards must be settled first for their first day to be right.
int32_t new_on(const Deck &deck, Direction direction, Day today) {
    int32_t count = 0;
    for (int32_t word = 0; word < deck.words(); ++word)
        count += deck.card(word, direction).reviews > 0 && deck.first_day(word, direction) == today;
    return count;
}

std::optional<NextDue> next_due(const Deck &deck, Direction direction) {
    std::optional<NextDue> first;
    for (int32_t word = 0; word < deck.words(); ++word) {
        const fsrs::Card &card = deck.card(word, direction);
        if (card.reviews == 0) continue;
        const Day due = deck.model().due_day(card);
        // An earlier day starts the count again: due days 12, 10, 10, 15 end as day 10 with 2
        // words.
        if (!first || due < first->day)
            first = NextDue{due, 1};
        else if (due == first->day)
            ++first->words;
    }
    return first;
}

Statistics statistics(const Deck &deck, Direction direction, Day today) {
    Statistics stats;
    stats.records = deck.records();
    stats.words = deck.words();
    for (int32_t word = 0; word < deck.words(); ++word) {
        const fsrs::Card &card = deck.card(word, direction);
        if (card.reviews == 0) {
            ++stats.never_asked;
            continue;
        }
        const int64_t days_to_due = int64_t{deck.model().due_day(card)} - today;
        // Overdue words are raised to 0, and those past the array are left out. With today 100,
        // due days 97, 103 and 108 go to due[0], due[3] and nowhere.
        if (days_to_due < static_cast<int64_t>(stats.due.size())) ++stats.due[static_cast<size_t>(std::max<int64_t>(0, days_to_due))];
    }

    // Wrong answers as the learner gave them: a right pick graded Again,
    // as a likely guess, is no wrong answer.
    std::vector<int32_t> wrong(static_cast<size_t>(deck.words()));
    for (const Deck::Taken &answer : deck.answers()) {
        if (answer.direction != direction) continue;
        // Counted before the date tests, so wrong answers add up over the whole log, while the
        // periods below look only at recent days.
        if (answer.word >= 0 && !answer.right) ++wrong[static_cast<size_t>(answer.word)];
        // An answer dated after today would have a negative days_ago and pass as recent in both
        // periods.
        if (answer.moment.day > today) continue;
        const int64_t days_ago = int64_t{today} - answer.moment.day;
        // The periods overlap: an answer 3 days ago counts in both, one 7 days ago only in the 30
        // days.
        for (auto [period, days] : {std::pair{&stats.last_7_days, 7}, std::pair{&stats.last_30_days, 30}}) {
            if (days_ago >= days) continue;
            ++period->answers;
            if (answer.right) ++period->right;
        }
    }

    std::vector<MissedWord> missed;
    for (int32_t word = 0; word < deck.words(); ++word)
        if (wrong[static_cast<size_t>(word)] > 0) missed.push_back({deck.first_record(word), wrong[static_cast<size_t>(word)]});
    const size_t shown = std::min(most_wrong_shown, missed.size());
    // Each word has its own first record, so ties in wrong answers are settled by table order. The
    // unsorted rest is cut off below.
    std::partial_sort(missed.begin(), missed.begin() + static_cast<std::ptrdiff_t>(shown), missed.end(),
                      [](const MissedWord &a, const MissedWord &b) {
                          return a.wrong != b.wrong ? a.wrong > b.wrong : a.record < b.record;
                      });
    missed.resize(shown);
    stats.most_wrong = std::move(missed);
    return stats;
}

}  // namespace review
