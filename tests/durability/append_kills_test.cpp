// Appenders killed among others: processes appending to one table as the
// trainer enters a word (a blank record, then its text stored), one of them
// killed with SIGKILL at a seeded moment (DURABILITY_SEED replays it), round
// after round. The others never wait on the dead one's append lock: they
// end, and every word of theirs is in the table once, in their order. Of
// the killed one's words the table holds the first ones, then at most the
// entry in progress: a blank, or the start of its word where the kill cut
// the store.
#include "table_file.h"
#include "test_support/racing_processes.h"

#include "dbf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

using testing_tables::ScratchDir;

namespace {

constexpr int processes = 4;
constexpr int words_each = 300;
constexpr int rounds = 40;

std::string word_of(int process, int k) { return "p" + std::to_string(process) + "-" + std::to_string(k); }

// The WORD field of every counted record, without its trailing spaces.
std::vector<std::string> words_in(const std::filesystem::path &path) {
    DBF d{};
    EXPECT_EQ(db_open(path.c_str(), &d), &d);
    if (d.handle < 0) return {};
    std::vector<std::string> words;
    for (int32_t n = 1; n <= db_lastrec(&d); ++n) {
        EXPECT_GE(db_goto(&d, n), 0);
        std::string word = db_getd(&d, 0);
        words.push_back(word.erase(word.find_last_not_of(' ') + 1));
    }
    EXPECT_EQ(db_close(&d), 0);
    return words;
}

TEST(AppendersKilled, LeaveTheOthersEveryWord) {
    const uint64_t seed = std::getenv("DURABILITY_SEED") ? std::strtoull(std::getenv("DURABILITY_SEED"), nullptr, 10)
                                                         : std::random_device{}();
    std::cout << "seed " << seed << " (DURABILITY_SEED=" << seed << " replays it)\n";
    std::mt19937_64 random(seed);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + " of seed " + std::to_string(seed));
        ScratchDir dir;
        const std::filesystem::path path = dir / "data.d";
        const DBF_FIELD word{"WORD", 'C', 20, 0};
        DBF made{};
        ASSERT_EQ(db_create(path.c_str(), &word, 1, &made), &made);
        ASSERT_EQ(db_close(&made), 0);

        DBF mine{};
        const auto open_it = [&](int) { return db_open(path.c_str(), &mine) == &mine; };
        const auto enter_words = [&](int p) {
            for (int k = 0; k < words_each; ++k)
                if (db_append_blank(&mine) != 0 || db_store(&mine, 0, word_of(p, k).c_str()) != 0) return false;
            return db_close(&mine) == 0;
        };
        const std::vector<pid_t> children = test_support::start_racing(processes, open_it, enter_words);
        ASSERT_EQ(children.size(), static_cast<size_t>(processes));
        const int victim = std::uniform_int_distribution<int>(0, processes - 1)(random);
        usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
        kill(children[static_cast<size_t>(victim)], SIGKILL);
        const std::vector<int> statuses = test_support::statuses_of(children);
        for (int p = 0; p < processes; ++p)
            if (p != victim) {
                EXPECT_TRUE(test_support::exited_well(statuses[static_cast<size_t>(p)])) << "process " << p;
            }

        // Each process's words in file order: the survivors' all, the
        // victim's its first ones, and apart from them at most the entry it
        // was in: a blank, or the start of its next word.
        std::vector<int> next(processes, 0);
        std::vector<std::string> odd;
        for (const std::string &w : words_in(path)) {
            bool theirs = false;
            for (size_t q = 0; q < next.size() && !theirs; ++q)
                if (word_of(static_cast<int>(q), next[q]) == w) {
                    ++next[q];
                    theirs = true;
                }
            if (!theirs) odd.push_back(w);
        }
        for (int p = 0; p < processes; ++p)
            if (p != victim) {
                EXPECT_EQ(next[static_cast<size_t>(p)], words_each) << "words of process " << p;
            }
        ASSERT_LE(odd.size(), 1u) << "records of no one: " << testing::PrintToString(odd);
        if (!odd.empty()) {
            const std::string entry = word_of(victim, next[static_cast<size_t>(victim)]);
            EXPECT_EQ(entry.compare(0, odd[0].size(), odd[0]), 0) << '"' << odd[0] << "\" is no start of " << entry;
        }
    }
}

}  // namespace
