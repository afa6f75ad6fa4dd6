// Appends to one table from several handles at once: each handle opened
// before the others appended, so that its count is out of date, and every
// record must still be kept once, at the end, with the right count. Handles
// of one process take turns; processes (forked, let go together through a
// pipe) race, each with blank appends and stores and with bulk appends,
// while this process holds the table open as the trainer would. And
// processes that race to make a table, the losers opening the winner's.
#include "table_fixture.h"
#include "test_support/racing_processes.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <vector>

using namespace table_tests;

namespace {

using SharedAppendTest = TableTest;

// The text of field 0 of the current record, without the spaces after it.
std::string current_word(DBF *d) {
    std::string word = db_getd(d, 0);
    return word.erase(word.find_last_not_of(' ') + 1);
}

// The WORD field of every record of the table `path`, in file order, after
// checking that the file holds just the counted records, and the end mark
// after them when it is `marked`.
std::vector<std::string> words_in(const std::filesystem::path &path, bool marked) {
    DBF d{};
    EXPECT_EQ(db_open(path.c_str(), &d), &d);
    if (d.handle < 0) return {};
    DBF_LAYOUT layout{};
    EXPECT_EQ(db_layout(&d, &layout), 0);
    EXPECT_EQ(layout.records_held, db_lastrec(&d));
    EXPECT_EQ(layout.tail_size, marked ? 1 : 0);
    EXPECT_EQ(layout.end_mark, marked ? layout.tail_offset : -1);
    std::vector<std::string> words;
    for (int32_t n = 1; n <= db_lastrec(&d); ++n) {
        EXPECT_EQ(db_goto(&d, n), word_offset(n));
        words.push_back(current_word(&d));
    }
    EXPECT_EQ(db_close(&d), 0);
    return words;
}

// Appends `word` as a blank record stored into, as the trainer enters a
// word; false, with a line on standard error, when the record is not the
// new current one.
bool append_one(DBF *d, const std::string &word) {
    if (db_append_blank(d) != 0 || db_store(d, 0, word.c_str()) != 0) return false;
    return db_recno(d) == db_lastrec(d) && current_word(d) == word;
}

// Appends `words` in one bulk append, as the review log takes its answers.
bool append_many(DBF *d, const std::vector<std::string> &words) {
    std::vector<const char *> texts;
    for (const std::string &w : words) texts.push_back(w.c_str());
    if (db_append_records(d, texts.data(), static_cast<int32_t>(texts.size()), 1) != 0) return false;
    return db_recno(d) == db_lastrec(d) && current_word(d) == words.back();
}

TEST_F(SharedAppendTest, HandlesWithOutOfDateCountsKeepEachOthersRecords) {
    TableSpec two = word_table(2);
    two.end_mark = true;
    ASSERT_TRUE(open_table(two));
    DBF other{};
    ASSERT_EQ(db_open(path.c_str(), &other), &other);
    ASSERT_TRUE(append_one(&d, "first"));
    ASSERT_TRUE(append_one(&other, "second"));
    EXPECT_EQ(db_lastrec(&other), 4) << "the count is the file's, the other handle's record counted";
    ASSERT_TRUE(append_many(&d, {"third", "fourth"}));
    ASSERT_TRUE(append_many(&other, {"fifth"}));
    EXPECT_EQ(db_lastrec(&d), 6) << "the handle that appended last before still sees only its own count";
    ASSERT_EQ(db_close(&other), 0);
    EXPECT_EQ(words_in(path, true), (std::vector<std::string>{"word1", "word2", "first", "second", "third", "fourth", "fifth"}));
}

// What one process appends in a round: its words in order, each batch by
// db_append_records (more than one word) or db_append_blank.
struct Plan {
    std::vector<std::vector<std::string>> batches;
};

Plan plan_for(int process, int words, std::mt19937_64 &random) {
    Plan plan;
    for (int k = 0; k < words;) {
        const int batch = std::min<int>(words - k, std::uniform_int_distribution<int>(1, 4)(random));
        plan.batches.emplace_back();
        for (int j = 0; j < batch; ++j, ++k) plan.batches.back().push_back("p" + std::to_string(process) + "-" + std::to_string(k));
    }
    return plan;
}

// Programs that make a table where none is, or open the one another made
// meanwhile (as two trainers make their review log): the open never sees
// the new file before its header is written.
TEST_F(SharedAppendTest, AnOpenNeverSeesATableBeingCreatedWithoutItsHeader) {
    const DBF_FIELD word{"WORD", 'C', 20, 0};
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove(path);
        ASSERT_TRUE(test_support::race(8, [](int) { return true; }, [&](int) {
            DBF mine{};
            if (db_create(path.c_str(), &word, 1, &mine) == &mine) return db_close(&mine) == 0;
            if (errno != EEXIST || db_open(path.c_str(), &mine) != &mine) {
                std::fprintf(stderr, "open of the new table: %s\n", std::strerror(errno));
                return false;
            }
            return db_close(&mine) == 0;
        }));
    }
}

struct RaceCase {
    const char *name;
    int processes;
    int rounds;
};

class ProcessesAppending : public SharedAppendTest, public ::testing::WithParamInterface<RaceCase> {};

// Rounds of racing processes, the number of words each appends drawn from
// the seed (TABLE_SEED replays it); this process keeps the table open
// throughout, as a trainer does, without holding anyone up.
TEST_P(ProcessesAppending, KeepEveryRecordOnceAtTheEnd) {
    const RaceCase &c = GetParam();
    const uint64_t seed = std::getenv("TABLE_SEED") ? std::strtoull(std::getenv("TABLE_SEED"), nullptr, 10)
                                                    : std::random_device{}();
    std::cout << "seed " << seed << " (TABLE_SEED=" << seed << " replays it)\n";
    std::mt19937_64 random(seed);
    for (int round = 0; round < c.rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + " of seed " + std::to_string(seed));
        ASSERT_EQ(db_close(&d), 0);
        TableSpec three = word_table(3);
        three.end_mark = random() % 2 == 0;
        ASSERT_TRUE(open_table(three));
        std::vector<Plan> plans;
        int total = 3;
        for (int p = 0; p < c.processes; ++p) {
            const int words = std::uniform_int_distribution<int>(20, 60)(random);
            plans.push_back(plan_for(p, words, random));
            total += words;
        }
        // Each child opens the table before any appends, so that its count
        // is out of date by the time it appends.
        DBF mine{};
        const auto open_it = [&](int) { return db_open(path.c_str(), &mine) == &mine; };
        const auto append_plan = [&](int p) {
            for (const auto &batch : plans[static_cast<size_t>(p)].batches) {
                if (batch.size() == 1 ? append_one(&mine, batch[0]) : append_many(&mine, batch)) continue;
                std::fprintf(stderr, "append of %s failed: %s\n", batch[0].c_str(), std::strerror(errno));
                return false;
            }
            return db_close(&mine) == 0;
        };
        ASSERT_TRUE(test_support::race(c.processes, open_it, append_plan));
        const std::vector<std::string> words = words_in(path, three.end_mark);
        ASSERT_EQ(words.size(), static_cast<size_t>(total));
        EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + 3),
                  (std::vector<std::string>{"word1", "word2", "word3"}));
        // Each process's words once, in the order it appended them.
        std::map<std::string, size_t> place;
        for (size_t k = 0; k < words.size(); ++k) EXPECT_TRUE(place.emplace(words[k], k).second) << words[k] << " twice";
        for (const Plan &plan : plans) {
            size_t last = 0;
            for (const auto &batch : plan.batches)
                for (const std::string &w : batch) {
                    const auto at = place.find(w);
                    ASSERT_NE(at, place.end()) << w << " lost";
                    EXPECT_GT(at->second, last) << w << " out of its process's order";
                    last = at->second;
                }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Races, ProcessesAppending,
                         ::testing::Values(RaceCase{"Two", 2, 100}, RaceCase{"Eight", 8, 40}), CaseName{});

}  // namespace
