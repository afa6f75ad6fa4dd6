// `words remove` and `words fix` on small tables: which records they find,
// that every other byte of the table stays (other tools' tables too, with
// their extra fields, deleted records and end marks), the review log
// following a fixed pair, and what they refuse. A fix killed between
// putting the log and the table in place is mended by running it again.
#include "kill_sweep.h"
#include "mend.h"
#include "table_file.h"
#include "test_support/little_endian.h"
#include "test_support/logged_answers.h"
#include "test_support/syscall_stops.h"
#include "words_run.h"
#include "writers.h"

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

// A table another tool could have written: a number, a logical and a memo
// field after the words, lower-case texts, a deleted record.
const std::vector<int> mixed_widths{10, 10, 5, 1, 10};
TableSpec mixed_table(const std::vector<std::string> &records) {
    return {{{"WORD", 'C', 10}, {"MEANING", 'C', 10}, {"QTY", 'N', 5}, {"OK", 'L', 1}, {"NOTE", 'M', 10}}, records, true};
}
const std::vector<std::string> mixed_records{
    record(mixed_widths, {"A", "ONE", "    1", "T", "0000000001"}),
    record(mixed_widths, {"B", "X", "   22", "?", "0000000002"}),
    record(mixed_widths, {"apple", "pomme", "  333", "y", "          "}, '*'),
    record(mixed_widths, {"B", "Y", " 4444", "F", "0000000003"}),
    record(mixed_widths, {"C", "THREE", "55555", " ", "0000000004"}),
};

std::vector<std::string> without(std::vector<size_t> removed) {
    std::vector<std::string> kept;
    for (size_t k = 0; k < mixed_records.size(); ++k)
        if (std::find(removed.begin(), removed.end(), k) == removed.end()) kept.push_back(mixed_records[k]);
    return kept;
}

struct RemoveCase {
    const char *name;
    std::vector<std::string> args;  // after "remove"
    std::vector<size_t> removed;    // indices into mixed_records
    friend void PrintTo(const RemoveCase &c, std::ostream *os) { *os << c.name; }
};

class Remove : public testing::TestWithParam<RemoveCase> {};

TEST_P(Remove, TakesOutTheRecordsFoundAndKeepsEveryOtherByte) {
    const RemoveCase &c = GetParam();
    ScratchDir dir;
    testing_tables::write_table(dir / "data.d", mixed_table(mixed_records));
    std::vector<std::string> args{"remove"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const interop::RunResult r = run_words(dir.path(), args);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "removed " + std::to_string(c.removed.size()) + (c.removed.size() == 1 ? " record" : " records") +
                         " from data.d\n");
    EXPECT_EQ(read_file(dir / "data.d"), testing_tables::table_bytes(mixed_table(without(c.removed))));
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"data.d"});
}

INSTANTIATE_TEST_SUITE_P(
    Records, Remove,
    testing::Values(RemoveCase{"EveryMeaningOfAWord", {"b"}, {1, 3}}, RemoveCase{"OnePair", {"B", "y"}, {3}},
                    RemoveCase{"IgnoringCaseAndSpacesADeletedRecordToo", {" APPLE ", "Pomme"}, {2}},
                    RemoveCase{"TheFirstRecord", {"a"}, {0}}, RemoveCase{"TheLastRecord", {"c", "three"}, {4}}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(RemoveAll, LeavesAnEmptyTableWithItsEndMark) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", mixed_table({mixed_records[1], mixed_records[3]}));
    const interop::RunResult r = run_words(dir.path(), {"remove", "--table", "t.d", "B"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "t.d"), testing_tables::table_bytes(mixed_table({})));
}

// What remove and fix refuse, each with its reason, changing nothing.
struct RefusalCase {
    const char *name;
    TableSpec table;
    std::vector<std::string> args;
    int status;
    std::string err;
    friend void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }
};

class Refused : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refused, SaysWhyAndChangesNothing) {
    const RefusalCase &c = GetParam();
    ScratchDir dir;
    testing_tables::write_table(dir / "data.d", c.table);
    const std::string before = read_file(dir / "data.d");
    const interop::RunResult r = run_words(dir.path(), c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(dir / "data.d"), before);
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"data.d"});
}

// "été" / "summer" in code page 850, lower-case as another tool stores it,
// the language-driver byte naming the code page.
const TableSpec cp850_table = word_table({{"\x82t\x82", "summer"}}, 0x02);

TableSpec counting(int32_t count) {
    TableSpec spec = mixed_table(mixed_records);
    spec.count = count;
    return spec;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Refused,
    testing::Values(
        RefusalCase{"RemoveOfAWordNotThere", mixed_table(mixed_records), {"remove", "d"}, 1,
                    "words: data.d: no record holds the word \"D\"; nothing changed\n"},
        RefusalCase{"RemoveOfAPairNotThere", mixed_table(mixed_records), {"remove", "b", "z"}, 1,
                    "words: data.d: no record holds \"B\" / \"Z\"; nothing changed\n"},
        RefusalCase{"FixOfAPairNotThere", mixed_table(mixed_records), {"fix", "b", "z", "--word", "d"}, 1,
                    "words: data.d: no record holds \"B\" / \"Z\"; nothing changed\n"},
        RefusalCase{"FixToAPairAnotherRecordHolds", mixed_table(mixed_records), {"fix", "b", "x", "--meaning", "y"}, 1,
                    "words: data.d: record 4 holds \"B\" / \"Y\" already: the fix would make the pair twice; nothing "
                    "changed\n"},
        RefusalCase{"RemoveFromATableCountingMoreThanItHolds", counting(6), {"remove", "a"}, 1,
                    "words: data.d: its records and its header disagree: words check tells how, and words check "
                    "--repair mends it; nothing changed\n"},
        RefusalCase{"FixInATableWithUncountedRecords", counting(4), {"fix", "a", "one", "--word", "z"}, 1,
                    "words: data.d: its records and its header disagree: words check tells how, and words check "
                    "--repair mends it; nothing changed\n"},
        RefusalCase{"FixWithoutANewText", mixed_table(mixed_records), {"fix", "a", "one"}, 2,
                    "words: fix needs --word NEW or --meaning NEW\nwords: try 'words --help'\n"},
        RefusalCase{"FixToAnEmptyWord", mixed_table(mixed_records), {"fix", "a", "one", "--word", "  "}, 2,
                    "words: --word NEW is empty\nwords: try 'words --help'\n"},
        RefusalCase{"FixToAMeaningWithATab", mixed_table(mixed_records), {"fix", "a", "one", "--meaning", "x\ty"}, 2,
                    "words: --meaning NEW holds a control character: \"x\\ty\"\nwords: try 'words --help'\n"},
        RefusalCase{"FixOfAWordAloneOfTwoMeaningsListsThem", mixed_table(mixed_records), {"fix", "b", "--word", "d"}, 1,
                    "words: data.d: the word \"B\" has 2 meanings, listed below; give the one to fix after the word "
                    "(words fix WORD MEANING); nothing changed\n"
                    "words:   \"B\" / \"X\"\nwords:   \"B\" / \"Y\"\n"},
        RefusalCase{"FixOfAWordAloneNotThere", mixed_table(mixed_records), {"fix", "d", "--word", "e"}, 1,
                    "words: data.d: no record holds the word \"D\"; nothing changed\n"},
        RefusalCase{"FixWithoutAWord", mixed_table(mixed_records), {"fix", "--word", "e"}, 2,
                    "words: fix needs a WORD (and its MEANING)\nwords: try 'words --help'\n"},
        RefusalCase{"RemoveWithoutAWord", mixed_table(mixed_records), {"remove"}, 2,
                    "words: remove needs a WORD\nwords: try 'words --help'\n"},
        // A code-page table's texts: messages in UTF-8, the typed texts UTF-8.
        RefusalCase{"RemoveFromACodePageTableSaysTheWordInUtf8", cp850_table, {"remove", "\xc3\xa9lan"}, 1,
                    "words: data.d: no record holds the word \"\xc3\x89LAN\"; nothing changed\n"},
        RefusalCase{"FixToACharacterTheTablesEncodingCannotHold", cp850_table,
                    {"fix", "\xc3\xa9t\xc3\xa9", "summer", "--meaning", "\xe2\x82\xacuro"}, 1,
                    "words: data.d: its encoding cp850 cannot hold \"\xe2\x82\xac\" of \"\xe2\x82\xacuro\"; nothing "
                    "changed\n"},
        RefusalCase{"RemoveOfATextNotUtf8FromACodePageTable", cp850_table, {"remove", "\x82t\x82"}, 1,
                    "words: data.d: \"\\x82t\\x82\" is not UTF-8, as the texts given to words are; nothing changed\n"}),
    [](const auto &param) { return std::string(param.param.name); });

// The fields and their texts: a changed field gets its new text, stored as
// word entry stores it, and nothing else of the record changes.
TEST(Fix, StoresTheNewTextAsWordEntryDoes) {
    ScratchDir dir;
    testing_tables::write_table(dir / "data.d", mixed_table(mixed_records));
    const interop::RunResult cased = run_words(dir.path(), {"fix", "apple", "pomme", "--word", "  apple "});
    EXPECT_EQ(cased.err, "");
    EXPECT_EQ(cased.out, "changed 1 record in data.d\n");
    std::vector<std::string> expected = mixed_records;
    expected[2] = record(mixed_widths, {"APPLE", "pomme", "  333", "y", "          "}, '*');
    EXPECT_EQ(read_file(dir / "data.d"), testing_tables::table_bytes(mixed_table(expected)));

    // Twelve bytes of "é" in a field of ten: five whole characters.
    const interop::RunResult cut = run_words(dir.path(), {"fix", "b", "y", "--meaning", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"});
    EXPECT_EQ(cut.status, 0);
    EXPECT_EQ(cut.err, "words: warning: --meaning \"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\" is longer than the 10 "
                       "bytes of field MEANING: stored cut to \"\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\"\n");
    expected[3] = record(mixed_widths, {"B", "\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89", " 4444", "F", "0000000003"});
    EXPECT_EQ(read_file(dir / "data.d"), testing_tables::table_bytes(mixed_table(expected)));

    const interop::RunResult same = run_words(dir.path(), {"fix", "a", "one", "--word", "A", "--meaning", "one"});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "changed 0 records in data.d\n");
    EXPECT_EQ(read_file(dir / "data.d"), testing_tables::table_bytes(mixed_table(expected)));

    // A word alone, of one meaning: that pair is mended, and named.
    const interop::RunResult alone = run_words(dir.path(), {"fix", "c", "--word", "sea"});
    EXPECT_EQ(alone.err, "");
    EXPECT_EQ(alone.status, 0);
    EXPECT_EQ(alone.out, "fixing \"C\" / \"THREE\"\nchanged 1 record in data.d\n");
    expected[4] = record(mixed_widths, {"SEA", "THREE", "55555", " ", "0000000004"});
    EXPECT_EQ(read_file(dir / "data.d"), testing_tables::table_bytes(mixed_table(expected)));
}

// The log's records of the fixed pair follow it, cut to the log's narrower
// fields as review mode logs them; the others, and the other fields of the
// records changed, stay. `words stats` then finds the history under the new pair.
class FixWithALog : public logged_answers::TableWithALog {
protected:
    void SetUp() override { write({{"ELEPHANTINE", "HUGE"}, {"CAT", "CHAT"}}, answers); }
    const std::vector<Kept> answers{{"ELEPHANT", "HUGE", today - 3, 10, Direction::word_to_meaning, true},
                                    {"CAT", "CHAT", today - 2, 20, Direction::word_to_meaning, false},
                                    {"ELEPHANT", "HUGE", today - 1, 30, Direction::meaning_to_word, false},
                                    {"ELEPHANT", "BIG", today - 1, 40, Direction::word_to_meaning, true}};
};

TEST_F(FixWithALog, TheLogsRecordsOfThePairFollowIt) {
    // A record of the pair that holds no answer (no date) follows it too.
    DBF log{};
    ASSERT_NE(db_open((dir / "t.log.d").c_str(), &log), nullptr);
    const char *no_answer[] = {"ELEPHANT", "HUGE", nullptr, "99999", "X", "T", nullptr, nullptr, "F"};
    ASSERT_EQ(db_append_records(&log, no_answer, 1, 9), 0);
    ASSERT_EQ(db_close(&log), 0);

    const interop::RunResult r = run_words(dir.path(), {"fix", "elephantine", "huge", "--meaning", "enormous", "--table", "t.d"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "changed 1 record in t.d\nchanged 3 records in t.log.d\n");
    EXPECT_EQ(read_records(dir / "t.d"), (std::vector<std::vector<std::string>>{{"ELEPHANTINE", "ENORMOUS"}, {"CAT", "CHAT"}}));
    std::vector<Kept> expected = answers;
    expected[0].meaning = expected[2].meaning = "ENORMOUS";
    EXPECT_EQ(logged(), expected);
    EXPECT_EQ(read_records(dir / "t.log.d").back(), (std::vector<std::string>{"ELEPHANT", "ENORMOUS", "", "99999", "X", "T", "", "", "F"}));
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"t.d", "t.log.d"}));

    setenv(review::clock_variable, "2026-12-25", 1);
    const interop::RunResult stats = run_words(dir.path(), {"stats", "--words", "--reverse", "t.d"});
    unsetenv(review::clock_variable);
    EXPECT_NE(stats.out.find("\nELEPHANTINE\tENORMOUS\t1\t0\t0.2120\t"), std::string::npos) << stats.out;
}

TEST_F(FixWithALog, ALogThatIsNoLogStopsTheFix) {
    testing_tables::write_table(dir / "t.log.d", {{{"WORD", 'C', 8}, {"MEANING", 'C', 8}}, {}, true});
    const std::string table = read_file(dir / "t.d"), log = read_file(dir / "t.log.d");
    const interop::RunResult r = run_words(dir.path(), {"fix", "cat", "chat", "--word", "kitten", "--table", "t.d"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "words: t.log.d: not a review log (no field DATE, no field TIME, no field DIRECTION, no field RIGHT): "
                     "its records cannot follow the fix; nothing changed\n");
    EXPECT_EQ(read_file(dir / "t.d"), table);
    EXPECT_EQ(read_file(dir / "t.log.d"), log);
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"t.d", "t.log.d"}));
}

// A log whose header states a record width its fields do not make: the
// library reads it but does not write it, and the fix stops before either file changes.
TEST_F(FixWithALog, ALogTheLibraryDoesNotWriteStopsTheFix) {
    std::string log = read_file(dir / "t.log.d");
    const auto width = static_cast<uint32_t>(test_support::get_le(log, 10, 2));
    std::string wider;
    test_support::put_le(wider, width + 1, 2);
    log.replace(10, 2, wider);
    testing_tables::write_file(dir / "t.log.d", log);
    const std::string table = read_file(dir / "t.d");
    const interop::RunResult r = run_words(dir.path(), {"fix", "cat", "chat", "--word", "kitten", "--table", "t.d"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "words: t.log.d: the header stores a record width of " + std::to_string(width + 1) + " bytes, its fields make " +
                         std::to_string(width) + ": other tools place its records by the stored width, so the library does not "
                         "write it: its records cannot follow the fix; nothing changed\n");
    EXPECT_EQ(read_file(dir / "t.d"), table);
    EXPECT_EQ(read_file(dir / "t.log.d"), log);
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"t.d", "t.log.d"}));
}

// Only the log's absence is no log: when looking for it fails otherwise
// (EIO here, made by the tracer), the fix stops and nothing changes.
TEST_F(FixWithALog, ALogThatCannotBeLookedForStopsTheFix) {
#if defined(__x86_64__)
    std::filesystem::remove(dir / "t.log.d");
    const std::string table = read_file(dir / "t.d");
    const std::filesystem::path path = dir / "t.d";
    const test_support::TracedRun run = test_support::run_failing(
        [&] { return words::fix_records(path, {"cat", "chat"}, "kitten", std::nullopt, std::nullopt); },
        [&](long nr, const uint64_t *args, const test_support::TextReader &text) {
            const bool looks = nr == SYS_newfstatat || nr == SYS_lstat || nr == SYS_stat || nr == SYS_statx;
            const uint64_t name = nr == SYS_lstat || nr == SYS_stat ? args[0] : args[1];
            return looks && text(name).ends_with("t.log.d") ? EIO : 0;
        });
    ASSERT_NE(run.status, -1) << "the child could not be traced";
    EXPECT_GT(run.calls, 0) << "the fix never looked for the log";
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_EQ(read_file(dir / "t.d"), table);
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"t.d"});
#else
    GTEST_SKIP() << "the tracer sets a call's result on x86-64 only";
#endif
}

// The fix run in a child of this process, killed as it enters its second
// rename: the log's copy is in place, the table's not. The same fix run
// again puts the table's pair in step with the history.
TEST_F(FixWithALog, KilledBetweenTheLogAndTheTableIsMendedByRunningItAgain) {
    const std::string table_before = read_file(dir / "t.d");
    const std::filesystem::path table = dir / "t.d";
    int renames = 0;
    const test_support::TracedRun run = test_support::run_traced(
        [&] { return words::fix_records(table, {"cat", "chat"}, "kitten", std::nullopt, std::nullopt); },
        [&](long, long nr) { return (nr == SYS_rename || nr == SYS_renameat || nr == SYS_renameat2) && ++renames == 2; });
    ASSERT_NE(run.status, -1) << "the child could not be traced";
    ASSERT_TRUE(run.killed) << "the fix ended before its second rename";
    EXPECT_EQ(read_file(dir / "t.d"), table_before);
    std::vector<Kept> followed = answers;
    followed[1].word = "KITTEN";
    EXPECT_EQ(logged(), followed);

    const interop::RunResult again = run_words(dir.path(), {"fix", "cat", "chat", "--word", "kitten", "--table", "t.d"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "changed 1 record in t.d\nchanged 0 records in t.log.d\n");
    EXPECT_EQ(read_records(dir / "t.d"), (std::vector<std::vector<std::string>>{{"ELEPHANTINE", "HUGE"}, {"KITTEN", "CHAT"}}));
    EXPECT_EQ(logged(), followed);
}

// A fix with a review log, killed at the entry of each of its system calls
// in turn, then run again: every kill ends in the table and log of a fix
// never killed.
TEST(FixKilled, AtEveryCallIsFinishedByRunningItAgain) {
    const review::Day today = *review::day_of(2026, 12, 25);
    kill_sweep::Sweep sweep{
        {"t.d", "t.log.d"},
        [&](const ScratchDir &dir) {
            testing_tables::write_table(dir / "t.d", word_table({{"CAT", "CHAT"}, {"DOG", "CHIEN"}}));
            logged_answers::write_log(dir / "t.log.d", 24, 24,
                                      {{"CAT", "CHAT", today, 10, Direction::word_to_meaning, true},
                                       {"DOG", "CHIEN", today, 20, Direction::word_to_meaning, false}});
        },
        [](const std::filesystem::path &folder) {
            return words::fix_records(folder / "t.d", {"cat", "chat"}, "kitten", std::nullopt, std::nullopt);
        },
        {"fix", "cat", "chat", "--word", "kitten", "--table", "t.d"},
        [](const kill_sweep::State &before, const kill_sweep::State &done, const kill_sweep::State &left) -> std::string {
            if (left == before) return "as before";
            if (left == done) return "done";
            if (left.bytes[1] == done.bytes[1] && left.bytes[0] == before.bytes[0]) return "the log fixed, the table not";
            return "other";
        }};
    long kills = 0;
    std::map<std::string, int> outcomes = kill_sweep::run(sweep, kills);
    EXPECT_GT(kills, 20);
    EXPECT_GT(outcomes["the log fixed, the table not"], 0);
}

// Tables each writing tool makes, with a number and a date after the words
// and, where the tool writes them, a logical, a memo and a deleted record:
// remove and fix change what they must and keep every other byte.
class InToolTable : public testing::TestWithParam<const interop::Writer *> {};

std::string with_count(const std::string &header, int32_t count) {
    std::string count_bytes;
    test_support::put_le(count_bytes, static_cast<uint32_t>(count), 4);
    return std::string(header).replace(4, 4, count_bytes);
}

TEST_P(InToolTable, RemoveAndFixKeepEveryOtherByte) {
    const interop::Writer &writer = *GetParam();
    REQUIRE_PEER(*writer.peer);
    std::vector<interop::Column> columns{{"WORD", 'C', 20}, {"MEANING", 'C', 30}, {"QTY", 'N', 5}, {"SEEN", 'D', 8}};
    if (writer.logical) columns.push_back({"OK", 'L', 1});
    if (writer.memo) columns.push_back({"NOTE", 'M', 10});
    const auto row = [&](std::vector<std::string> values, bool deleted = false) {
        if (writer.logical) values.push_back("T");
        if (writer.memo) values.push_back("a note on " + values[0]);
        return interop::Row{values, deleted};
    };
    std::vector<interop::Row> rows{row({"cat", "chat", "3", "20261222"}), row({"dog", "chien", "12", "20261223"})};
    if (writer.deleted) rows.push_back(row({"owl", "hibou", "7", "20261224"}, true));
    rows.push_back(row({"apple", "pomme", "40", "20261225"}));
    const interop::TableJob job{"mixed", columns, rows, std::nullopt};
    ASSERT_TRUE(interop::can_write(writer, job));
    ScratchDir dir;
    writer.write({job}, dir.path());
    const std::filesystem::path path = interop::table_path(job, dir.path());
    const std::string before = read_file(path);
    const size_t data_off = test_support::get_le(before, 8, 2);
    const size_t width = test_support::get_le(before, 10, 2);
    const std::string name = path.filename();

    const interop::RunResult removed = run_words(dir.path(), {"remove", "--table", name, "DOG"});
    ASSERT_EQ(removed.status, 0) << removed.err;
    // The header (but its count), the other records and what follows them, as the tool wrote them.
    const auto n = static_cast<int32_t>(rows.size());
    std::string expected = with_count(before.substr(0, data_off), n - 1) + before.substr(data_off, width) +
                           before.substr(data_off + 2 * width);
    EXPECT_EQ(read_file(path), expected);

    const interop::RunResult fixed = run_words(dir.path(), {"fix", "--table", name, "Cat", "CHAT", "--word", "kitten"});
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    expected.replace(data_off + 1, 20, "KITTEN" + std::string(14, ' '));
    EXPECT_EQ(read_file(path), expected);
}

INSTANTIATE_TEST_SUITE_P(Tools, InToolTable, testing::ValuesIn(interop::every_writer()), interop::writer_name);

}  // namespace

namespace {

// A spreadsheet program's dBASE export in code page 850, which no byte marks:
// typed UTF-8 finds its texts and is stored in its bytes, whichever way its
// encoding is named.
struct NamedEncoding {
    const char *name;
    const char *cpg_file;  // written beside the table holding "850"; none when null
    std::vector<std::string> options;
    friend void PrintTo(const NamedEncoding &c, std::ostream *os) { *os << c.name; }
};

class InCodePageTable : public testing::TestWithParam<NamedEncoding> {
protected:
    interop::RunResult words(std::vector<std::string> args) {
        args.insert(args.begin() + 1, {"--table", "lo.dbf"});
        args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
        return run_words(dir.path(), args);
    }
    ScratchDir dir;
};

TEST_P(InCodePageTable, RemoveAndFixMatchAndStoreItsBytes) {
    std::filesystem::copy_file(std::filesystem::path(LIST_FIXTURES) / "libreoffice_dbase_cp850.dbf", dir / "lo.dbf");
    if (GetParam().cpg_file != nullptr) testing_tables::write_file(dir / GetParam().cpg_file, "850");

    const interop::RunResult fixed = words({"fix", "\xc3\x89t\xc3\xa9", "SUMMER", "--meaning", "l'\xc3\xa9t\xc3\xa9"});
    EXPECT_EQ(fixed.err, "");
    EXPECT_EQ(fixed.out, "changed 1 record in lo.dbf\n");
    EXPECT_EQ(read_records(dir / "lo.dbf")[0], (std::vector<std::string>{"\x82t\x82", "L'\x90T\x90"}));

    const interop::RunResult removed = words({"remove", "\xc3\xa9t\xc3\xa9"});
    EXPECT_EQ(removed.err, "");
    EXPECT_EQ(removed.out, "removed 1 record from lo.dbf\n");
    EXPECT_EQ(read_records(dir / "lo.dbf"),
              (std::vector<std::vector<std::string>>{
                  {"laufen", "to run, to walk"}, {"Zitat", "say \"hi\""}, {"la maison", "the house; home"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, InCodePageTable,
    testing::Values(NamedEncoding{"ByTheOption", nullptr, {"--encoding", "cp850"}},
                    NamedEncoding{"ByACodePageFile", "lo.cpg", {}},
                    NamedEncoding{"ByAnUpperCaseCodePageFile", "lo.CPG", {}}),
    [](const auto &param) { return std::string(param.param.name); });

// The log holds a code-page table's texts as the table stores them: a fix
// matches them byte for byte and stores the new text in the table's bytes.
TEST(FixInACodePageTable, TheLogsRecordsFollowInTheTablesBytes) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", cp850_table);
    const review::Day today = *review::day_of(2026, 12, 25);
    const std::vector<Kept> answers{{"\x82t\x82", "summer", today, 10, Direction::word_to_meaning, false},
                                    {"ETE", "SUMMER", today, 20, Direction::word_to_meaning, true}};
    logged_answers::write_log(dir / "t.log.d", 24, 24, answers);
    const interop::RunResult r =
        run_words(dir.path(), {"fix", "--table", "t.d", "\xc3\xa9t\xc3\xa9", "summer", "--word", "\xc3\xa9t\xc3\xa9s"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "changed 1 record in t.d\nchanged 1 record in t.log.d\n");
    EXPECT_EQ(read_records(dir / "t.d"), (std::vector<std::vector<std::string>>{{"\x90T\x90S", "summer"}}));
    auto log = review::ReviewLog::open_to_read(dir / "t.log.d");
    ASSERT_NE(log, nullptr);
    std::vector<Kept> followed = answers;
    followed[0].word = "\x90T\x90S";
    EXPECT_EQ(logged_answers::read_all(*log), followed);
}

}  // namespace
