// Tests of promises that odd table files put to the test: walks over counts
// whose records lie past the largest offset end, appends to a file cut short
// of its count fill the gap with blanks, a table whose stored record width
// differs from its fields is read but never written, and a refused layout
// says so in errno.
#include "table_fixture.h"

#include <cerrno>

using namespace table_tests;

namespace {

class PromisesTest : public TableTest {};

// One "C" field of 254 + 256 * 127 bytes: records 32767 wide, so the count of
// 70,000 puts records past offset 2^31 - 1 in a 66-byte file. A walk goes
// past that offset as before it and ends at the last record.
TEST_F(PromisesTest, AWalkGoesOnPastTheLargest32BitOffset) {
    ASSERT_TRUE(open_table({.fields = {{"C", 'C', 254, 127}}, .end_mark = true, .count = 70000}));
    ASSERT_EQ(file().size(), 66u);
    const int32_t past = (INT32_MAX - 65) / 32767 + 2;  // the first record that begins past 2^31 - 1
    ASSERT_EQ(db_goto(&d, past - 1), 65 + int64_t{past - 2} * 32767);
    const int64_t at = db_skip(&d, 1);
    EXPECT_GT(at, int64_t{INT32_MAX});
    EXPECT_EQ(at, 65 + int64_t{past - 1} * 32767);
    EXPECT_EQ(lseek(d.handle, 0, SEEK_CUR), at);
    EXPECT_EQ(db_recno(&d), past);
    EXPECT_EQ(db_eof(&d), 0);
    int steps = 0;
    while (!db_eof(&d) && steps < 70000) {
        db_skip(&d, 1);
        ++steps;
    }
    EXPECT_EQ(d.recnum, 70000);
    EXPECT_EQ(steps, 70000 - past + 1);  // every move to the last, then the one off the end
}

// A table counting five records whose file holds three (and maybe the start
// of a fourth), as a copy cut short or a writer killed after raising the
// count leaves it.
struct CutShortCase {
    const char *name;
    std::string after_three;  // the file's bytes after record 3
    std::string gap;          // records 4 and 5 after the append
    bool marked;              // the end mark follows the new record
    friend void PrintTo(const CutShortCase &c, std::ostream *os) { *os << c.name; }
};

class CutShortTest : public PromisesTest, public ::testing::WithParamInterface<CutShortCase> {};

TEST_P(CutShortTest, AnAppendWritesTheMissingRecordsAsBlanks) {
    const CutShortCase &c = GetParam();
    TableSpec spec = word_table(3);
    spec.count = 5;
    write_file(path, table_bytes(spec) + c.after_three);
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    std::vector<std::string> before;
    for (int n : {4, 5}) {
        ASSERT_EQ(db_goto(&d, n), word_offset(n));
        before.push_back(std::string(db_getd(&d, 0)) + db_getd(&d, 1) + db_getd(&d, 2));
    }

    ASSERT_EQ(db_append_blank(&d), 0);
    db_replace(&d, 0, "new");
    spec.count = 6;
    const std::string expected = table_bytes(spec) + c.gap + record({20, 30, 5}, {"new"}) + (c.marked ? "\x1a" : "");
    EXPECT_EQ(file(), expected);
    for (int n : {4, 5}) {
        ASSERT_EQ(db_goto(&d, n), word_offset(n));
        EXPECT_EQ(std::string(db_getd(&d, 0)) + db_getd(&d, 1) + db_getd(&d, 2), before[static_cast<size_t>(n - 4)]);
    }
}

const std::string blank56(56, ' ');
const std::string part_of_4 = word_record(4).substr(0, 12);

INSTANTIATE_TEST_SUITE_P(
    Gaps, CutShortTest,
    ::testing::Values(CutShortCase{"NothingAfterTheRecords", "", blank56 + blank56, false},
                      CutShortCase{"TheMarkAfterTheRecords", "\x1a", blank56 + blank56, true},
                      CutShortCase{"PartOfRecord4", part_of_4, part_of_4 + blank56.substr(12) + blank56, false},
                      CutShortCase{"PartOfRecord4EndingInTheMarkByte", part_of_4 + "\x1a",
                                   part_of_4 + "\x1a" + blank56.substr(13) + blank56, false}),
    CaseName());

TEST_F(PromisesTest, ABulkAppendFillsTheSameGap) {
    TableSpec spec = word_table(3);
    spec.count = 5;
    spec.end_mark = true;
    ASSERT_TRUE(open_table(spec));
    const char *texts[] = {"new", "newer"};
    ASSERT_EQ(db_append_records(&d, texts, 2, 1), 0);
    spec.count = 7;
    spec.end_mark = false;
    EXPECT_EQ(file(), table_bytes(spec) + blank56 + blank56 + record({20, 30, 5}, {"new"}) +
                          record({20, 30, 5}, {"newer"}) + "\x1a");
}

// Every other reader places records by the stored width: 30 here, where the
// fields (1 + C10) make 11.
struct WidthCase {
    const char *name;
    int16_t stored_width;
    friend void PrintTo(const WidthCase &c, std::ostream *os) { *os << c.name; }
};

class StoredWidthTest : public PromisesTest, public ::testing::WithParamInterface<WidthCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(open_table({.fields = {{"WORD", 'C', 10}},
                                .records = {record({10}, {"first"}), record({10}, {"second"})},
                                .end_mark = true,
                                .stored_width = GetParam().stored_width}));
        before = file();
    }
    std::string before;
};

TEST_P(StoredWidthTest, ReadsByTheFieldsButRefusesToAppend) {
    EXPECT_STREQ(db_getd(&d, 0), "first     ");
    ASSERT_EQ(db_goto(&d, 2), d.head.data_off + 11);
    EXPECT_STREQ(db_getd(&d, 0), "second    ");
    errno = 0;
    EXPECT_EQ(db_writable(&d), 0);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(db_append_blank(&d), -1);
    EXPECT_EQ(errno, EINVAL);
    const char *texts[] = {"third"};
    errno = 0;
    EXPECT_EQ(db_append_records(&d, texts, 1, 1), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(db_lastrec(&d), 2);
    EXPECT_EQ(d.recnum, 2);
    EXPECT_EQ(position(), d.head.data_off + 11);
    EXPECT_EQ(file(), before);
}

TEST_P(StoredWidthTest, AStoreEndsTheProcessAndWritesNothing) {
    EXPECT_EXIT(db_replace(&d, 0, "changed"), ::testing::ExitedWithCode(EXIT_FAILURE),
                ::testing::Eq(std::string("DISK WRITE ERROR: Invalid argument\n")));
    EXPECT_EQ(file(), before);
}

INSTANTIATE_TEST_SUITE_P(Widths, StoredWidthTest,
                         ::testing::Values(WidthCase{"Wider", 30}, WidthCase{"Narrower", 8}), CaseName());

TEST_F(PromisesTest, TablesWhoseStoredWidthIsTheFieldsAreWritable) {
    const TableSpec tables[] = {word_table(1),
                                // a spreadsheet program's C8.2, 8 bytes wide: the stored width decides
                                {.fields = {{"PRICE", 'C', 8, 2}}, .stored_width = 9}};
    for (const TableSpec &spec : tables) {
        SCOPED_TRACE(spec.fields[0].name);
        ASSERT_EQ(db_close(&d), 0);
        ASSERT_TRUE(open_table(spec));
        EXPECT_EQ(db_writable(&d), 1);
        EXPECT_EQ(db_append_blank(&d), 0);
    }
}

TEST_F(PromisesTest, ARefusedLayoutSetsEinval) {
    TableSpec cut_short = word_table(0);
    const std::string no_terminator = table_bytes(cut_short).substr(0, 32 + 32 * 3);
    TableSpec negative = word_table(0);
    negative.count = -1;
    for (const std::string &bytes : {std::string("short"), no_terminator, table_bytes(negative)}) {
        SCOPED_TRACE(bytes.size());
        write_file(path, bytes);
        errno = 0;
        EXPECT_EQ(db_open(path.c_str(), &d), nullptr);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(d.handle, -1);
    }
    errno = 0;
    EXPECT_EQ(db_open((dir / "missing.d").c_str(), &d), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(PromisesTest, AMoveOutOfRangeSetsEinval) {
    ASSERT_TRUE(open_table(word_table(3)));
    for (int32_t n : {0, 4}) {
        errno = 0;
        EXPECT_EQ(db_goto(&d, n), -1);
        EXPECT_EQ(errno, EINVAL);
    }
    errno = 0;
    EXPECT_EQ(db_skip(&d, 3), -1);
    EXPECT_EQ(errno, EINVAL);
}

}  // namespace
