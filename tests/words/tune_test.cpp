// `words tune` and `words settings` on real files: a table and a log of a
// simulated learner (tests/review/simulated_learner.h), tuned; the kept
// parameters in the settings file, where `words stats` schedules with them;
// the settings shown, set and refused; a log too short to fit; the progress
// on a terminal.
#include "log.h"
#include "review_seed.h"
#include "settings.h"
#include "simulated_learner.h"
#include "table_file.h"
#include "words_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

using namespace words_run;
using testing_tables::ScratchDir;

namespace {

// Each test gets its own scratch folder and a clock fixed at 2026-12-25. write_learner fills the
// folder with the table t.d and its log and has to come first, then words() runs the program there
// as a user would. The tests read back the output, the exit status and t.settings.d, which carries
// state from one run to the next within a test.
class Tune : public testing::Test {
protected:
    // write_learner dates its answers against this same day, so the two dates must change
    // together.
    void SetUp() override { setenv(review::clock_variable, "2026-12-25T10:00:00", 1); }
    void TearDown() override { unsetenv(review::clock_variable); }

    // 300 words a learner slower than the defaults expect answered on the
    // days the defaults made due, until `days` days before 2026-12-25.
    void write_learner(int32_t days) {
        // The seed is printed so that a failing run can be repeated with the same answers.
        const uint64_t seed = review_seed();
        std::cout << "seed " << seed << " (REVIEW_SEED=" << seed << " replays it)\n";
        // At ten new words a day the 300 words take 30 days to bring in: a run of 120 days leaves
        // time for repeated reviews, one of 4 days reaches 40 words at most.
        simulated::Simulation simulation({.words = 300, .new_per_day = 10, .rate = 0.6, .schedule_noise = 0.2}, seed);
        const review::Day start = *review::day_of(2026, 12, 25) - days;
        // The simulation starts on its own day: its answers are moved to end today.
        simulation.run(days, review::fsrs::Model());
        std::vector<simulated::Answer> answers = simulation.answers();
        // `days` cancels out, leaving 2026-12-25 less simulation.today(): an answer given the day
        // before the simulation's today lands on 2026-12-24. One shift for all answers keeps the
        // intervals between reviews, which the fit depends on.
        const review::Day shift = start - (simulation.today() - days);
        for (simulated::Answer &a : answers) a.day += shift;
        simulated::write_table_and_log((dir / "t.d").string(), 300, answers);
    }

    // Takes the arguments by value because the table's name is appended, after any options.
    interop::RunResult words(std::vector<std::string> args) {
        args.push_back("t.d");
        return run_words(dir.path(), args);
    }

    ScratchDir dir;
};

TEST_F(Tune, KeepsAFitThatPredictsBetterWhereStatsAndSettingsUseIt) {
    write_learner(120);
    // Taken while there is no settings file, so it shows the schedule of the defaults: tuning must
    // change it and the reset must bring it back exactly.
    const interop::RunResult before = words({"stats", "--words"});
    ASSERT_EQ(before.status, 0) << before.err;

    const interop::RunResult tuned = words({"tune"});
    std::cout << tuned.out;
    EXPECT_EQ(tuned.status, 0) << tuned.err;
    EXPECT_EQ(tuned.err, "") << "no progress when standard error is no terminal";
    EXPECT_NE(tuned.out.find("kept: the fit, which predicts the held-out reviews better than the defaults\n"), std::string::npos);
    EXPECT_NE(tuned.out.find("settings: t.settings.d written\n"), std::string::npos);
    // Reading the file back shows that the parameters printed are the ones stored, not merely that
    // something was written.
    const review::Settings read = review::read_settings((dir / "t.settings.d").string());
    ASSERT_TRUE(read.parameters);
    EXPECT_NE(tuned.out.find("parameters: " + review::parameters_text(*read.parameters) + "\n"), std::string::npos);
    // Storing the defaults unchanged would pass the checks above, so that is ruled out here.
    EXPECT_NE(*read.parameters, review::fsrs::default_parameters);

    const interop::RunResult after = words({"stats", "--words"});
    EXPECT_EQ(after.status, 0);
    EXPECT_NE(after.out, before.out) << "stats schedules with the fitted parameters";
    const interop::RunResult shown = words({"settings"});
    EXPECT_EQ(shown.status, 0);
    // The other two settings still read as defaults: tune sets the parameters alone.
    EXPECT_EQ(shown.out, "settings: t.settings.d\n"
                         "new words a day: no limit (default)\n"
                         "desired retention: 0.9 (default)\n"
                         "parameters: fitted (words tune)\n"
                         "  " + review::parameters_text(*read.parameters) + "\n");

    EXPECT_EQ(words({"settings", "--reset-parameters"}).status, 0);
    EXPECT_EQ(words({"stats", "--words"}).out, before.out) << "the defaults again";
}

// A log record another tool left without a date is left out, with a
// warning and status 3, as stats does; the fit goes on.
TEST_F(Tune, WarnsOfLogRecordsThatHoldNoAnswer) {
    write_learner(120);
    DBF d{};
    const std::string log = (dir / "t.log.d").string();
    ASSERT_NE(db_open(log.c_str(), &d), nullptr);
    // Only the date is unreadable, having XX for its month, so the warning has a single cause to
    // name.
    const char *texts[] = {"W1", "M1", "2026XX24", "0", "W", "T"};
    ASSERT_EQ(db_append_records(&d, texts, 1, 6), 0);
    // The number of answers varies with the seed, so the record's number is taken from the log
    // while it is open.
    const int32_t bad = db_lastrec(&d);
    ASSERT_EQ(db_close(&d), 0);
    const interop::RunResult tuned = words({"tune"});
    EXPECT_EQ(tuned.status, 3);
    EXPECT_EQ(tuned.err, "words: warning: t.log.d: left out 1 record holding no answer (record " + std::to_string(bad) +
                             ": DATE \"2026XX24\" is not a date); words check names them\n");
    EXPECT_NE(tuned.out.find("settings: t.settings.d written\n"), std::string::npos);
}

TEST_F(Tune, RefusesALogOfTooFewReviews) {
    write_learner(4);
    const interop::RunResult tuned = words({"tune"});
    EXPECT_EQ(tuned.status, 1);
    // The count in between depends on the seed, so only the two ends of the message are compared.
    EXPECT_TRUE(tuned.err.starts_with("words: t.log.d: ")) << tuned.err;
    EXPECT_TRUE(tuned.err.ends_with(" reviews after a day or more: tune needs at least 400\n")) << tuned.err;
    EXPECT_EQ(tuned.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir / "t.settings.d"));

    // Without a log the count is certain to be 0, and the whole message can be checked.
    std::filesystem::remove(dir / "t.log.d");
    EXPECT_EQ(words({"tune"}).err, "words: t.log.d: 0 reviews after a day or more (no log): tune needs at least 400\n");
}

TEST_F(Tune, ShowsItsProgressOnATerminal) {
    write_learner(120);
    // Started directly, since words() collects the output without a terminal, where no progress is
    // shown.
    auto tune = start_words(dir.path(), console_program::Console::terminal, {"tune", "t.d"});
    EXPECT_TRUE(tune->expect("words: tune: fitting, 50%"));
    EXPECT_TRUE(tune->expect("kept: "));
    EXPECT_EQ(tune->exit_status(), 0);
}

TEST_F(Tune, SettingsAreSetAndRefusedNamingTheFileAndTheKey) {
    write_learner(4);
    const interop::RunResult before = words({"stats", "--words"});
    interop::RunResult set = words({"settings", "--new", "20", "--retention", "0.8"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "settings: t.settings.d\n"
                       "new words a day: 20\n"
                       "desired retention: 0.8\n"
                       "parameters: the defaults\n"
                       "  " + review::parameters_text(review::fsrs::default_parameters) + "\n");
    EXPECT_NE(words({"stats", "--words"}).out, before.out) << "a lower retention, later due dates";
    // Changing one setting must leave the other as it was: the retention stays at 0.8.
    set = words({"settings", "--new", "off"});
    EXPECT_EQ(set.status, 0);
    EXPECT_NE(set.out.find("new words a day: no limit (default)\ndesired retention: 0.8\n"), std::string::npos) << set.out;

    // Compared after all four refusals, so a single one that wrote to the file would show.
    const std::string kept = testing_tables::read_file(dir / "t.settings.d");
    // A number out of range gives status 1 and names the file and its key; text that is no number
    // gives status 2 and names the option.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } refused[] = {
        {{"settings", "--retention", "0.99"}, 1, "words: t.settings.d: RETENTION: \"0.99\" is not from 0.70 to 0.97\n"},
        {{"settings", "--new", "-3"}, 1, "words: t.settings.d: NEW_PER_DAY: \"-3\" is not a whole number from 0 to 100000\n"},
        {{"settings", "--retention", "high"}, 2, "words: --retention takes a number, not \"high\"\nwords: try 'words --help'\n"},
        {{"settings", "--new", "some"}, 2, "words: --new takes a whole number or off, not \"some\"\nwords: try 'words --help'\n"},
    };
    for (const auto &c : refused) {
        const interop::RunResult r = words(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[1];
        EXPECT_EQ(r.err, c.err) << c.args[1];
    }
    EXPECT_EQ(testing_tables::read_file(dir / "t.settings.d"), kept);

    // A settings file another tool damaged: stats and tune refuse it.
    testing_tables::write_table(dir / "t.settings.d", {{{"KEY", 'C', 20}, {"VALUE", 'C', 254}},
                                                       {testing_tables::record({20, 254}, {"RETENTION", "1.5"})}});
    // The log of 4 days is also too short for tune, yet the settings are what it must complain of,
    // so they have to be checked before the reviews are counted.
    for (const char *command : {"stats", "tune", "settings"}) {
        const interop::RunResult r = words({command});
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.err, "words: t.settings.d: record 1: RETENTION: \"1.5\" is not from 0.70 to 0.97\n") << command;
    }
    // Calls run_words itself because words() would add t.d.
    EXPECT_EQ(run_words(dir.path(), {"settings", "none.d"}).status, 1) << "no table, no settings made beside it";
    EXPECT_FALSE(std::filesystem::exists(dir / "none.settings.d"));
}

}  // namespace
