// `words check` and `--repair` on the damaged tables that kills, full disks
// and other tools leave: counts above the records held, uncounted tails,
// a misplaced or missing end mark, deleted records, fields the trainer
// cannot use, and the review log beside a table. The repair is compared
// byte for byte with the sound table.
#include "table_file.h"
#include "test_support/little_endian.h"
#include "test_support/logged_answers.h"
#include "words_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace words_run;
using testing_tables::read_file;
using testing_tables::record;
using testing_tables::ScratchDir;
using testing_tables::TableSpec;

namespace {

// Two 24-byte fields give records of 49 bytes: one byte for the deletion flag, then 24 and 24. The
// byte counts in the reports below, such as 49 or 50, rest on this width. The constants are set up
// in the order they are written, so widths must stay above the records and the records above the
// case table.
const std::vector<int> widths{24, 24};
const std::string first = record(widths, {"APPLE", "POMME"});
// Its first 10 bytes, used for partly written records, are the flag and nine bytes of WORD: HELLO
// and four spaces. BONJOUR lies beyond that cut.
const std::string second = record(widths, {"HELLO", "BONJOUR"});
const std::string blank = record(widths, {});

// Describes a two-field table with the given records and, where mark is set, the end mark after
// them. The records need not be whole: a piece shorter than 49 bytes stands for a write that was
// cut short. With no count given, the header agrees with the records; a count makes the header
// disagree with them.
TableSpec words_spec(std::vector<std::string> records, bool mark, std::optional<int32_t> count = std::nullopt) {
    TableSpec spec{{{"WORD", 'C', 24}, {"MEANING", 'C', 24}}, std::move(records), mark};
    spec.count = count;
    return spec;
}

// One damaged or sound table and all that the two runs must give. The exit status of the plain
// check is not stored, since it follows from the report: 0 for no problems found, else 1.
struct CheckCase {
    const char *name;
    TableSpec table;
    std::string report;               // what check prints, every line prefixed "t.d: "
    std::string repairs;              // what --repair adds
    std::optional<TableSpec> mended;  // the table after --repair; unset: unchanged
    // 0 where the repair leaves nothing to complain of. 1 where a finding stays that the repair
    // does not touch, such as a field of the wrong type, or where the table is not written at all.
    int status_after_repair;
};

// Gives each line the table's name and its own line end, so {"a", "b"} becomes two lines that both
// start with "t.d: ". Outputs made this way can be joined with + in the order they are printed.
std::string prefixed(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &l : lines) out += "t.d: " + l + "\n";
    return out;
}

// The byte counts take in everything after the counted records, end marks too: a blank record and
// the mark make 49 + 1 = 50, and a mark, 20 bytes of a record and the closing mark make 1 + 20 + 1
// = 22. A cut record that is counted and holds text is kept and filled with spaces, one marked
// deleted is dropped. Tables that had no end mark do not gain one.
const std::vector<CheckCase> cases{
    {"sound_with_mark", words_spec({first}, true), prefixed({"no problems found"}), prefixed({"nothing to repair"}), {}, 0},
    {"sound_without_mark", words_spec({first}, false), prefixed({"no problems found"}), prefixed({"nothing to repair"}), {}, 0},
    {"count_above_records_held", words_spec({first, second}, true, 4),
     prefixed({"the header counts 4 records, the file holds 2"}),
     prefixed({"repaired: record count lowered from 4 to 2", "repaired: the end mark 0x1A right after the last record"}),
     words_spec({first, second}, true), 0},
    {"counted_record_partly_held_with_text", words_spec({first, second.substr(0, 10)}, false, 2),
     prefixed({"the header counts 2 records, the file holds 1 and 10 bytes of the next"}),
     prefixed({"repaired: filled record 2 with spaces to its full width"}),
     words_spec({first, record(widths, {"HELLO"})}, false), 0},
    {"counted_record_partly_held_with_text_and_deleted", words_spec({first, "*" + second.substr(1, 9)}, false, 2),
     prefixed({"the header counts 2 records, the file holds 1 and 10 bytes of the next"}),
     prefixed({"repaired: record count lowered from 2 to 1", "repaired: dropped record 2, partly written and marked deleted"}),
     words_spec({first}, false), 0},
    {"uncounted_blank_with_the_mark_after_it", words_spec({first, blank}, true, 1),
     prefixed({"50 bytes after the last counted record (an uncounted blank record); the end mark 0x1A ends the file, "
               "not the records"}),
     prefixed({"repaired: dropped the 50 bytes after the last counted record",
               "repaired: the end mark 0x1A right after the last record"}),
     words_spec({first}, true), 0},
    {"mark_then_a_partly_written_record", words_spec({first, "\x1a" + blank.substr(0, 20)}, true, 1),
     prefixed({"22 bytes after the last counted record (a partly written record); the end mark 0x1A is right after "
               "the records"}),
     prefixed({"repaired: dropped the 22 bytes after the last counted record",
               "repaired: the end mark 0x1A right after the last record"}),
     words_spec({first}, true), 0},
    {"uncounted_record_without_mark", words_spec({first, second}, false, 1),
     prefixed({"49 bytes after the last counted record (an uncounted record); no end mark 0x1A after the records"}),
     prefixed({"repaired: dropped the 49 bytes after the last counted record"}), words_spec({first}, false), 0},
    {"stored_record_width_differs_from_the_fields", [] {
         // words_spec has no parameter for the stored width, so a lambda called on the spot sets
         // it within the initializer. 60 differs from the 49 that the fields make, and this alone
         // keeps the repair from dropping the 50 uncounted bytes; the table stays unchanged and
         // the status stays 1.
         TableSpec spec = words_spec({first, blank}, true, 1);
         spec.stored_width = 60;
         return spec;
     }(),
     prefixed({"50 bytes after the last counted record (an uncounted blank record); the end mark 0x1A ends the file, "
               "not the records",
               "the header stores a record width of 60 bytes, its fields make 49: other tools place its records by "
               "the stored width, so the library does not write it"}),
     prefixed({"nothing repaired: the library does not write this table"}), {}, 1},
    {"narrow_and_numeric_fields_and_deleted_records",
     TableSpec{{{"WORD", 'C', 10}, {"MEANING", 'N', 5}}, {record({10, 5}, {"A", "1"}, '*'), record({10, 5}, {"B", "2"})}, true},
     prefixed({"field WORD is 10 bytes wide: typed texts longer than that are cut",
               "field MEANING is of type N: the trainer needs a character (\"C\") field",
               "1 records marked deleted (the trainer shows them): 1"}),
     prefixed({"nothing to repair"}), {}, 1},
};

// Fixture for the rows of the case table. The parameterized tests run as the suite Tables/Check,
// so the plain tests of the suite Check further down do not clash with it, though they do not use
// this class.
class Check : public testing::TestWithParam<CheckCase> {};

// Runs check twice on the same damage, first without and then with --repair. The first run must
// leave every byte as it was, or the second would start from another table than the row describes.
TEST_P(Check, ReportsAndRepairs) {
    const CheckCase &c = GetParam();
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", c.table);
    const std::string before = read_file(dir / "t.d");
    // Tells a sound row by its expected report, so that a new row needs no separate flag for it.
    const bool sound = c.report == prefixed({"no problems found"});

    const interop::RunResult checked = run_words(dir.path(), {"check", "t.d"});
    EXPECT_EQ(checked.out, c.report);
    EXPECT_EQ(checked.err, "");
    EXPECT_EQ(checked.status, sound ? 0 : 1);
    EXPECT_EQ(read_file(dir / "t.d"), before) << "check alone changed the table";

    const interop::RunResult repaired = run_words(dir.path(), {"check", "--repair", "t.d"});
    // The repairing run prints the whole report again, and what it did after it.
    EXPECT_EQ(repaired.out, c.report + c.repairs);
    EXPECT_EQ(repaired.err, "");
    EXPECT_EQ(repaired.status, c.status_after_repair);
    // A row without a mended table asks that --repair leaves the bytes alone, both when there is
    // nothing to repair and when the table is refused.
    EXPECT_EQ(read_file(dir / "t.d"), c.mended ? testing_tables::table_bytes(*c.mended) : before);
    if (c.mended) {
        // A repair must be complete after one run: a further check finds nothing left to name.
        EXPECT_EQ(run_words(dir.path(), {"check", "t.d"}).out, prefixed({"no problems found"}));
    }
}

// The row's name becomes part of the test's name, so it may hold only letters, digits and
// underscores, and no two rows may share one.
INSTANTIATE_TEST_SUITE_P(Tables, Check, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<CheckCase> &c) { return std::string(c.param.name); });

// Uses a table that does get rewritten. If a repair puts a new file in the old one's place, that
// file has the mode it was created with unless the mode is carried over; 0640 differs from the
// common 0644 and 0600, so a lost mode shows.
TEST(Check, RepairKeepsThePermissions) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", words_spec({first, blank}, true, 1));
    std::filesystem::permissions(dir / "t.d", std::filesystem::perms(0640));
    ASSERT_EQ(run_words(dir.path(), {"check", "--repair", "t.d"}).status, 0);
    EXPECT_EQ(std::filesystem::status(dir / "t.d").permissions(), std::filesystem::perms(0640));
}

// Makes the table file `path` `size` bytes long, what it gains a hole, and
// writes `pieces` (offset, bytes) into it; false with a message where the
// file system cannot hold a file of that size.
bool make_sparse(const std::filesystem::path &path, int64_t size,
                 const std::vector<std::pair<int64_t, std::string>> &pieces, std::string &why) {
    // Opened without O_CREAT: the table must already be there with its header, which the resizing
    // and the pieces then extend.
    const int fd = ::open(path.c_str(), O_RDWR);
    // Each step runs only if those before it worked, so after a failed call no later write changes
    // errno.
    bool made = fd >= 0 && ftruncate(fd, size) == 0;
    for (const auto &[at, bytes] : pieces)
        made = made && pwrite(fd, bytes.data(), bytes.size(), at) == static_cast<ssize_t>(bytes.size());
    // The message is built before the close, which could set errno anew.
    if (!made) why = path.string() + " of " + std::to_string(size) + " bytes: " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return made;
}

// The bytes the file really takes on disk, without its holes: st_blocks counts units of 512 bytes
// whatever the block size of the file system. Returns -1 where stat fails.
int64_t allocated(const std::filesystem::path &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int64_t{st.st_blocks} * 512 : -1;
}

// A table whose last records lie past offset 2^31 - 1, holes but for the
// records that matter: info shows its count, check finds a deleted record
// out there, and the repair lowers a count the file does not hold, keeping
// every record and the holes.
TEST(Check, TablePast2GiB) {
    ScratchDir dir;
    // With a header of 97 bytes, 44,000,000 records of 49 bytes end at 2,156,000,097, past 2^31 -
    // 1 = 2,147,483,647. The number itself still fits the 32-bit record count.
    constexpr int32_t held = 44'000'000;
    const TableSpec spec = words_spec({}, false, held + 1);
    testing_tables::write_table(dir / "t.d", spec);
    // The table is described with no records and no end mark, so its bytes are the header alone
    // and their number is the offset of record 1.
    const auto first_record = static_cast<int64_t>(testing_tables::table_bytes(spec).size());
    const int64_t size = first_record + int64_t{held} * 49;
    // Holds the test to its purpose: the last two records must both start past the 32-bit range,
    // so a smaller count or width fails here rather than testing nothing.
    ASSERT_GT(size - 2 * 49, int64_t{INT32_MAX});
    std::string why;
    // Only the last two records are written. The rest is a hole that reads as zero bytes, and a
    // zero in the place of the flag is not the '*' of a deleted record, so just one deletion is to
    // be found.
    if (!make_sparse(dir / "t.d", size,
                     {{size - 2 * 49, record(widths, {"GONE", "PARTI"}, '*')}, {size - 49, record(widths, {"ZEBRA", "ZEBRE"})}},
                     why))
        GTEST_SKIP() << "the file system cannot hold " << why;

    const interop::RunResult info = run_words(dir.path(), {"info", "t.d"});
    EXPECT_EQ(info.status, 0) << info.err;
    // info shows the count the header stores, one more than the file holds; comparing the two is
    // left to check.
    EXPECT_NE(info.out.find("records 44000001\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("file size " + std::to_string(size) + " bytes\n"), std::string::npos) << info.out;

    // Record numbers start at 1, so the record that starts 98 bytes before the end is the last but
    // one, 43,999,999.
    const std::string deleted = prefixed({"1 records marked deleted (the trainer shows them): 43999999"});
    const std::string report = prefixed({"the header counts 44000001 records, the file holds 44000000"}) + deleted;
    const interop::RunResult checked = run_words(dir.path(), {"check", "t.d"});
    EXPECT_EQ(checked.status, 1) << checked.err;
    EXPECT_EQ(checked.out, report);
    const interop::RunResult repaired = run_words(dir.path(), {"check", "--repair", "t.d"});
    // The count is repaired, but the record marked deleted stays and is still reported, which
    // keeps the status at 1.
    EXPECT_EQ(repaired.status, 1) << repaired.err;
    EXPECT_EQ(repaired.out, report + prefixed({"repaired: record count lowered from 44000001 to 44000000"}));
    // With the count lowered, the deletion is the only finding left.
    EXPECT_EQ(run_words(dir.path(), {"check", "t.d"}).out, deleted);

    EXPECT_EQ(std::filesystem::file_size(dir / "t.d"), static_cast<uintmax_t>(size));
    // The file is over 2 GB long yet must take less than 1 MiB on disk. A repair that wrote the
    // zeros of the holes out would fail here.
    EXPECT_LT(allocated(dir / "t.d"), int64_t{1} << 20) << "the copy filled the holes";
    DBF d{};
    // Reads the result through the library as well, so the lowered count and the offset of the
    // last record are tested apart from the program's own output.
    ASSERT_NE(db_open_read((dir / "t.d").c_str(), &d), nullptr);
    EXPECT_EQ(db_lastrec(&d), held);
    std::string last(49, '\0');
    EXPECT_EQ(db_read_records(&d, held, 1, last.data()), 1);
    EXPECT_EQ(last, record(widths, {"ZEBRA", "ZEBRE"}));
    db_close(&d);
}

// A gigabyte after the counted records is looked at by its ends, not read.
TEST(Check, RepairDropsAGigabyteOfUncountedBytes) {
    ScratchDir dir;
    const TableSpec spec = words_spec({first, second}, false);
    testing_tables::write_table(dir / "t.d", spec);
    const auto records_end = static_cast<int64_t>(testing_tables::table_bytes(spec).size());
    std::string why;
    // The tail is exactly 2^30 = 1,073,741,824 bytes: one record with text right after the counted
    // ones, then a hole. Its last byte is zero, so no end mark is found at the end either.
    if (!make_sparse(dir / "t.d", records_end + (int64_t{1} << 30), {{records_end, record(widths, {"LOST"})}}, why))
        GTEST_SKIP() << "the file system cannot hold " << why;
    const std::string report =
        prefixed({"1073741824 bytes after the last counted record (uncounted records); no end mark 0x1A after the records"});
    EXPECT_EQ(run_words(dir.path(), {"check", "t.d"}).out, report);
    const interop::RunResult repaired = run_words(dir.path(), {"check", "--repair", "t.d"});
    EXPECT_EQ(repaired.status, 0) << repaired.err;
    EXPECT_EQ(repaired.out, report + prefixed({"repaired: dropped the 1073741824 bytes after the last counted record"}));
    // After the repair the file is small again and can be compared whole: both counted records
    // stay, and no end mark is added, as the table had none.
    EXPECT_EQ(read_file(dir / "t.d"), testing_tables::table_bytes(spec));
}

// The review log beside the table: a field it lacks, a record that holds no
// answer (problems), and a pair it holds answers of that the table does not
// (kept, as history: said, but no problem). The repair leaves the log.
TEST(Check, LooksAtTheReviewLog) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", words_spec({first, second}, true));
    // Has the six fields named, but TIME as text. Such a table is refused as a log because of a
    // field's type, not because a field is absent.
    testing_tables::write_table(dir / "t.log.d", {{{"WORD", 'C', 24}, {"MEANING", 'C', 24}, {"DATE", 'D', 8},
                                                   {"TIME", 'C', 5}, {"DIRECTION", 'C', 1}, {"RIGHT", 'L', 1}},
                                                  {}, true});
    const interop::RunResult no_log = run_words(dir.path(), {"check", "t.d"});
    EXPECT_EQ(no_log.status, 1);
    EXPECT_EQ(no_log.out, prefixed({"review log t.log.d: not a review log (field TIME is C, not N)"}));

    // The unusable log has to go first, so that open_or_create makes a true one instead of meeting
    // this table.
    std::filesystem::remove(dir / "t.log.d");
    const review::Day day = *review::day_of(2026, 12, 20);
    {
        // The inner scope ends the log object before the program looks at the file. The widths 24
        // and 24 match the fields of the table.
        auto log = review::ReviewLog::open_or_create(dir / "t.log.d", 24, 24);
        ASSERT_NE(log, nullptr);
        logged_answers::append_all(*log, {{"APPLE", "POMME", day, 1, review::Direction::word_to_meaning, true},
                                          {"MOON", "LUNE", day, 2, review::Direction::word_to_meaning, false},
                                          {"MOON", "LUNE", day, 3, review::Direction::meaning_to_word, true}});
    }
    // The two answers for MOON were given in opposite directions, yet count as one pair: the line
    // names the pair once, with 2 answers.
    const std::string kept = prefixed({"review log t.log.d: 2 answers of \"MOON\" / \"LUNE\", a pair the table no "
                                       "longer holds (kept)"});
    const interop::RunResult history = run_words(dir.path(), {"check", "t.d"});
    EXPECT_EQ(history.status, 0);
    // Kept history is printed, but the run still ends in "no problems found" and status 0.
    EXPECT_EQ(history.out, kept + prefixed({"no problems found"}));

    DBF log{};
    // Appends through the table library instead of the review log, since this record is meant to
    // hold no answer. It becomes record 4 after the three answers, and its DATE is eight spaces,
    // as the report quotes it.
    ASSERT_NE(db_open((dir / "t.log.d").c_str(), &log), nullptr);
    ASSERT_EQ(db_append_blank(&log), 0);
    // Closed before the bytes are read, so that log_before is the finished file that the repair
    // must leave as it is.
    ASSERT_EQ(db_close(&log), 0);
    const std::string log_before = read_file(dir / "t.log.d");
    const std::string report =
        prefixed({"review log t.log.d: record 4 holds no answer (DATE \"        \" is not a date)"}) + kept;
    const interop::RunResult bad_record = run_words(dir.path(), {"check", "t.d"});
    EXPECT_EQ(bad_record.status, 1);
    EXPECT_EQ(bad_record.out, report);
    const interop::RunResult repair = run_words(dir.path(), {"check", "--repair", "t.d"});
    EXPECT_EQ(repair.status, 1);
    EXPECT_EQ(repair.out, report + prefixed({"nothing to repair"}));
    // One bad record among the answers is reported but not removed: the log's bytes stay the same
    // and the status stays 1.
    EXPECT_EQ(read_file(dir / "t.log.d"), log_before);
}

// What a kill leaves of a log: an answer partly appended (named, and dropped
// by the repair), and a log whose making it cut short, empty or holding a
// part of its header (named, and removed by the repair, so that the next
// review session makes it anew).
class CheckKilledLog : public testing::Test {
protected:
    // Each test starts from a sound log of two answers, which goes out of scope here, before a
    // test cuts or extends the file.
    void SetUp() override {
        testing_tables::write_table(dir / "t.d", words_spec({first, second}, true));
        auto log = review::ReviewLog::open_or_create(dir / "t.log.d", 24, 24);
        ASSERT_NE(log, nullptr);
        logged_answers::append_all(*log, answers);
    }
    // Must stay above answers, whose initializer uses it: members are initialized in the order
    // they are declared.
    const review::Day day = *review::day_of(2026, 12, 20);
    const std::vector<logged_answers::Kept> answers{{"APPLE", "POMME", day, 1, review::Direction::word_to_meaning, true},
                                                    {"HELLO", "BONJOUR", day, 2, review::Direction::word_to_meaning, false}};
    ScratchDir dir;
};

TEST_F(CheckKilledLog, AnAnswerPartlyAppendedIsNamedAndDropped) {
    const std::string sound = read_file(dir / "t.log.d");
    // The record width is read from the log's own header, a little-endian number of two bytes at
    // offset 10, so the test does not depend on which fields the log has.
    const auto width = static_cast<size_t>(test_support::get_le(sound, 10, 2));
    const bool mark = sound.back() == '\x1a';
    // An end mark is taken off first, so that the partial answer follows the last record directly,
    // as an append that was cut short leaves it.
    const std::string records = sound.substr(0, sound.size() - (mark ? 1 : 0));
    // The first 20 bytes of the last record serve as the partial answer. The header is untouched
    // and still counts 2 records, so these bytes are an uncounted tail.
    testing_tables::write_file(dir / "t.log.d", records + records.substr(records.size() - width, 20));
    const interop::RunResult checked = run_words(dir.path(), {"check", "t.d"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.out, prefixed({"review log t.log.d: 20 bytes after the last counted record (a partly written record); no "
                                     "end mark 0x1A after the records (an answer whose appending was cut short)"}));
    const interop::RunResult repaired = run_words(dir.path(), {"check", "--repair", "t.d"});
    EXPECT_EQ(repaired.status, 0) << repaired.err;
    // Looks for this one line only; other lines about the repair may stand around it.
    EXPECT_NE(repaired.out.find("t.d: repaired: review log t.log.d: dropped the 20 bytes after the last counted record\n"),
              std::string::npos) << repaired.out;
    EXPECT_EQ(run_words(dir.path(), {"check", "t.d"}).out, prefixed({"no problems found"}));
    auto log = review::ReviewLog::open_to_read(dir / "t.log.d");
    ASSERT_NE(log, nullptr);
    // Both whole answers must come through the repair unchanged and in order.
    EXPECT_EQ(logged_answers::read_all(*log), answers);
}

TEST_F(CheckKilledLog, ALogWhoseMakingWasCutShortIsNamedAndRemoved) {
    const std::string sound = read_file(dir / "t.log.d");
    // Neither length reaches the end of a log's header: 0 is a file just created, 100 is one cut
    // within its list of fields. The repair of the first round removes the log, so the second
    // round writes it anew.
    for (const size_t left : {size_t{0}, size_t{100}}) {
        testing_tables::write_file(dir / "t.log.d", sound.substr(0, left));
        const std::string named = prefixed({"review log t.log.d: shorter than a log's header, no table: what a kill left of its "
                                            "making, holding no answer (--repair removes it; the next review session makes it anew)"});
        const interop::RunResult checked = run_words(dir.path(), {"check", "t.d"});
        EXPECT_EQ(checked.status, 1);
        EXPECT_EQ(checked.out, named) << left << " bytes";
        const interop::RunResult repaired = run_words(dir.path(), {"check", "--repair", "t.d"});
        EXPECT_EQ(repaired.status, 0) << repaired.err;
        EXPECT_EQ(repaired.out, named + prefixed({"repaired: removed the review log t.log.d, which a kill left unfinished"}));
        // The log must be gone and nothing else left beside the table, such as a temporary file of
        // the repair.
        EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"t.d"});
    }
    // A table that is a log's beginning but whole is no such leftover.
    testing_tables::write_table(dir / "t.log.d", {{{"WORD", 'C', 24}, {"MEANING", 'C', 24}}, {}, true});
    // This table has 32 + 2 * 32 + 1 = 97 bytes of header and an end mark, 98 in all, fewer than
    // the 100 bytes removed above. Size alone therefore cannot decide: a whole table is kept and
    // named as not a log, even under --repair.
    EXPECT_EQ(run_words(dir.path(), {"check", "--repair", "t.d"}).out,
              prefixed({"review log t.log.d: not a review log (no field DATE, no field TIME, no field DIRECTION, no field RIGHT)",
                        "nothing to repair"}));
}

TEST_F(CheckKilledLog, AnAnswerDatedAfterTodayIsNamed) {
    {
        auto log = review::ReviewLog::open(dir / "t.log.d");
        ASSERT_NE(log, nullptr);
        // The later date is appended first, so the latest date reported, three days after the
        // 20th, cannot simply be taken from the last record.
        logged_answers::append_all(*log, {{"APPLE", "POMME", day + 3, 5, review::Direction::word_to_meaning, true},
                                          {"HELLO", "BONJOUR", day + 1, 6, review::Direction::meaning_to_word, true}});
    }
    // Fixes today for the program at the day of the sound answers: those two count as given today,
    // and only the two appended ones lie ahead.
    setenv(review::clock_variable, "2026-12-20", 1);
    const interop::RunResult checked = run_words(dir.path(), {"check", "t.d"});
    // Taken back at once, as the variable would otherwise stay set for the tests that follow in
    // this process.
    unsetenv(review::clock_variable);
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.out, prefixed({"review log t.log.d: 2 answers dated after today, the latest 2026-12-23 (given while the "
                                     "clock was ahead): review mode takes them as given today"}));
}

// The log's later fields: a typed answer graded Hard, given ahead of time,
// reads as an answer; a GRADE out of range holds none.
TEST(Check, ReadsTheGradeAndChoicesOfTheLog) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", words_spec({first, second}, true));
    const review::Day day = *review::day_of(2026, 12, 20);
    {
        auto log = review::ReviewLog::open_or_create(dir / "t.log.d", 24, 24);
        ASSERT_NE(log, nullptr);
        logged_answers::append_all(*log, {{"APPLE", "POMME", day, 1, review::Direction::word_to_meaning, true, 2, 0, true}});
    }
    EXPECT_EQ(run_words(dir.path(), {"check", "t.d"}).out, prefixed({"no problems found"}));
    DBF log{};
    ASSERT_NE(db_open((dir / "t.log.d").c_str(), &log), nullptr);
    // Written as raw field texts past the review log, in the order of the log's nine fields. Only
    // the seventh, GRADE, is wrong: 9 lies outside 1 to 4, so the record is refused for that and
    // nothing else.
    const char *out_of_range[] = {"APPLE", "POMME", "20261220", "2", "W", "T", "9", "5", "F"};
    ASSERT_EQ(db_append_records(&log, out_of_range, 1, 9), 0);
    ASSERT_EQ(db_close(&log), 0);
    const interop::RunResult r = run_words(dir.path(), {"check", "t.d"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, prefixed({"review log t.log.d: record 2 holds no answer (GRADE \"9\" is not a grade from 1 to 4)"}));
}

TEST(Info, ShowsCountFieldsWidthDateSizeAndMark) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", words_spec({first}, true));
    const interop::RunResult r = run_words(dir.path(), {"info", "t.d"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The size adds up from the parts: 32 bytes of header start, 32 for each of the two fields, 1
    // that ends the list, one record of 49 and the end mark make 147.
    EXPECT_EQ(r.out, "table t.d\nrecords 1\nfields 2\n  WORD C 24\n  MEANING C 24\nrecord width 49\n"
                     "header date 2022-12-22\nfile size 147 bytes\nends with the end mark 0x1A yes\n"
                     "encoding UTF-8 (every text is UTF-8)\n");
}

}  // namespace
