// Crash consistency: the real trainer, entering words in a pseudo-terminal,
// killed with SIGKILL. Round after round on one table, in shards that run
// side by side, each on a table and a seed of its own, the seed printed and
// settable (DURABILITY_SEED, and DURABILITY_ROUNDS for the number of rounds
// of the shard replayed): the seed fixes the words and where each kill lands, counted in
// the trainer's calls on its table (the preloaded injector kills it before
// call k, or inside write k where the kernel can cut a write that crosses a
// page of the file), so that a seed replays its kills exactly on any machine
// of the same page size. And before each of its writes in turn, and in the
// middle of each. After every kill the table opens, holds every word whose
// entry had come back to the menu, and holds nothing else but the one entry
// in progress: counted as a blank or with only its word, or as an uncounted
// blank after the records that the next entry overwrites. Every third-party
// reader reads the counted records of the tables the kills left.
#include "word_files.h"

#include "table_file.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <tuple>
#include <unistd.h>

using namespace durability;
using testing_tables::read_file;

namespace {

using Rng = std::mt19937_64;

uint64_t seed_to_use() {
    const char *given = std::getenv("DURABILITY_SEED");
    if (given != nullptr) return std::strtoull(given, nullptr, 10);
    return std::random_device{}();
}

// The random kills are shared among this many shards, so that no one test
// sets the suite's wall time.
constexpr int kill_shards = 4;

int rounds_to_run() {
    const char *given = std::getenv("DURABILITY_ROUNDS");
    return given != nullptr ? std::atoi(given) : (RANDOM_KILL_ROUNDS + kill_shards - 1) / kill_shards;
}

// The one command that runs this test again with `seed` for `rounds` rounds.
std::string replay_command(uint64_t seed, int rounds) {
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    return "DURABILITY_SEED=" + std::to_string(seed) + " DURABILITY_ROUNDS=" + std::to_string(rounds) + " " +
           std::filesystem::read_symlink("/proc/self/exe").string() + " --gtest_filter='" + test->test_suite_name() +
           "." + test->name() + "'";
}

std::string letters(Rng &rng, size_t fewest, size_t most) {
    std::string text(std::uniform_int_distribution<size_t>(fewest, most)(rng), ' ');
    for (char &c : text) c = static_cast<char>('a' + std::uniform_int_distribution<int>(0, 25)(rng));
    return text;
}

// A word no other round types, its tail sometimes past the 24 characters
// kept, and a meaning of one to thirty letters.
Entry random_entry(Rng &rng, int round, int n) {
    return {"r" + std::to_string(round) + "n" + std::to_string(n) + letters(rng, 0, 22), letters(rng, 1, 30)};
}

size_t menus_in(const std::string &output) {
    size_t count = 0;
    for (size_t at = output.find(menu); at != std::string::npos; at = output.find(menu, at + menu.size())) ++count;
    return count;
}

// How many kills left each state behind.
class Tally {
public:
    void add(const Progress &p) {
        if (p.cut_at_a_page) ++counts["a write cut at a page boundary"];
        ++counts[p.in_progress       ? "an entry counted in progress"
                 : p.uncounted_blank ? "an uncounted blank"
                 : p.stored > 0      ? "whole new words only"
                                     : "no new record"];
    }
    std::string line() const {
        std::string out;
        for (const auto &[state, n] : counts) out += (out.empty() ? "" : ", ") + std::to_string(n) + " " + state;
        return out;
    }

private:
    std::map<std::string, int> counts;
};

// Copies of the tables that kills left, for the readers.
class Snapshots {
public:
    void keep(const std::filesystem::path &table) {
        paths.push_back(dir / ("left" + std::to_string(paths.size()) + ".d"));
        std::filesystem::copy_file(table, paths.back());
    }
    const std::vector<std::filesystem::path> &all() const { return paths; }

private:
    testing_tables::ScratchDir dir;
    std::vector<std::filesystem::path> paths;
};

// The trainer's calls on its table while it starts and shows its menu, and
// per entry: the spans over which the kills are spread.
struct Calls {
    long at_start;
    long per_entry;
    long writes_per_entry;
};

Calls count_calls(const std::string &table, Rng &rng) {
    constexpr long entries = 5;
    ProgramRun run(table, {.fault = ProgramRun::Fault::preload, .preload_mode = "count", .preload_at = 1});
    if (!run.program().expect(menu)) throw std::runtime_error("the trainer did not start");
    const auto at_start = static_cast<long>(run.injector_lines().size());
    for (int n = 0; n < entries; ++n) {
        run.program().type(keys_for(random_entry(rng, 0, n)));
        if (!run.program().expect(menu)) throw std::runtime_error("the trainer did not take an entry");
    }
    run.program().kill_now();
    const std::vector<std::string> lines = run.injector_lines();
    const auto writes = static_cast<long>(std::count(lines.begin(), lines.end(), "pwrite"));
    return {at_start, (static_cast<long>(lines.size()) - at_start) / entries, writes / entries};
}

struct Kill {
    const char *mode;  // of the injector
    long at;
};

// One kill in four tears one of the entries' writes; the others come before
// a call of any kind: while the trainer starts, inside an entry, or past the
// last call, where the entries complete and the test kills the trainer at
// its menu.
Kill seeded_kill(Rng &rng, const Calls &calls, size_t entries) {
    const auto n = static_cast<long>(entries);
    if (std::uniform_int_distribution<int>(0, 3)(rng) == 0)
        return {"tear", std::uniform_int_distribution<long>(1, calls.writes_per_entry * n)(rng)};
    return {"kill-call", std::uniform_int_distribution<long>(1, calls.at_start + calls.per_entry * n * 5 / 4)(rng)};
}

struct KillShard {
    bool marked;  // the table ends with the end mark
    int shard;
};

class KilledAtRandomMoments : public testing::TestWithParam<KillShard> {};

TEST_P(KilledAtRandomMoments, KeepsEveryCompletedWord) {
    const uint64_t seed = seed_to_use();
    const int rounds = rounds_to_run();
    std::cout << "[ replay   ] " << replay_command(seed, rounds) << std::endl;
    RecordProperty("seed", std::to_string(seed));
    Rng rng(seed);

    std::string table = word_table_bytes({{"APPLE", "FRUIT"}, {"RIVER", "WATER"}}, GetParam().marked);
    const Calls calls = count_calls(table, rng);
    Tally tally;
    Snapshots snapshots;
    size_t typed_count = 0, completed_count = 0;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", replayed by " + replay_command(seed, round));
        const TableState before = state_of(table);
        std::vector<Entry> typed;
        for (int n = std::uniform_int_distribution<int>(1, 3)(rng); n > 0; --n) typed.push_back(random_entry(rng, round, n));
        const Kill kill = seeded_kill(rng, calls, typed.size());

        ProgramRun run(table, {.fault = ProgramRun::Fault::preload, .preload_mode = kill.mode, .preload_at = kill.at});
        // Each entry is typed once the trainer waits at the menu, as a person
        // types: keys typed far ahead meet the terminal in whatever mode the
        // trainer has it in when they arrive, which a loaded machine varies.
        for (size_t shown = 0; shown <= typed.size() && run.program().expect(menu); ++shown)
            if (shown < typed.size() && run.program().waits_for_input()) run.program().type(keys_for(typed[shown]));
        run.program().kill_now();

        // Every menu after the first one shows an entry that had completed.
        const size_t menus = menus_in(run.program().output());
        const size_t completed = menus > 0 ? menus - 1 : 0;
        if (!run.struck()) {
            EXPECT_EQ(completed, typed.size()) << "no " << kill.mode << " at call " << kill.at << ", yet not every entry came back";
        }
        Progress progress;
        ASSERT_TRUE(holds_entries(run.table(), before, typed, completed, &progress))
            << "typed " << typed.size() << " entries, " << kill.mode << " at call " << kill.at;
        tally.add(progress);
        typed_count += typed.size();
        completed_count += completed;
        if (progress.in_progress || progress.uncounted_blank || round % 25 == 0) snapshots.keep(run.table());
        table = read_file(run.table());
    }
    std::cout << "[ kills    ] " << rounds << " kills, the trainer making " << calls.at_start
              << " calls on its table to start and " << calls.per_entry << " (" << calls.writes_per_entry
              << " writes) per entry: " << tally.line() << "; " << completed_count << " of " << typed_count
              << " entries seen completed" << std::endl;
    SCOPED_TRACE("replayed by " + replay_command(seed, rounds));
    expect_every_tool_reads(snapshots.all());
}

std::vector<KillShard> kill_shards_of_both_tables() {
    std::vector<KillShard> all;
    for (const bool marked : {false, true})
        for (int shard = 1; shard <= kill_shards; ++shard) all.push_back({marked, shard});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Tables, KilledAtRandomMoments, testing::ValuesIn(kill_shards_of_both_tables()),
                         [](const testing::TestParamInfo<KillShard> &param) {
                             return std::string(param.param.marked ? "Marked" : "Unmarked") + "Shard" +
                                    std::to_string(param.param.shard);
                         });

// Word tables whose next record crosses a page boundary of the file, the
// boundary inside the word field or inside the meaning field, with and
// without the end mark: there a kill can cut the append's write and either
// store.
std::vector<Start> crossing_starts() {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t width = blank_record().size();
    const size_t data_off = state_of(starts().front().bytes).header.size();
    std::vector<Start> found;
    for (const auto &[name, first, last, marked] :
         {std::tuple{"CrossingAPageInTheWord", size_t{1}, size_t{24}, false},
          std::tuple{"CrossingAPageInTheMeaning", size_t{25}, size_t{48}, false},
          std::tuple{"MarkedCrossingAPageInTheMeaning", size_t{25}, size_t{48}, true}}) {
        trainer_texts::Words words;
        for (;;) {
            const size_t cut = page - (data_off + words.size() * width) % page;  // bytes of the record before the boundary
            if (cut >= first && cut <= last) break;
            words.push_back({"W" + std::to_string(words.size()), "M" + std::to_string(words.size())});
        }
        found.push_back({name, word_table_bytes(words, marked)});
    }
    return found;
}

struct KillCase {
    Start start;
    const char *mode;  // of the injector: "kill" before write k, "tear" during it

    friend void PrintTo(const KillCase &c, std::ostream *out) { *out << c.start.name << " table, " << c.mode; }
};

class KilledAtEveryWrite : public testing::TestWithParam<KillCase> {};

TEST_P(KilledAtEveryWrite, LeavesWholeRecordsAndOneEntryInProgress) {
    const KillCase &c = GetParam();
    const TableState before = state_of(c.start.bytes);
    // Long enough that a cut in either field shows.
    const Entry entry{"harbourmaster-of-the-bay", "lighthouse-keeper"};
    Tally tally;
    Snapshots snapshots;
    bool left_uncounted_blank = false, left_in_progress = false, cut = false;
    long k = 1;
    for (; k < 100; ++k) {
        SCOPED_TRACE(std::string(c.mode) + " at write " + std::to_string(k));
        ProgramRun run(c.start.bytes, {.fault = ProgramRun::Fault::preload, .preload_mode = c.mode, .preload_at = k});
        if (!run.program().expect(menu)) {
            ADD_FAILURE() << "the trainer did not start: " << run.program().rest();
            continue;
        }
        run.program().type(keys_for(entry));
        const bool came_back = run.program().expect(menu);
        if (!run.struck()) {  // no write k: the entry ran whole
            EXPECT_TRUE(came_back);
            EXPECT_TRUE(holds_entries(run.table(), before, {entry}, 1));
            break;
        }
        EXPECT_FALSE(came_back);
        EXPECT_EQ(run.program().exit_status(), -1) << "not ended by the kill";
        Progress progress;
        const testing::AssertionResult holds = holds_entries(run.table(), before, {entry}, 0, &progress);
        EXPECT_TRUE(holds);
        if (!holds) continue;
        tally.add(progress);
        left_uncounted_blank |= progress.uncounted_blank;
        left_in_progress |= progress.in_progress;
        cut |= progress.cut_at_a_page;
        snapshots.keep(run.table());
        expect_next_entry_repairs(read_file(run.table()), {"anchor", "ship"}, before.end_mark());
    }
    std::cout << "[ kills    ] " << c.mode << " at each of " << k - 1 << " writes: " << tally.line() << std::endl;
    // A kill between the record write and the header write, and one
    // between the stores, are among the points; on a table whose new record
    // crosses a page, tearing the writes cuts them there.
    EXPECT_TRUE(left_uncounted_blank);
    EXPECT_TRUE(left_in_progress);
    EXPECT_EQ(cut, std::string(c.mode) == "tear" && std::string(c.start.name).find("Crossing") != std::string::npos);
    expect_every_tool_reads(snapshots.all());
}

std::vector<KillCase> every_kill() {
    std::vector<KillCase> all;
    for (const char *mode : {"kill", "tear"}) {
        for (const Start &s : starts()) all.push_back({s, mode});
        for (const Start &s : crossing_starts()) all.push_back({s, mode});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Tables, KilledAtEveryWrite, testing::ValuesIn(every_kill()),
                         [](const testing::TestParamInfo<KillCase> &param) {
                             return std::string(param.param.start.name) + "_" + param.param.mode;
                         });

}  // namespace
