// Tests of appending a blank record: where it lands, the header written back
// with the raised count, the end-of-file mark of other programs kept after
// the new last record, uncounted bytes after the last record overwritten,
// and the state the handle is left in.
#include "table_fixture.h"

#include <cerrno>
#include <climits>

using namespace table_tests;
using namespace std::string_literals;

namespace {

// NAME C10, QTY N5, DAY D8, OK L1: 25 bytes a record, the header 161 bytes.
const std::vector<int> item_widths{10, 5, 8, 1};
constexpr int item_width = 25;
constexpr int item_data_off = 161;
const std::string blank_item(item_width, ' ');

std::string item_record(int n) {
    return record(item_widths, {"item" + std::to_string(n), "   " + std::to_string(10 + n), "20240101", "T"});
}

TableSpec item_table(int records) {
    TableSpec spec{.fields = {{"NAME", 'C', 10}, {"QTY", 'N', 5}, {"DAY", 'D', 8}, {"OK", 'L', 1}}};
    for (int n = 1; n <= records; ++n) spec.records.push_back(item_record(n));
    return spec;
}

int64_t item_offset(int64_t n) { return item_data_off + (n - 1) * item_width; }

// The table `spec` describes with `added` more records counted, followed by
// `tail`.
std::string counting(TableSpec spec, int added, const std::string &tail) {
    spec.count = static_cast<int32_t>(spec.records.size()) + added;
    spec.end_mark = false;
    return table_bytes(spec) + tail;
}

class AppendTest : public TableTest {
protected:
    // The new record n is current and blank.
    void expect_new_current(int n) { expect_last_current(n, blank_item, item_offset(n)); }
};

TEST_F(AppendTest, AppendsToAnEmptyTableAtTheHeaderLength) {
    const TableSpec spec = item_table(0);
    ASSERT_TRUE(open_table(spec));
    ASSERT_EQ(db_append_blank(&d), 0);
    EXPECT_EQ(file(), counting(spec, 1, blank_item));
    expect_new_current(1);
    EXPECT_EQ(db_goto(&d, 1), item_data_off);
    EXPECT_EQ(current(), blank_item);
}

TEST_F(AppendTest, AppendsAfterTenRecordsAndTheNewRecordTakesTheStores) {
    const TableSpec spec = item_table(10);
    ASSERT_TRUE(open_table(spec));
    ASSERT_EQ(db_goto(&d, 4), item_offset(4));
    ASSERT_EQ(db_append_blank(&d), 0);
    EXPECT_EQ(file(), counting(spec, 1, blank_item));
    expect_new_current(11);
    const std::pair<int16_t, const char *> blank_texts[] = {{0, "          "}, {1, "     "}, {2, "        "}, {3, "F"}};
    for (const auto &[field, text] : blank_texts) EXPECT_STREQ(db_getd(&d, field), text) << "field " << field;

    db_replace(&d, 0, "new");
    db_replace(&d, 1, "5");
    EXPECT_EQ(file(), counting(spec, 1, record(item_widths, {"new", "    5"})));
}

TEST_F(AppendTest, WritesBackTheHeaderAsReadWithTheNewCount) {
    TableSpec spec = item_table(2);
    spec.signature = 0x83;
    spec.after_terminator = "xy";
    std::string bytes = table_bytes(spec);
    for (size_t i = 12; i < 32; ++i) bytes[i] = static_cast<char>(i);  // the reserved bytes
    write_file(path, bytes);
    ASSERT_EQ(db_open(path.c_str(), &d), &d);

    ASSERT_EQ(db_append_blank(&d), 0);
    std::string expected = bytes + blank_item;
    expected.replace(4, 4, "\x03\0\0\0"s);  // count 3
    EXPECT_EQ(file(), expected);
}

TEST_F(AppendTest, ClearsTheFlagsOfAFinishedWalk) {
    ASSERT_TRUE(open_table(item_table(3)));
    ASSERT_EQ(db_goto(&d, 3), item_offset(3));
    ASSERT_EQ(db_skip(&d, 1), -1);
    ASSERT_EQ(db_append_blank(&d), 0);
    expect_new_current(4);
}

TEST_F(AppendTest, KeepsTheEndMarkAfterTheStoredWord) {
    TableSpec spec = item_table(10);
    spec.end_mark = true;
    ASSERT_TRUE(open_table(spec));
    ASSERT_EQ(db_append_blank(&d), 0);
    db_replace(&d, 0, "word");
    const std::string stored = record(item_widths, {"word"});
    EXPECT_EQ(file(), counting(spec, 1, stored + "\x1a"));

    ASSERT_EQ(db_close(&d), 0);  // a later start finds the word counted
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    EXPECT_EQ(db_lastrec(&d), 11);
    ASSERT_EQ(db_goto(&d, 11), item_offset(11));
    EXPECT_EQ(current(), stored);
}

// A table counting the most records there are (2^31 - 1) takes no more: the
// append fails with EFBIG and changes nothing. Records past 2 GiB and 4 GiB
// are appended as any other (large_table_test.cpp).
TEST_F(AppendTest, RefusesToCountPastTheLargestCount) {
    TableSpec spec = item_table(2);
    spec.count = INT32_MAX;
    ASSERT_TRUE(open_table(spec));
    ASSERT_EQ(db_goto(&d, 2), item_offset(2));
    errno = 0;
    EXPECT_EQ(db_append_blank(&d), -1);
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(db_lastrec(&d), INT32_MAX);
    EXPECT_EQ(d.recnum, 2);
    EXPECT_EQ(current(), item_record(2));
    EXPECT_EQ(position(), item_offset(2));
    EXPECT_EQ(file(), table_bytes(spec));
}

// What follows the last counted record decides where the mark goes: files of
// other programs end with the mark 0x1A, files of this library with nothing,
// and a process that stopped between its record write and its header write
// leaves a blank that the header does not count.
struct TailCase {
    const char *name;
    int records;
    std::string tail;  // the bytes after the last counted record
    int appends;
    std::string tail_after;  // the bytes after the original counted records, afterwards

    friend void PrintTo(const TailCase &c, std::ostream *os) { *os << c.name; }
};

class TailTest : public AppendTest, public ::testing::WithParamInterface<TailCase> {};

TEST_P(TailTest, PutsTheNewRecordRightAfterTheLastCountedOne) {
    const TailCase &c = GetParam();
    TableSpec spec = item_table(c.records);
    write_file(path, table_bytes(spec) + c.tail);
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    for (int k = 1; k <= c.appends; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(db_append_blank(&d), 0);
        expect_new_current(c.records + k);
    }
    EXPECT_EQ(file(), counting(spec, c.appends, c.tail_after));
}

const std::string ghost = record(item_widths, {"ghost", "   99"});

INSTANTIATE_TEST_SUITE_P(
    Tails, TailTest,
    ::testing::Values(TailCase{"NoMarkGetsNone", 10, "", 1, blank_item},
                      TailCase{"TheMarkFollowsTheNewRecord", 10, "\x1a", 1, blank_item + "\x1a"},
                      TailCase{"TheMarkFollowsEveryNewRecord", 10, "\x1a", 2, blank_item + blank_item + "\x1a"},
                      TailCase{"AnEmptyTableKeepsItsMark", 0, "\x1a", 1, blank_item + "\x1a"},
                      TailCase{"AnUncountedRecordIsOverwritten", 10, ghost, 1, blank_item},
                      TailCase{"AnUncountedRecordBeforeTheMarkIsOverwritten", 10, ghost + "\x1a", 1,
                               blank_item + "\x1a"},
                      TailCase{"PartOfAnUncountedRecordIsOverwritten", 10, ghost.substr(0, 10), 1, blank_item}),
    CaseName());

}  // namespace
