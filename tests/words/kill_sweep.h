// A command of `words` that changes a table and its review log (and .cpg
// file), killed at the entry of each of its system calls in turn (in a
// child of the test, tests/test_support/syscall_stops.h), then run again
// as a person would: every kill must end, after the rerun, in the files of
// a run never killed. What each kill left is told by the test, counted by
// kind and printed.
#ifndef TESTS_WORDS_KILL_SWEEP_H
#define TESTS_WORDS_KILL_SWEEP_H

#include "table_file.h"
#include "test_support/syscall_stops.h"
#include "words_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace kill_sweep {

// The bytes of the files a command changes, "missing" for one not there.
struct State {
    std::vector<std::string> bytes;
    bool operator==(const State &) const = default;
};

struct Sweep {
    std::vector<std::string> files;                                       // in the scratch folder
    std::function<void(const testing_tables::ScratchDir &)> start;        // writes the files before the command
    std::function<int(const std::filesystem::path &folder)> command;      // the command, in-process
    std::vector<std::string> again;                                       // the same command for run_words
    // What a kill left, given the state before, after a whole run, and now;
    // "other" fails the test.
    std::function<std::string(const State &before, const State &done, const State &left)> kind;
    // Called with the folder after a kill of each kind, before the rerun.
    std::function<void(const std::string &kind, const std::filesystem::path &folder)> check_left = {};
};

inline State state_of(const Sweep &sweep, const std::filesystem::path &folder) {
    State state;
    for (const std::string &name : sweep.files)
        state.bytes.push_back(std::filesystem::exists(folder / name) ? testing_tables::read_file(folder / name) : "missing");
    return state;
}

// Runs the sweep; the outcomes by kind, and the kill points in `kills`.
inline std::map<std::string, int> run(const Sweep &sweep, long &kills) {
    std::map<std::string, int> outcomes;
    kills = 0;
    State before, done;
    {
        testing_tables::ScratchDir dir;
        sweep.start(dir);
        before = state_of(sweep, dir.path());
        const auto whole = test_support::run_traced([&] { return sweep.command(dir.path()); }, [](long, long) { return false; });
        EXPECT_EQ(whole.status, 0) << "the command never killed failed";
        done = state_of(sweep, dir.path());
    }
    for (long at = 1;; ++at) {
        testing_tables::ScratchDir dir;
        sweep.start(dir);
        const test_support::TracedRun run =
            test_support::run_traced([&] { return sweep.command(dir.path()); }, [at](long n, long) { return n == at; });
        if (run.status == -1) {
            ADD_FAILURE() << "the child could not be traced";
            break;
        }
        if (!run.killed) {
            EXPECT_EQ(state_of(sweep, dir.path()), done);
            break;
        }
        ++kills;
        const State left = state_of(sweep, dir.path());
        const std::string kind = sweep.kind(before, done, left);
        ++outcomes[kind];
        EXPECT_NE(kind, "other") << "killed at call " << at;
        if (sweep.check_left) sweep.check_left(kind, dir.path());
        if (left == done) continue;
        const interop::RunResult again = words_run::run_words(dir.path(), sweep.again);
        EXPECT_EQ(again.status, 0) << "killed at call " << at << " (" << kind << "): " << again.err;
        EXPECT_EQ(state_of(sweep, dir.path()), done) << "killed at call " << at << " (" << kind << ")";
    }
    std::cout << kills << " kill points:";
    for (const auto &[kind, count] : outcomes) std::cout << " " << kind << " " << count << ";";
    std::cout << "\n";
    return outcomes;
}

}  // namespace kill_sweep

#endif
