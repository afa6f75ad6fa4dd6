// The deck of a word table, its review questions and its statistics. Taking
// the log costs one hash lookup and one step of the memory model per answer;
// the questions and the numbers cost one pass over the cards, plus a partial
// sort of the few that are asked or shown.
#include "schedule.h"

#include "records.h"
#include "text.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <tuple>
#include <utility>

namespace review {

namespace {

constexpr size_t most_wrong_shown = 10;

bool before(Moment a, Moment b) {
    return a.day < b.day || (a.day == b.day && a.second < b.second);
}

uint32_t hash_of(std::string_view word, std::string_view meaning) {
    const std::hash<std::string_view> hash;
    const uint64_t mixed = hash(word) * 0x9E3779B97F4A7C15u ^ hash(meaning);
    return static_cast<uint32_t>(mixed ^ mixed >> 32);
}

}  // namespace

int read_pairs(DBF *table, std::vector<Pair> &pairs) {
    constexpr size_t text_limit = 255;  // what db_getd gives at most
    struct Span {
        size_t offset = 0, width = 0;
    };
    const auto span_of = [&](int16_t field) {
        DBF_FIELD_INFO info{};
        if (db_field(table, field, &info) != 0) return Span{};
        return Span{static_cast<size_t>(info.offset), std::min(static_cast<size_t>(info.width), text_limit)};
    };
    const Span word = span_of(0), meaning = span_of(1);
    const auto text_of = [](std::string_view record, Span span) {
        const std::string_view bytes = record.substr(span.offset, span.width);
        return std::string(text::without_trailing_spaces(bytes.substr(0, bytes.find('\0'))));
    };
    pairs.clear();
    pairs.reserve(static_cast<size_t>(db_lastrec(table)));
    return for_each_record(table, [&](int32_t, std::string_view record) {
        pairs.push_back({text_of(record, word), text_of(record, meaning)});
    });
}

void keep_as_logged(std::vector<Pair> &pairs, const ReviewLog &log, std::vector<std::pair<size_t, Pair>> *whole) {
    for (size_t p = 0; p < pairs.size(); ++p) {
        Pair logged{logged_text(pairs[p].word, log.word_width()), logged_text(pairs[p].meaning, log.meaning_width())};
        if (whole != nullptr && (logged.word != pairs[p].word || logged.meaning != pairs[p].meaning))
            whole->emplace_back(p, std::move(pairs[p]));
        pairs[p] = std::move(logged);
    }
}

Deck::Deck(std::vector<Pair> records, const fsrs::Model &model) : model_(model), records_(std::move(records)) {
    size_t places = 16;
    while (places < 2 * records_.size()) places *= 2;
    places_.assign(places, Place{0, -1, 0});
    word_of_record_.reserve(records_.size());
    for (size_t r = 0; r < records_.size(); ++r) {
        const Pair &pair = records_[r];
        const uint32_t hash = hash_of(pair.word, pair.meaning);
        int32_t word = find(pair.word, pair.meaning, hash);
        if (word < 0) {
            word = words();
            first_record_.push_back(static_cast<int32_t>(r));
            size_t at = hash & (places_.size() - 1);
            while (places_[at].word >= 0) at = (at + 1) & (places_.size() - 1);
            places_[at] = {hash, word, texts_.size()};
            for (const std::string *text : {&pair.word, &pair.meaning}) {
                const auto size = static_cast<uint32_t>(text->size());
                texts_.append(reinterpret_cast<const char *>(&size), sizeof size);
            }
            texts_.append(pair.word).append(pair.meaning);
        }
        word_of_record_.push_back(word);
    }
    slots_.resize(first_record_.size() * direction_count);
}

int32_t Deck::find(std::string_view word, std::string_view meaning, uint32_t hash) const {
    for (size_t at = hash & (places_.size() - 1);; at = (at + 1) & (places_.size() - 1)) {
        const Place &place = places_[at];
        if (place.word < 0) return -1;
        if (place.hash != hash) continue;
        const char *held = texts_.data() + place.text;
        uint32_t sizes[2];
        std::memcpy(sizes, held, sizeof sizes);
        held += sizeof sizes;
        if (sizes[0] == word.size() && sizes[1] == meaning.size() && std::memcmp(held, word.data(), sizes[0]) == 0 &&
            std::memcmp(held + sizes[0], meaning.data(), sizes[1]) == 0)
            return place.word;
    }
}

void Deck::reserve(int32_t answers) {
    if (answers > 0) answers_.reserve(static_cast<size_t>(answers));
}

void Deck::apply(Slot &slot, const Taken &answer) {
    if (slot.card.reviews == 0) slot.first_day = answer.moment.day;
    model_.answer(slot.card, answer.moment.day, answer.grade);
    slot.last_second = answer.moment.second;
}

void Deck::take(const Answer &answer) {
    keep(answer, find(answer.word, answer.meaning, hash_of(answer.word, answer.meaning)));
}

void Deck::take(std::span<const Answer> answers) {
    // A lookup mostly waits for the memory: for the place its hash leads to,
    // then for the texts and the card there. Asked for ahead of the answers
    // that need them, they arrive for many answers at once.
    constexpr size_t ahead = 16;
    const size_t mask = places_.size() - 1;
    std::vector<uint32_t> hashes(answers.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        hashes[i] = hash_of(answers[i].word, answers[i].meaning);
        __builtin_prefetch(&places_[hashes[i] & mask]);
    }
    for (size_t i = 0; i < answers.size(); ++i) {
        if (i + ahead < answers.size()) {
            const Place &place = places_[hashes[i + ahead] & mask];  // most lookups end at their first place
            if (place.word >= 0) {
                __builtin_prefetch(texts_.data() + place.text);
                __builtin_prefetch(&slots_[slot(place.word, answers[i + ahead].direction)]);
            }
        }
        keep(answers[i], find(answers[i].word, answers[i].meaning, hashes[i]));
    }
}

void Deck::keep(const Answer &answer, int32_t word) {
    const Taken taken{word, answer.moment, answer.direction, answer.right, static_cast<fsrs::Grade>(grade_of(answer))};
    answers_.push_back(taken);
    if (taken.word < 0) {
        ++unmatched_;
        return;
    }
    Slot &s = slots_[slot(taken.word, taken.direction)];
    if (s.disordered) return;
    if (s.card.reviews > 0 && before(taken.moment, {s.card.last_review, s.last_second})) {
        s.disordered = disordered_ = true;
        return;
    }
    apply(s, taken);
}

void Deck::settle() {
    if (!disordered_) return;
    std::vector<const Taken *> again;
    for (const Taken &answer : answers_)
        if (answer.word >= 0 && slots_[slot(answer.word, answer.direction)].disordered) again.push_back(&answer);
    std::stable_sort(again.begin(), again.end(), [](const Taken *a, const Taken *b) {
        const size_t slot_a = slot(a->word, a->direction), slot_b = slot(b->word, b->direction);
        return slot_a != slot_b ? slot_a < slot_b : before(a->moment, b->moment);
    });
    for (const Taken *answer : again) {
        Slot &s = slots_[slot(answer->word, answer->direction)];
        if (s.disordered) s = Slot{};  // its first answer in date order: start the card anew
        apply(s, *answer);
    }
    disordered_ = false;
}

int take_log(ReviewLog &log, Deck &deck, std::vector<SkippedRecord> *skipped) {
    deck.reserve(log.count());
    const int read = log.read_pieces([&](std::span<const Answer> answers) { deck.take(answers); }, skipped);
    deck.settle();
    return read;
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
    std::partial_sort(due.begin(), due.begin() + static_cast<std::ptrdiff_t>(asked_due), due.end());
    for (size_t i = 0; i < asked_due; ++i) questions.push_back(deck.first_record(due[i].second));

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
    std::sort(ahead.begin(), ahead.end(), [](const Ahead &a, const Ahead &b) {
        return std::tie(a.due, a.recall, a.word) < std::tie(b.due, b.recall, b.word);
    });
    std::vector<int32_t> questions;
    for (const Ahead &a : ahead) questions.push_back(deck.first_record(a.word));
    return questions;
}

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
        if (days_to_due < static_cast<int64_t>(stats.due.size())) ++stats.due[static_cast<size_t>(std::max<int64_t>(0, days_to_due))];
    }

    // Wrong answers as the learner gave them: a right pick graded Again,
    // as a likely guess, is no wrong answer.
    std::vector<int32_t> wrong(static_cast<size_t>(deck.words()));
    for (const Deck::Taken &answer : deck.answers()) {
        if (answer.direction != direction) continue;
        if (answer.word >= 0 && !answer.right) ++wrong[static_cast<size_t>(answer.word)];
        if (answer.moment.day > today) continue;
        const int64_t days_ago = int64_t{today} - answer.moment.day;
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
    std::partial_sort(missed.begin(), missed.begin() + static_cast<std::ptrdiff_t>(shown), missed.end(),
                      [](const MissedWord &a, const MissedWord &b) {
                          return a.wrong != b.wrong ? a.wrong > b.wrong : a.record < b.record;
                      });
    missed.resize(shown);
    stats.most_wrong = std::move(missed);
    return stats;
}

}  // namespace review
