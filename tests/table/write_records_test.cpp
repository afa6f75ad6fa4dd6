// Tests of db_write_records: whole records written over their places as
// they are, the current record's buffer following them, and a write that
// fails put back byte for byte.
#include "table_fixture.h"
#include "test_support/process_checks.h"

#include <cerrno>
#include <cstring>

using namespace table_tests;
using test_support::limit_file_size;

namespace {

class WriteRecordsTest : public TableTest {
protected:
    std::string state() const {
        return std::to_string(d.recnum) + " " + current() + " " + std::to_string(d.bof) + std::to_string(d.eof) +
               " count " + std::to_string(d.head.last_rec) + " at " + std::to_string(position());
    }
};

// Bytes no store would write: a deleted flag, a zero byte, a logical "?",
// a number not right-justified.
const std::string odd = record({20, 30, 5}, {std::string("zero\0byte", 9), "?", "1    "}, '*');

TEST_F(WriteRecordsTest, WritesWholeRecordsAsTheyAreAndLoadsTheCurrentOne) {
    ASSERT_TRUE(open_table(word_table(6)));
    ASSERT_EQ(db_goto(&d, 4), word_offset(4));
    const std::string handle_before = state();
    const std::string moved = word_record(5) + odd;
    EXPECT_EQ(db_write_records(&d, 3, 2, moved.data()), 2);

    TableSpec expected = word_table(6);
    expected.records[2] = word_record(5);
    expected.records[3] = odd;
    EXPECT_EQ(file(), table_bytes(expected));
    EXPECT_EQ(current(), odd) << "record 4 is current: its buffer holds what the file does";
    EXPECT_EQ(state().substr(state().find(" count")), handle_before.substr(handle_before.find(" count")));
    EXPECT_EQ(db_deleted(&d), 1);
    EXPECT_EQ(db_write_records(&d, 1, 0, moved.data()), 0);
    EXPECT_EQ(file(), table_bytes(expected));
}

TEST_F(WriteRecordsTest, RefusesWhatItWouldNotWriteAndChangesNothing) {
    TableSpec spec = word_table(5);
    spec.count = 7;  // the file ends after record 5
    ASSERT_TRUE(open_table(spec));
    const std::string before = file();
    const std::string records = word_record(1) + word_record(2) + word_record(3);
    const struct {
        const char *what;
        int32_t first, count;
        const char *buffer;
    } refusals[] = {
        {"record 0", 0, 1, records.data()},       {"past the count", 7, 2, records.data()},
        {"a negative count", 1, -1, records.data()}, {"no buffer", 1, 1, nullptr},
        {"past the end of the file", 7, 1, records.data()},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.what);
        errno = 0;
        EXPECT_EQ(db_write_records(&d, r.first, r.count, r.buffer), -1);
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_EQ(file(), before);
    // Records from the file's end on are written: no gap is left.
    EXPECT_EQ(db_write_records(&d, 6, 2, records.data()), 2);
    EXPECT_EQ(file(), before + word_record(1) + word_record(2));
}

TEST_F(WriteRecordsTest, RefusesATableWhoseStoredWidthDiffers) {
    TableSpec spec = word_table(2);
    spec.stored_width = word_width + 4;
    ASSERT_TRUE(open_table(spec));
    const std::string before = file();
    const std::string r = word_record(2);
    errno = 0;
    EXPECT_EQ(db_write_records(&d, 1, 1, r.data()), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(file(), before);
}

// A write that stops partway (a file size limit lets it lengthen the file
// only so far) is put back: the bytes it overwrote, and the file's size.
TEST_F(WriteRecordsTest, AWriteThatStopsPartwayIsPutBack) {
    TableSpec spec = word_table(4);
    spec.count = 6;
    ASSERT_TRUE(open_table(spec));
    ASSERT_EQ(db_goto(&d, 4), word_offset(4));
    const std::string before = file();
    const std::string handle_before = state();
    const std::string records = odd + odd + odd;
    EXPECT_EXIT(
        {
            if (!limit_file_size(word_offset(6) + 10)) std::_Exit(2);
            const int32_t written = db_write_records(&d, 4, 3, records.data());
            std::fprintf(stderr, "%d %s %s\n", written, std::strerror(errno), state() == handle_before ? "same" : "changed");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Eq("-1 File too large same\n"));
    EXPECT_EQ(file(), before);
}

}  // namespace
