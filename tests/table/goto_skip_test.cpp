// Tests of record positioning: db_goto and db_skip with the begin and end
// flags, the record buffer and the file position they leave, walks over the
// table, empty tables, and records that the header counts but the file does
// not hold or that lie past the largest offset.
#include "table_fixture.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace table_tests;

namespace {

// Each test starts on ten open records, so 1 to 10 are the valid numbers and 0 and 11 the nearest
// invalid ones. The tests share the handle `d` that open_table fills.
class MoveTest : public TableTest {
protected:
    void SetUp() override { ASSERT_TRUE(open_table(word_table(10))); }

    // Record n is current: loaded whole, with the file position at its start.
    void expect_current(int n) {
        // The number, the buffer and the file position are checked apart, since a move could
        // update one and leave another behind. A move leaves the position at the record's start,
        // for record 10 at 129 + 9 * 56 = 633, unlike db_open, which leaves it after record 1.
        EXPECT_EQ(d.recnum, n);
        EXPECT_EQ(current(), word_record(n));
        EXPECT_EQ(position(), word_offset(n));
    }
    void expect_flags(int16_t bof, int16_t eof) {
        EXPECT_EQ(db_bof(&d), bof);
        EXPECT_EQ(db_eof(&d), eof);
    }
};

TEST_F(MoveTest, GotoLoadsTheRecordAndClearsTheFlags) {
    // Opening leaves record 1 current, so one step back aims at record 0 and fails. Without this
    // the first db_goto would have no flag to clear.
    ASSERT_EQ(db_skip(&d, -1), -1);  // sets bof
    // The order mixes moves back and on and takes in both ends, so a db_goto that only worked in
    // file order would fail.
    for (int n : {10, 1, 5, 2}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(db_goto(&d, n), word_offset(n));
        expect_current(n);
        expect_flags(0, 0);
    }
}

TEST_F(MoveTest, GotoOutOfRangeChangesNothing) {
    ASSERT_EQ(db_goto(&d, 4), word_offset(4));
    // 4 + 100 is past record 10. With eof at 1 and bof at 0, a refused db_goto that cleared or set
    // either flag would show below.
    ASSERT_EQ(db_skip(&d, 100), -1);  // sets eof, record 4 stays current
    for (int32_t n : {0, -1, 11, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(db_goto(&d, n), -1);
        expect_current(4);
        expect_flags(0, 1);
    }
}

// One skip: go to `from`, move by `distance`, compare. Record numbers begin at 1, which leaves 0
// free in `lands_on` to mean failure.
struct SkipCase {
    const char *name;
    int32_t from;
    int32_t distance;
    int32_t lands_on;  // 0: the skip fails and `from` stays current
    int16_t bof;
    int16_t eof;

    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
    // bytes of the struct.
    friend void PrintTo(const SkipCase &c, std::ostream *os) { *os << c.name; }
};

class SkipTest : public MoveTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SkipTest, MovesOrSetsAFlag) {
    const SkipCase &c = GetParam();
    // A db_goto that succeeds clears both flags, so whatever is set afterwards is the skip's
    // doing.
    ASSERT_EQ(db_goto(&d, c.from), word_offset(c.from));
    const int64_t result = db_skip(&d, c.distance);
    if (c.lands_on == 0) {
        EXPECT_EQ(result, -1);
        // A failed skip must leave the file position at the start of `from` too, not where the
        // target would have been.
        expect_current(c.from);
    } else {
        EXPECT_EQ(result, word_offset(c.lands_on));
        expect_current(c.lands_on);
    }
    expect_flags(c.bof, c.eof);
}

// ThreeOn goes from 2 to 5 and returns 129 + 4 * 56 = 353. BackToRecord0 aims at 5 - 5 = 0, one
// before the first record, so it fails with bof. In LargestDistance 2 + INT32_MAX does not fit 32
// bits, and a sum that wrapped to a negative number would set bof instead of eof.
INSTANTIATE_TEST_SUITE_P(
    Skips, SkipTest,
    ::testing::Values(SkipCase{"BackFromRecord1", 1, -1, 0, 1, 0}, SkipCase{"OnFromTheLastRecord", 10, 1, 0, 0, 1},
                      SkipCase{"ThreeOn", 2, 3, 5, 0, 0}, SkipCase{"FarPastTheEnd", 2, 100, 0, 0, 1},
                      SkipCase{"NoDistanceReadsAgain", 7, 0, 7, 0, 0}, SkipCase{"ToTheLastRecord", 1, 9, 10, 0, 0},
                      SkipCase{"BackToRecord1", 5, -4, 1, 0, 0}, SkipCase{"BackToRecord0", 5, -5, 0, 1, 0},
                      SkipCase{"LargestDistance", 2, INT32_MAX, 0, 0, 1},
                      SkipCase{"LowestDistance", 2, INT32_MIN, 0, 1, 0}),
    CaseName());

TEST_F(MoveTest, SkippingBackAfterRunningOffTheEndClearsTheEndFlag) {
    ASSERT_EQ(db_goto(&d, 10), word_offset(10));
    ASSERT_EQ(db_skip(&d, 1), -1);
    // The failed skip left record 10 current, not a place after it, so one step back lands on 9 at
    // 129 + 8 * 56 = 577.
    EXPECT_EQ(db_skip(&d, -1), word_offset(9));
    expect_current(9);
    expect_flags(0, 0);
}

TEST_F(MoveTest, AWalkVisitsEveryRecordOnceAndCanStartAgain) {
    std::vector<std::string> all;
    // The first field is the 20 bytes after the record's leading byte, and db_getd is expected to
    // return it with its padding, so the spaces stay in.
    for (int n = 1; n <= 10; ++n) all.push_back(word_record(n).substr(1, 20));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // The first round ends with eof set. Going to record 1 clears it; otherwise the second
        // round's loop would not run at all.
        ASSERT_EQ(db_goto(&d, 1), word_data_off);
        expect_flags(0, 0);
        std::vector<std::string> seen;
        // The size limit ends the loop after at most 11 readings, so a skip that failed to set eof
        // gives a mismatch, not an endless test.
        while (!db_eof(&d) && seen.size() <= all.size()) {
            seen.push_back(db_getd(&d, 0));
            // The result is not needed: the tenth skip fails, sets eof and leaves record 10
            // current, which is what ends the loop.
            db_skip(&d, 1);
        }
        EXPECT_EQ(seen, all);
        expect_current(10);
    }
}

TEST_F(MoveTest, EveryMoveReadsTheFileAgain) {
    ASSERT_EQ(db_goto(&d, 3), word_offset(3));
    // The new record has the same 56 bytes (1 + 20 + 30 + 5), so replacing it moves no other
    // record.
    const std::string changed = record({20, 30, 5}, {"changed", "by another program", "   99"});
    std::string bytes = file();
    bytes.replace(static_cast<size_t>(word_offset(3)), changed.size(), changed);
    write_file(path, bytes);
    EXPECT_EQ(current(), word_record(3));  // the buffer keeps the record as loaded
    // A distance of 0 is a reload: it stays on record 3 but must go to the file, not answer from
    // the buffer.
    EXPECT_EQ(db_skip(&d, 0), word_offset(3));
    EXPECT_EQ(current(), changed);
}

using EmptyMoveTest = TableTest;

TEST_F(EmptyMoveTest, MovesOnAnEmptyTableFailAndSetTheFlags) {
    ASSERT_TRUE(open_table(word_table(0)));
    // Opening an empty table already leaves both flags at 1, and they must still be so after the
    // refused db_goto.
    EXPECT_EQ(db_goto(&d, 1), -1);
    EXPECT_EQ(db_bof(&d), 1);
    EXPECT_EQ(db_eof(&d), 1);
    // Each row expects other flags than the row before left, starting from both at 1, so a skip
    // has to clear one flag as well as set the other. Record 1 is nominally current: -1 aims at 0
    // and sets bof, while 0 and 1 aim past a count of 0 and set eof.
    const struct {
        int32_t distance;
        int16_t bof, eof;
    } skips[] = {{-1, 1, 0}, {0, 0, 1}, {-1, 1, 0}, {1, 0, 1}};
    for (const auto &s : skips) {
        SCOPED_TRACE(s.distance);
        EXPECT_EQ(db_skip(&d, s.distance), -1);
        EXPECT_EQ(db_bof(&d), s.bof);
        EXPECT_EQ(db_eof(&d), s.eof);
    }
    // No failed move shifts the handle off its empty state: record 1, a blank buffer, and the
    // position where record 1 would begin.
    EXPECT_EQ(d.recnum, 1);
    EXPECT_EQ(current(), blank());
    EXPECT_EQ(position(), word_data_off);
}

using ShortFileTest = TableTest;

TEST_F(ShortFileTest, CountedBytesTheFileDoesNotHoldReadAsSpaces) {
    TableSpec spec = word_table(3);
    spec.count = 5;
    spec.records[2].resize(10);  // record 3 is cut after 10 bytes; 4 and 5 are missing
    ASSERT_TRUE(open_table(spec));

    // Record 2 fills the whole buffer first, so any of its bytes left behind by the short read of
    // record 3 would show.
    ASSERT_EQ(db_goto(&d, 2), word_offset(2));
    EXPECT_EQ(db_goto(&d, 3), word_offset(3));
    EXPECT_EQ(current(), word_record(3).substr(0, 10) + std::string(46, ' '));  // not record 2's bytes
    // The header's count decides which records exist. Record 5 starts at 129 + 4 * 56 = 353,
    // though the file ends at 129 + 2 * 56 + 10 = 251.
    EXPECT_EQ(db_goto(&d, 5), word_offset(5));
    EXPECT_EQ(current(), blank());
    EXPECT_EQ(position(), word_offset(5));

    ASSERT_EQ(db_goto(&d, 1), word_data_off);
    // Record 1 counts as visited before the loop. The limit of 5 stops a walk that never fails at
    // 6, which the check below then reports.
    int visited = 1;
    while (db_skip(&d, 1) != -1 && visited <= 5) ++visited;
    EXPECT_EQ(visited, 5);
    EXPECT_EQ(db_eof(&d), 1);
}

TEST_F(ShortFileTest, RecordsPastTheLargest32BitOffsetLoad) {
    TableSpec spec = word_table(2);
    spec.count = INT32_MAX;
    ASSERT_TRUE(open_table(spec));
    // The first record that starts past INT32_MAX: 2147483518 / 56 is 38347919, plus 2 gives
    // 38347921, which begins at 129 + 38347920 * 56 = 2147483649.
    const int32_t past = (INT32_MAX - word_data_off) / word_width + 2;
    ASSERT_GT(word_offset(past), INT32_MAX);

    for (int32_t n : {past, INT32_MAX}) {
        SCOPED_TRACE(n);
        // Starting from record 2 each time makes n - 2 the exact distance, and puts real bytes in
        // the buffer that the blank record must replace.
        ASSERT_EQ(db_goto(&d, 2), word_offset(2));
        EXPECT_EQ(db_skip(&d, n - 2), word_offset(n));
        EXPECT_EQ(d.recnum, n);
        EXPECT_EQ(current(), blank());
        EXPECT_EQ(position(), word_offset(n));
        EXPECT_EQ(db_eof(&d), 0);
        EXPECT_EQ(db_bof(&d), 0);
    }
    // Record INT32_MAX is current and also the last, so the next number does not fit 32 bits; the
    // skip must still report the end.
    EXPECT_EQ(db_skip(&d, 1), -1);
    EXPECT_EQ(db_eof(&d), 1);
}

// A sparse table whose last two records lie past 2 GiB, written there for
// real: moves load them and say their 64-bit offsets, their fields read, and
// a store lands on the record's own bytes.
TEST_F(ShortFileTest, ASparseTablePast2GiBLoadsAndStoresItsLastRecords) {
    // One more than the first record past the limit, so that the last two both lie beyond it:
    // 38347922 records, the last at 2147483705 and the one before at 2147483649.
    const int32_t count = static_cast<int32_t>((int64_t{INT32_MAX} - word_data_off) / word_width + 3);
    TableSpec spec = word_table(1);
    spec.count = count;
    write_table(path, spec);
    const int64_t last = word_offset(count), before_last = word_offset(count - 1);
    ASSERT_GT(before_last, int64_t{INT32_MAX});
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const std::string far = word_record(7), farthest = word_record(8);
    // Growing the file first leaves a hole between record 1 and the two records written at the
    // end, so little disk space is needed.
    const bool made = ftruncate(fd, last + word_width) == 0 &&
                      pwrite(fd, far.data(), far.size(), before_last) == static_cast<ssize_t>(far.size()) &&
                      pwrite(fd, farthest.data(), farthest.size(), last) == static_cast<ssize_t>(farthest.size());
    ::close(fd);
    if (!made) GTEST_SKIP() << "the file system cannot hold a sparse file past 2 GiB: " << std::strerror(errno);
    ASSERT_EQ(db_open(path.c_str(), &d), &d);

    EXPECT_EQ(db_goto(&d, count), last);
    EXPECT_EQ(current(), farthest);
    EXPECT_EQ(position(), last);
    EXPECT_EQ(db_skip(&d, -1), before_last);
    EXPECT_EQ(current(), far);
    char text[32];
    // The result is the text's length without the field's padding: 17 characters out of a field of
    // 30.
    EXPECT_EQ(db_field_text(&d, nullptr, 1, text, sizeof text), 17);
    EXPECT_STREQ(text, "meaning of word 7");
    // The skip back made the last but one record current, so the store must land at before_last.
    ASSERT_EQ(db_store(&d, 0, "STORED"), 0);
    std::string stored(word_width, '?');
    const int check = ::open(path.c_str(), O_RDONLY);
    // Reading through a separate descriptor while the table is still open shows what reached the
    // file, independent of the library's own offsets.
    ASSERT_EQ(pread(check, stored.data(), stored.size(), before_last), word_width);
    ::close(check);
    // 21 bytes are the leading byte and the 20 of the first field, padded with spaces. The check
    // after it shows that the other fields were left alone.
    EXPECT_EQ(stored.substr(0, 21), " STORED              ");
    EXPECT_EQ(stored.substr(21), far.substr(21));
}

}  // namespace
