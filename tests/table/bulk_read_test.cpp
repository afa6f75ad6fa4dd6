// Tests of the calls that read a table without moving in it: many records
// at once, the bytes after the counted records, and what the file holds
// against its count; each leaves the handle and the file position alone,
// reads records past 2 GiB, and fails cleanly when the read fails.
#include "table_fixture.h"
#include "test_support/syscall_stops.h"

#include <cerrno>
#include <sys/syscall.h>

using namespace table_tests;

namespace {

class BulkReadTest : public TableTest {
protected:
    // The handle as the calls must leave it.
    std::string state() const {
        return std::to_string(d.recnum) + " " + current() + " " + std::to_string(d.bof) +
               std::to_string(d.eof) + " at " + std::to_string(position());
    }
    std::string records(int32_t first, int32_t count) {
        std::string buffer(static_cast<size_t>(count) * word_width, '?');
        EXPECT_EQ(db_read_records(&d, first, count, buffer.data()), count);
        return buffer;
    }
};

TEST_F(BulkReadTest, ReadsCountedRecordsAsMovesLoadThemAndLeavesTheHandle) {
    TableSpec spec = word_table(10);
    spec.count = 12;  // the file lacks the last two
    ASSERT_TRUE(open_table(spec));
    ASSERT_GE(db_goto(&d, 4), 0);
    const std::string before = state();
    std::string expected;
    for (int n = 3; n <= 10; ++n) expected += word_record(n);
    EXPECT_EQ(records(3, 10), expected + blank() + blank());
    EXPECT_EQ(records(1, 0), "");
    EXPECT_EQ(state(), before);
}

TEST_F(BulkReadTest, RefusesARangeOutsideTheCount) {
    ASSERT_TRUE(open_table(word_table(5)));
    char buffer[6 * word_width];
    const std::pair<int32_t, int32_t> ranges[] = {{0, 1}, {-1, 2}, {5, 2}, {6, 1}, {1, -1}, {INT32_MAX, 2}};
    for (const auto &[first, count] : ranges) {
        SCOPED_TRACE(std::to_string(first) + ", " + std::to_string(count));
        errno = 0;
        EXPECT_EQ(db_read_records(&d, first, count, buffer), -1);
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_EQ(db_read_records(&d, 1, 1, nullptr), -1);
}

TEST_F(BulkReadTest, EightMebibytesTakeOnePositionedRead) {
    constexpr int32_t count = (8 << 20) / word_width;
    TableSpec spec = word_table(1);
    spec.count = count;  // the rest reads as spaces, from a file that holds them
    write_file(path, table_bytes(spec) + std::string(static_cast<size_t>(count - 1) * word_width, ' '));
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    std::string buffer(static_cast<size_t>(count) * word_width, '?');
    long reads = 0;
    const test_support::TracedRun run = test_support::run_traced(
        [&] { return db_read_records(&d, 1, count, buffer.data()) == count ? 0 : 1; },
        [&](long, long nr) {
            reads += nr == SYS_pread64;
            return false;
        });
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    EXPECT_EQ(reads, 1);
}

TEST_F(BulkReadTest, AReadThatFailsSaysWhy) {
    ASSERT_TRUE(open_table(word_table(3)));
    ASSERT_TRUE(put_pipe_in_place(d.handle));
    char buffer[word_width];
    DBF_LAYOUT layout{};
    errno = 0;
    EXPECT_EQ(db_read_records(&d, 1, 1, buffer), -1);
    EXPECT_EQ(errno, ESPIPE);
    EXPECT_EQ(db_read_bytes(&d, word_offset(1), buffer, 1), -1);
    EXPECT_EQ(errno, ESPIPE);
    // A folder in the table's place: its size says there is a tail, which cannot be read.
    ASSERT_TRUE(replace_descriptor(d.handle, ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY)));
    layout.file_size = -7;
    EXPECT_EQ(db_layout(&d, &layout), -1);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(layout.file_size, -7);
}

TEST_F(BulkReadTest, ReadsBytesFromTheFirstRecordOnCountedOrNot) {
    TableSpec spec = word_table(2);
    spec.count = 1;
    spec.end_mark = true;
    ASSERT_TRUE(open_table(spec));
    const std::string before = state();
    char buffer[3 * word_width];
    EXPECT_EQ(db_read_bytes(&d, word_offset(2), buffer, sizeof buffer), word_width + 1);  // fewer at the end
    EXPECT_EQ(std::string(buffer, word_width + 1), word_record(2) + "\x1a");
    EXPECT_EQ(db_read_bytes(&d, word_offset(3) + 1, buffer, 1), 0);
    errno = 0;
    EXPECT_EQ(db_read_bytes(&d, word_data_off - 1, buffer, 1), -1);  // inside the header
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(db_read_bytes(&d, word_data_off, buffer, -1), -1);
    EXPECT_EQ(state(), before);
}

// A table whose records reach past 2 GiB, as a sparse file: the last record
// is read in bulk and as bytes, and the layout counts it.
TEST_F(BulkReadTest, ReadsRecordsPastTwoGibibytes) {
    constexpr int32_t count = 40000000;  // 56-byte records: the last ends near 2.1 GiB
    TableSpec spec = word_table(1);
    spec.count = count;
    write_file(path, table_bytes(spec));
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string last = word_record(count);
    const bool written = pwrite(fd, last.data(), last.size(), word_offset(count)) == static_cast<ssize_t>(last.size());
    close(fd);
    if (!written) GTEST_SKIP() << "no sparse file of 2.1 GiB here";
    ASSERT_GT(word_offset(count), int64_t{INT32_MAX});
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    EXPECT_EQ(records(count, 1), last);
    char byte = 0;
    EXPECT_EQ(db_read_bytes(&d, word_offset(count) + 1, &byte, 1), 1);
    EXPECT_EQ(byte, 'w');
    DBF_LAYOUT layout{};
    ASSERT_EQ(db_layout(&d, &layout), 0);
    EXPECT_EQ(layout.records_held, count);
    EXPECT_EQ(layout.tail_size, 0);
}

struct LayoutCase {
    const char *name;
    int records;          // written whole
    std::string after;    // bytes after them
    int32_t count;        // the header's
    DBF_LAYOUT expected;  // file_size, first_record and tail_offset filled in by the test

    friend void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }
};

class LayoutTest : public TableTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, TellsWhatTheFileHoldsAgainstItsCount) {
    const LayoutCase &c = GetParam();
    TableSpec spec = word_table(c.records);
    spec.count = c.count;
    write_file(path, table_bytes(spec) + c.after);
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    const int64_t position_before = position();
    DBF_LAYOUT layout{};
    ASSERT_EQ(db_layout(&d, &layout), 0);
    DBF_LAYOUT expected = c.expected;
    expected.file_size = word_offset(c.records + 1) + static_cast<int64_t>(c.after.size());
    expected.first_record = word_data_off;
    expected.tail_offset = word_offset(c.count + 1);
    const auto row = [](const DBF_LAYOUT &l) {
        return std::to_string(l.file_size) + " first " + std::to_string(l.first_record) + " held " +
               std::to_string(l.records_held) + " partial " + std::to_string(l.partial_size) + " tail " +
               std::to_string(l.tail_offset) + "+" + std::to_string(l.tail_size) + " mark " + std::to_string(l.end_mark);
    };
    EXPECT_EQ(row(layout), row(expected));
    EXPECT_EQ(position(), position_before);
}

const std::string part = word_record(9).substr(0, 20);
constexpr int64_t after_2 = word_data_off + 2 * word_width;  // where record 3 begins

INSTANTIATE_TEST_SUITE_P(
    Files, LayoutTest,
    ::testing::Values(
        LayoutCase{"Sound", 2, "", 2, {0, 0, 2, 0, 0, 0, -1}},
        LayoutCase{"SoundMarked", 2, "\x1a", 2, {0, 0, 2, 0, 0, 1, after_2}},
        LayoutCase{"UncountedRecordThenTheMark", 2, "\x1a", 1, {0, 0, 1, 0, 0, word_width + 1, after_2}},
        LayoutCase{"MarkThenAPartlyWrittenRecord", 2, "\x1a" + part, 2, {0, 0, 2, 0, 0, 21, after_2}},
        LayoutCase{"UncountedPartWithoutMark", 2, part, 2, {0, 0, 2, 0, 0, 20, -1}},
        LayoutCase{"CutShortInsideARecord", 2, part, 4, {0, 0, 2, 20, 0, 0, -1}},
        LayoutCase{"CutShortWithTheMarkAtARecordsStart", 2, "\x1a", 3, {0, 0, 2, 0, 0, 0, after_2}},
        LayoutCase{"CutShortInsideARecordThenTheMark", 2, part + "\x1a", 3, {0, 0, 2, 20, 0, 0, after_2 + 20}},
        LayoutCase{"CutShortAtARecordsEnd", 2, "", 5, {0, 0, 2, 0, 0, 0, -1}},
        LayoutCase{"EmptyTableMarked", 0, "\x1a", 0, {0, 0, 0, 0, 0, 1, word_data_off}}),
    CaseName());

}  // namespace
