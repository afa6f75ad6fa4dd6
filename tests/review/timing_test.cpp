// The time review mode's start takes on a large table: 10,000 words and a
// log of 1,000,000 answers (100,000 under the sanitizers), generated with a
// printed seed. It prints the time of reading the log through the library
// apart from the time of the computation (the deck from the answers, the
// questions of a test, the statistics of both directions), then the two
// together as a start does them (take_log, reading into the deck), and
// asserts only that the work was done, never a time.
#include "schedule.h"

#include "table_file.h"
#include "review_seed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#ifndef TIMING_ANSWERS
#define TIMING_ANSWERS 1000000
#endif

using namespace review;

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr int32_t word_count = 10000;
constexpr int32_t answer_count = TIMING_ANSWERS;
constexpr Day first_day = 19000;

std::string word_of(int32_t k) {
    return "WORD " + std::to_string(k);
}
std::string meaning_of(int32_t k) {
    return "MEANING " + std::to_string(k);
}

// Writes the log in a few bulk appends: answers to random words, about a
// thousand a day, both directions, four in five right.
void write_log(const std::string &path, std::mt19937_64 &random) {
    ReviewLog::open_or_create(path, 24, 24)->close();
    DBF d{};
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    constexpr int32_t chunk = 50000;
    std::vector<std::string> texts;
    std::vector<const char *> pointers;
    std::uniform_int_distribution<int32_t> any_word(0, word_count - 1);
    for (int32_t done = 0; done < answer_count; done += chunk) {
        const int32_t records = std::min(chunk, answer_count - done);
        texts.clear();
        for (int32_t i = done; i < done + records; ++i) {
            const int32_t word = any_word(random);
            texts.insert(texts.end(), {word_of(word), meaning_of(word), yyyymmdd(first_day + i / 1000),
                                       std::to_string(i % 1000 * 80), random() % 2 ? "W" : "M", random() % 5 ? "T" : "F"});
        }
        pointers.clear();
        for (const std::string &t : texts) pointers.push_back(t.c_str());
        ASSERT_EQ(db_append_records(&d, pointers.data(), records, 6), 0);
    }
    ASSERT_EQ(db_close(&d), 0);
}

std::vector<Pair> deck_pairs() {
    std::vector<Pair> pairs;
    for (int32_t k = 0; k < word_count; ++k) pairs.push_back({word_of(k), meaning_of(k)});
    return pairs;
}

// The answers as read, kept apart from the deck: texts in one buffer.
struct ReadAnswers {
    std::string texts;
    struct Entry {
        size_t word_at, word_size, meaning_size;
        Moment moment;
        Direction direction;
        bool right;
    };
    std::vector<Entry> entries;
};

TEST(Timing, ReadingAndSchedulingALargeLog) {
    const uint64_t seed = review_seed();
    std::mt19937_64 random(seed);
    testing_tables::ScratchDir dir;
    const std::string path = (dir / "data.log.d").string();
    const auto writing = Clock::now();
    ASSERT_NO_FATAL_FAILURE(write_log(path, random));
    const double write_ms = milliseconds_since(writing);

    auto log = ReviewLog::open(path);
    ASSERT_NE(log, nullptr);
    ReadAnswers read;
    read.entries.reserve(static_cast<size_t>(answer_count));
    const auto reading = Clock::now();
    log->read([&](const Answer &a) {
        read.entries.push_back({read.texts.size(), a.word.size(), a.meaning.size(), a.moment, a.direction, a.right});
        read.texts.append(a.word).append(a.meaning);
    });
    const double read_ms = milliseconds_since(reading);
    ASSERT_EQ(read.entries.size(), static_cast<size_t>(answer_count));

    const auto computing = Clock::now();
    Deck deck(deck_pairs());
    deck.reserve(answer_count);
    const std::string_view texts = read.texts;
    for (const ReadAnswers::Entry &e : read.entries)
        deck.take({texts.substr(e.word_at, e.word_size), texts.substr(e.word_at + e.word_size, e.meaning_size),
                   e.moment, e.direction, e.right});
    deck.settle();
    const double deck_ms = milliseconds_since(computing);
    const Day today = first_day + (answer_count - 1) / 1000;  // the day of the last answers
    const auto asking = Clock::now();
    const std::vector<int32_t> questions = review_questions(deck, Direction::word_to_meaning, today, 20);
    const double questions_ms = milliseconds_since(asking);
    const auto counting = Clock::now();
    const Statistics stats[] = {statistics(deck, Direction::word_to_meaning, today),
                                statistics(deck, Direction::meaning_to_word, today)};
    const double stats_ms = milliseconds_since(counting);

    const auto starting = Clock::now();
    Deck started(deck_pairs());
    take_log(*log, started);
    const std::vector<int32_t> first_questions = review_questions(started, Direction::word_to_meaning, today, 20);
    const double start_ms = milliseconds_since(starting);
    EXPECT_EQ(first_questions, questions);

    EXPECT_EQ(deck.unmatched(), 0);
    EXPECT_EQ(questions.size(), 20u);
    EXPECT_EQ(stats[0].last_30_days.answers + stats[1].last_30_days.answers, std::min(answer_count, 30 * 1000));
    std::printf("seed %llu: %d words, %d answers (%.1f MB), written in %.0f ms\n"
                "reading the log (db_read_records, the fields parsed): %.1f ms\n"
                "computation: deck %.1f ms, questions %.2f ms, statistics of both directions %.2f ms, "
                "together %.1f ms\n"
                "a start (take_log into a new deck, then the questions): %.1f ms\n",
                static_cast<unsigned long long>(seed), word_count, answer_count,
                static_cast<double>(std::filesystem::file_size(path)) / 1e6, write_ms, read_ms, deck_ms, questions_ms,
                stats_ms, deck_ms + questions_ms + stats_ms, start_ms);
}

}  // namespace
