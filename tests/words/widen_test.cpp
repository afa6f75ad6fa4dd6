// `words widen`: every record kept byte for byte in the wider fields (other
// fields, deleted records and the language-driver byte of another tool's
// table too), what it refuses, the review log widened with the table, and a
// widen killed between putting the log and the table in place, mended by
// running it again.
#include "log.h"
#include "table_file.h"
#include "test_support/logged_answers.h"
#include "test_support/syscall_stops.h"
#include "widen.h"
#include "words_run.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>

using namespace words_run;
using logged_answers::Kept;
using review::Direction;
using testing_tables::read_file;
using testing_tables::record;
using testing_tables::ScratchDir;
using testing_tables::TableSpec;

namespace {

// The file with the header's date of last update blanked, which a rewrite sets to today.
std::string undated(std::string bytes) {
    if (bytes.size() > 3) bytes.replace(1, 3, 3, '\0');
    return bytes;
}

TableSpec tool_table(uint8_t word, uint8_t meaning) {
    const std::vector<int> widths{word, meaning, 5, 1};
    TableSpec spec{{{"WORD", 'C', word}, {"MEANING", 'C', meaning}, {"QTY", 'N', 5}, {"OK", 'L', 1}},
                   {record(widths, {"apple", "pomme", "  333", "T"}), record(widths, {"B", "X", "   22", "?"}, '*'),
                    record(widths, {"GROESSE", "SIZE", "55555", " "})},
                   true};
    spec.language_driver = 0x57;
    return spec;
}

TEST(Widen, KeepsEveryRecordsBytesInTheWiderFields) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", tool_table(10, 12));
    const interop::RunResult r = run_words(dir.path(), {"widen", "--widths", "30,200", "t.d"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "widened t.d: fields of 30 and 200 bytes\n");
    EXPECT_EQ(undated(read_file(dir / "t.d")), undated(testing_tables::table_bytes(tool_table(30, 200))));
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"t.d"}));

    const interop::RunResult same = run_words(dir.path(), {"widen", "--widths", "30,200", "t.d"});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "nothing changed: t.d's fields are 30 and 200 bytes wide already\n");
}

struct Refusal {
    const char *name;
    std::vector<std::string> args;  // after "widen"
    int status;
    std::string err;
};

class WidenRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(WidenRefuses, ChangingNothing) {
    const Refusal &c = GetParam();
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", tool_table(10, 12));
    const std::string before = read_file(dir / "t.d");
    std::vector<std::string> args{"widen"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const interop::RunResult r = run_words(dir.path(), args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(read_file(dir / "t.d"), before);
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"t.d"}));
}

const Refusal refusals[] = {
    {"narrower", {"--widths", "9,40", "t.d"}, 1, "words: t.d: the word field is 10 bytes wide; widen makes no field narrower: nothing changed\n"},
    {"wider_than_the_library_makes", {"--width", "255", "t.d"}, 2, "--width takes a number of bytes from 1 to 254, not \"255\""},
    {"no_width", {"t.d"}, 2, "widen needs --width N or --widths W,M"},
    {"both_options", {"--width", "30", "--widths", "30,30", "t.d"}, 2, "--width and --widths exclude each other"},
    {"one_width_of_two", {"--widths", "30", "t.d"}, 2, "--widths takes two numbers of bytes"},
    {"no_table", {"--width", "30", "none.d"}, 1, "none.d"},
};

INSTANTIATE_TEST_SUITE_P(Cases, WidenRefuses, testing::ValuesIn(refusals),
                         [](const testing::TestParamInfo<Refusal> &each) { return std::string(each.param.name); });

// A table of 24-byte fields and a log of 8-byte texts, as review mode made
// it for an older table.
class WidenWithALog : public logged_answers::TableWithALog {
protected:
    void SetUp() override { write({{"ELEPHANT", "HUGE"}, {"CAT", "CHAT"}}, answers); }
    std::pair<size_t, size_t> log_widths() {
        auto log = review::ReviewLog::open_to_read(dir / "t.log.d");
        return log ? std::pair{log->word_width(), log->meaning_width()} : std::pair<size_t, size_t>{};
    }
    const std::vector<Kept> answers{{"ELEPHANT", "HUGE", today - 3, 10, Direction::word_to_meaning, true},
                                    {"CAT", "CHAT", today - 2, 20, Direction::meaning_to_word, false}};
};

TEST_F(WidenWithALog, TheLogsTextFieldsBecomeAsWideAsTheTables) {
    const interop::RunResult r = run_words(dir.path(), {"widen", "--width", "100", "t.d"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "widened t.d: fields of 100 and 100 bytes\nwidened t.log.d to hold them\n");
    EXPECT_EQ(log_widths(), (std::pair<size_t, size_t>{100, 100}));
    EXPECT_EQ(logged(), answers);
    EXPECT_EQ(read_records(dir / "t.d"), (std::vector<std::vector<std::string>>{{"ELEPHANT", "HUGE"}, {"CAT", "CHAT"}}));
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"t.d", "t.log.d"}));
}

// Killed as it enters its second rename: the log's copy is in place, the
// table's not. The log's wider fields hold what they held; the same widen,
// run again, widens the table and leaves the log.
TEST_F(WidenWithALog, KilledBetweenTheLogAndTheTableIsMendedByRunningItAgain) {
    const std::string table_before = read_file(dir / "t.d");
    const std::string table = (dir / "t.d").string();
    int renames = 0;
    const test_support::TracedRun run = test_support::run_traced(
        [&] { return words::widen_table(table, {60, 80}); },
        [&](long, long nr) { return (nr == SYS_rename || nr == SYS_renameat || nr == SYS_renameat2) && ++renames == 2; });
    ASSERT_NE(run.status, -1) << "the child could not be traced";
    ASSERT_TRUE(run.killed) << "the widen ended before its second rename";
    EXPECT_EQ(read_file(dir / "t.d"), table_before);
    EXPECT_EQ(log_widths(), (std::pair<size_t, size_t>{60, 80}));
    EXPECT_EQ(logged(), answers);

    const interop::RunResult again = run_words(dir.path(), {"widen", "--widths", "60,80", "t.d"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "widened t.d: fields of 60 and 80 bytes\n");
    EXPECT_EQ(log_widths(), (std::pair<size_t, size_t>{60, 80}));
    EXPECT_EQ(logged(), answers);
    EXPECT_EQ(read_records(dir / "t.d"), (std::vector<std::vector<std::string>>{{"ELEPHANT", "HUGE"}, {"CAT", "CHAT"}}));
}

}  // namespace
