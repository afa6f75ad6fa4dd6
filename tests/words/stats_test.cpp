// `words stats` on a small table and a log written through the review
// layer, on a fixed day: the summary and the word lines in both
// directions, a table without a log, and logs it cannot count in full. The
// numbers expected are worked out from FSRS-6's published weights: a first
// right answer gives a stability of w2 = 2.3065 days (due 2 days later) and a
// difficulty of D0(3) = w4 - e^(2 w5) + 1 = 2.1181; a first wrong one w0 =
// 0.212 (due the next day).
#include "table_file.h"
#include "test_support/logged_answers.h"
#include "words_run.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace words_run;
using logged_answers::Kept;
using review::Direction;
using testing_tables::record;
using testing_tables::ScratchDir;

namespace {

review::Day day(int month, int d) { return *review::day_of(2026, month, d); }

constexpr Direction W = Direction::word_to_meaning;
constexpr Direction M = Direction::meaning_to_word;

class Stats : public testing::Test {
protected:
    void SetUp() override { setenv(review::clock_variable, "2026-12-25T10:00:00", 1); }
    void TearDown() override { unsetenv(review::clock_variable); }

    // APPLE twice, as one word; SUN never asked.
    void write_table() {
        std::vector<std::string> records;
        for (const auto &[word, meaning] : std::vector<std::pair<std::string, std::string>>{
                 {"APPLE", "POMME"}, {"CAT", "CHAT"}, {"DOG", "CHIEN"}, {"APPLE", "POMME"}, {"SUN", "SOLEIL"}})
            records.push_back(record({24, 24}, {word, meaning}));
        testing_tables::write_table(dir / "t.d", {{{"WORD", 'C', 24}, {"MEANING", 'C', 24}}, records, true});
    }
    void write_log(const std::vector<Kept> &answers) {
        auto log = review::ReviewLog::open_or_create(dir / "t.log.d", 24, 24);
        ASSERT_NE(log, nullptr);
        logged_answers::append_all(*log, answers);
    }
    // Due today: APPLE (right two days ago) and CAT (wrong twice);
    // tomorrow: CAT the other way; in two days: DOG, right today. MOON is no
    // longer in the table: its answer counts among the last 30 days.
    void write_table_and_log() {
        write_table();
        write_log({{"APPLE", "POMME", day(12, 23), 100, W, true},
                   {"CAT", "CHAT", day(12, 10), 200, W, false},
                   {"CAT", "CHAT", day(12, 24), 300, W, false},
                   {"CAT", "CHAT", day(12, 24), 400, M, true},
                   {"DOG", "CHIEN", day(12, 25), 500, W, true},
                   {"MOON", "LUNE", day(11, 30), 600, W, false}});
    }
    interop::RunResult stats(const std::vector<std::string> &options) {
        std::vector<std::string> args{"stats"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("t.d");
        return run_words(dir.path(), args);
    }

    ScratchDir dir;
};

TEST_F(Stats, SumsUpEachDirection) {
    write_table_and_log();
    const interop::RunResult forward = stats({});
    EXPECT_EQ(forward.err, "");
    EXPECT_EQ(forward.status, 0);
    EXPECT_EQ(forward.out, "table: t.d\n"
                           "review log: t.log.d (6 answers)\n"
                           "direction: word to meaning\n"
                           "today: 2026-12-25\n"
                           "words: 4 (in 5 records)\n"
                           "never asked: 1\n"
                           "due today: 2\n"
                           "due 2026-12-26: 0\n"
                           "due 2026-12-27: 1\n"
                           "due 2026-12-28: 0\n"
                           "due 2026-12-29: 0\n"
                           "due 2026-12-30: 0\n"
                           "due 2026-12-31: 0\n"
                           "due 2027-01-01: 0\n"
                           "last 7 days: 3 answers, 2 right (66%)\n"
                           "last 30 days: 5 answers, 2 right (40%)\n"
                           "most often wrong:\n"
                           "  2  CAT = CHAT\n");
    const interop::RunResult reverse = stats({"--reverse"});
    EXPECT_EQ(reverse.status, 0);
    EXPECT_EQ(reverse.out, "table: t.d\n"
                           "review log: t.log.d (6 answers)\n"
                           "direction: meaning to word\n"
                           "today: 2026-12-25\n"
                           "words: 4 (in 5 records)\n"
                           "never asked: 3\n"
                           "due today: 0\n"
                           "due 2026-12-26: 1\n"
                           "due 2026-12-27: 0\n"
                           "due 2026-12-28: 0\n"
                           "due 2026-12-29: 0\n"
                           "due 2026-12-30: 0\n"
                           "due 2026-12-31: 0\n"
                           "due 2027-01-01: 0\n"
                           "last 7 days: 1 answer, 1 right (100%)\n"
                           "last 30 days: 1 answer, 1 right (100%)\n"
                           "most often wrong: none\n");
}

// CAT's second wrong answer, 14 days after the first: recall R = (1 +
// FACTOR * 14 / 0.212)^-w20 = 0.5244, so S = min(0.212, w11 D^-w12 ((S +
// 1)^w13 - 1) e^(w14 (1 - R))) = 0.1503 and D = 8.8063.
TEST_F(Stats, WordLinesGiveEachWordsCardInTableOrder) {
    write_table_and_log();
    const interop::RunResult forward = stats({"--words"});
    EXPECT_EQ(forward.status, 0);
    EXPECT_EQ(forward.out, "word\tmeaning\treviews\tlapses\tstability\tdifficulty\tdue\n"
                           "APPLE\tPOMME\t1\t0\t2.3065\t2.1181\t2026-12-25\n"
                           "CAT\tCHAT\t2\t1\t0.1503\t8.8063\t2026-12-25\n"
                           "DOG\tCHIEN\t1\t0\t2.3065\t2.1181\t2026-12-27\n"
                           "SUN\tSOLEIL\t0\t0\t\t\t\n");
    const interop::RunResult reverse = stats({"--words", "--reverse"});
    EXPECT_EQ(reverse.status, 0);
    EXPECT_EQ(reverse.out, "word\tmeaning\treviews\tlapses\tstability\tdifficulty\tdue\n"
                           "APPLE\tPOMME\t0\t0\t\t\t\n"
                           "CAT\tCHAT\t1\t0\t2.3065\t2.1181\t2026-12-26\n"
                           "DOG\tCHIEN\t0\t0\t\t\t\n"
                           "SUN\tSOLEIL\t0\t0\t\t\t\n");
}

TEST_F(Stats, ATableWithoutALogHasEveryWordNeverAsked) {
    write_table();
    const std::string before = testing_tables::read_file(dir / "t.d");
    const interop::RunResult summary = stats({});
    EXPECT_EQ(summary.status, 0) << summary.err;
    EXPECT_NE(summary.out.find("review log: none\n"), std::string::npos) << summary.out;
    EXPECT_NE(summary.out.find("never asked: 4\ndue today: 0\n"), std::string::npos) << summary.out;
    EXPECT_NE(summary.out.find("last 30 days: 0 answers\nmost often wrong: none\n"), std::string::npos) << summary.out;
    EXPECT_EQ(stats({"--words"}).out, "word\tmeaning\treviews\tlapses\tstability\tdifficulty\tdue\n"
                                      "APPLE\tPOMME\t0\t0\t\t\t\n"
                                      "CAT\tCHAT\t0\t0\t\t\t\n"
                                      "DOG\tCHIEN\t0\t0\t\t\t\n"
                                      "SUN\tSOLEIL\t0\t0\t\t\t\n");
    EXPECT_EQ(testing_tables::read_file(dir / "t.d"), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "t.log.d")) << "stats made no log";
}

// Answers dated after today (a session run with the clock ahead) count as
// given today, at their second, as review mode takes them, and the output
// says so: SUN, right on 2026-12-28 and 2026-12-27, is due two days after
// today (2026-12-27), not after 2026-12-28, and both answers are among the
// last 7 days'.
TEST_F(Stats, TakesAnswersDatedAfterTodayAsGivenToday) {
    write_table();
    write_log({{"APPLE", "POMME", day(12, 23), 100, W, true},
               {"SUN", "SOLEIL", day(12, 28), 200, W, true},
               {"SUN", "SOLEIL", day(12, 27), 300, W, true}});
    const interop::RunResult summary = stats({});
    EXPECT_EQ(summary.err, "");
    EXPECT_EQ(summary.status, 0);
    const std::string out = summary.out;
    EXPECT_NE(out.find("today: 2026-12-25\ndated after today: 2 answers, the latest 2026-12-28 (given while the clock was "
                       "ahead): taken as given today\nwords: 4"),
              std::string::npos) << out;
    EXPECT_NE(out.find("due 2026-12-26: 0\ndue 2026-12-27: 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("last 7 days: 3 answers, 3 right (100%)\n"), std::string::npos) << out;
    const interop::RunResult lines = stats({"--words"});
    EXPECT_EQ(lines.status, 3);
    EXPECT_EQ(lines.err, "words: warning: t.log.d: 2 answers, the latest 2026-12-28 (given while the clock was ahead): "
                         "taken as given today; words check names them\n");
    EXPECT_NE(lines.out.find("\nSUN\tSOLEIL\t2\t0\t2.3065\t2.1112\t2026-12-27\n"), std::string::npos) << lines.out;

    setenv(review::clock_variable, "2026-12-29T10:00:00", 1);
    const interop::RunResult later = stats({});
    EXPECT_EQ(later.out.find("dated after today"), std::string::npos) << "none once the day has come";
}

// A record another tool left with no date is left out, with a warning and
// status 3; a log that is no log is refused; so is a clock set wrong.
TEST_F(Stats, SaysWhatItCannotCount) {
    write_table();
    write_log({{"APPLE", "POMME", day(12, 23), 100, W, true}});
    DBF log{};
    ASSERT_NE(db_open((dir / "t.log.d").c_str(), &log), nullptr);
    ASSERT_EQ(db_append_blank(&log), 0);
    ASSERT_EQ(db_close(&log), 0);
    const interop::RunResult warned = stats({});
    EXPECT_EQ(warned.status, 3);
    EXPECT_EQ(warned.err, "words: warning: t.log.d: left out 1 record holding no answer (record 2: DATE \"        \" is "
                          "not a date); words check names them\n");
    EXPECT_NE(warned.out.find("due today: 1\n"), std::string::npos) << warned.out;

    testing_tables::write_table(dir / "t.log.d", {{{"WORD", 'C', 24}, {"MEANING", 'C', 24}}, {}, true});
    const interop::RunResult no_log = stats({});
    EXPECT_EQ(no_log.status, 1);
    EXPECT_EQ(no_log.out, "");
    EXPECT_EQ(no_log.err, "words: t.log.d: not a review log (no field DATE, no field TIME, no field DIRECTION, no field "
                          "RIGHT)\n");

    setenv(review::clock_variable, "Christmas", 1);
    const interop::RunResult wrong_clock = stats({});
    EXPECT_EQ(wrong_clock.status, 2);
    EXPECT_EQ(wrong_clock.err, "words: TRAINER_TODAY=\"Christmas\" is no date (give YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)\n");
}

// A code-page table's words are shown in UTF-8, in both forms; a byte its
// code page leaves undefined (0x81 in cp1252) shows as "?", with a warning.
// The log holds the table's bytes. A first wrong answer: S = w0, D = D0(1) =
// w4 = 6.4133.
TEST_F(Stats, ShowsACodePageTablesWordsInUtf8) {
    testing_tables::write_table(dir / "t.d", word_table({{"\xe9t\xe9", "summer"}, {"CAF\xc9", "\x81"}}, 0x03));
    write_log({{"\xe9t\xe9", "summer", day(12, 24), 100, W, false}});
    const interop::RunResult lines = stats({"--words"});
    EXPECT_EQ(lines.status, 3);
    EXPECT_EQ(lines.err, "words: warning: t.d: 1 text is not cp1252 throughout: shown with ? for what is not\n");
    EXPECT_EQ(lines.out, "word\tmeaning\treviews\tlapses\tstability\tdifficulty\tdue\n"
                         "\xc3\xa9t\xc3\xa9\tsummer\t1\t0\t0.2120\t6.4133\t2026-12-25\n"
                         "CAF\xc3\x89\t?\t0\t0\t\t\t\n");
    const interop::RunResult summary = stats({"--encoding", "cp1252"});
    EXPECT_NE(summary.out.find("most often wrong:\n  1  \xc3\xa9t\xc3\xa9 = summer\n"), std::string::npos) << summary.out;
}

// On a terminal the words' lines show control characters as "?"; into a
// pipe they stay byte for byte.
TEST_F(Stats, WordLinesShowControlCharactersAsQuestionMarksOnATerminal) {
    testing_tables::write_table(dir / "t.d", word_table({{"A\x1b[2JB", "SUN"}}));
    const interop::RunResult piped = stats({"--words"});
    EXPECT_EQ(piped.out, "word\tmeaning\treviews\tlapses\tstability\tdifficulty\tdue\nA\x1b[2JB\tSUN\t0\t0\t\t\t\n");
    const auto shown = words_run::start_words(dir.path(), console_program::Console::terminal, {"stats", "--words", "t.d"});
    EXPECT_TRUE(shown->expect("A?[2JB\tSUN\t0\t0"));
    EXPECT_EQ(shown->exit_status(), 0);
    EXPECT_EQ(shown->output().find('\x1b'), std::string::npos);
}

TEST_F(Stats, RefusesATableWithoutWordFields) {
    testing_tables::write_table(dir / "t.d", {{{"WORD", 'C', 24}, {"COUNT", 'N', 5}}, {}, true});
    const interop::RunResult r = stats({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "words: t.d: not a word table: its first two fields must be character (\"C\") fields\n");
}

}  // namespace
