// Cutting a table back to its first records: the count written, the bytes
// after the kept records dropped, the end mark written when asked, a partly
// written last record completed with spaces; refusals that change nothing.
#include "table_fixture.h"

#include <cerrno>
#include <cstring>

namespace table_tests {
namespace {

constexpr char mark = '\x1a';

// The file bytes of the word table holding `records` (its header counting
// `count`), then `tail`.
std::string word_file(int records, int32_t count, const std::string &tail) {
    TableSpec spec = word_table(records);
    spec.count = count;
    return table_bytes(spec) + tail;
}

struct TruncateCase {
    const char *name;
    std::string file;  // the table before
    int32_t count;
    bool mark;
    std::string after;  // the table after
};

const TruncateCase truncate_cases[] = {
    {"uncounted_tail_dropped", word_file(3, 2, ""), 2, false, word_file(2, 2, "")},
    {"uncounted_tail_dropped_mark_written", word_file(3, 2, ""), 2, true, word_file(2, 2, std::string(1, mark))},
    {"mark_after_tail_dropped", word_file(3, 2, std::string(1, mark)), 2, false, word_file(2, 2, "")},
    {"uncounted_record_taken_into_the_count", word_file(3, 2, std::string(1, mark)), 3, true,
     word_file(3, 3, std::string(1, mark))},
    {"count_beyond_the_records_held_lowered", word_file(4, 9, ""), 4, true, word_file(4, 4, std::string(1, mark))},
    {"to_no_records", word_file(2, 2, std::string(1, mark)), 0, true, word_file(0, 0, std::string(1, mark))},
    {"partly_written_record_completed", word_file(2, 5, word_record(3).substr(0, 10)), 3, false,
     word_file(2, 3, word_record(3).substr(0, 10) + std::string(word_width - 10, ' '))},
    {"mark_ending_a_partly_written_record_taken_for_the_mark", word_file(2, 5, word_record(3).substr(0, 10) + mark), 3,
     true, word_file(2, 3, word_record(3).substr(0, 10) + std::string(word_width - 10, ' ') + mark)},
    {"nothing_to_cut", word_file(2, 2, ""), 2, false, word_file(2, 2, "")},
};

class Truncating : public TableTest, public testing::WithParamInterface<TruncateCase> {};

TEST_P(Truncating, LeavesTheCountTheRecordsAndTheMarkAsked) {
    const TruncateCase &c = GetParam();
    write_file(path, c.file);
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    ASSERT_EQ(db_truncate(&d, c.count, c.mark ? 1 : 0), 0) << std::strerror(errno);
    EXPECT_EQ(db_lastrec(&d), c.count);
    EXPECT_EQ(file(), c.after);
    // The handle goes on working: an append lands right after the kept
    // records, which stay as they are (past the count in the header).
    ASSERT_EQ(db_append_blank(&d), 0);
    const size_t kept_end = c.after.size() - (c.mark ? 1 : 0);
    EXPECT_EQ(file().substr(8, kept_end - 8), c.after.substr(8, kept_end - 8));
    EXPECT_EQ(file().substr(kept_end), blank() + (c.mark ? std::string(1, mark) : ""));
    EXPECT_EQ(db_lastrec(&d), c.count + 1);
}

INSTANTIATE_TEST_SUITE_P(Tables, Truncating, testing::ValuesIn(truncate_cases), CaseName());

TEST_F(Truncating, KeepsTheCurrentRecordWhenItStays) {
    ASSERT_TRUE(open_table(word_table(5)));
    ASSERT_GE(db_goto(&d, 2), 0);
    ASSERT_EQ(db_truncate(&d, 3, 0), 0);
    EXPECT_EQ(d.recnum, 2);
    EXPECT_EQ(current(), word_record(2));
    EXPECT_EQ(position(), word_offset(2));
    EXPECT_EQ(db_eof(&d), 0);
}

TEST_F(Truncating, EndsAtTheTableEndWhenTheCurrentRecordGoes) {
    ASSERT_TRUE(open_table(word_table(5)));
    ASSERT_GE(db_goto(&d, 5), 0);
    ASSERT_EQ(db_truncate(&d, 3, 0), 0);
    EXPECT_EQ(d.recnum, 3);
    EXPECT_EQ(current(), blank());
    EXPECT_EQ(db_eof(&d), 1);
    EXPECT_EQ(db_bof(&d), 0);
    EXPECT_EQ(position(), word_offset(4));
    ASSERT_EQ(db_truncate(&d, 0, 0), 0);
    EXPECT_EQ(d.recnum, 1);  // as an empty table opens
    EXPECT_EQ(db_eof(&d), 1);
    EXPECT_EQ(db_bof(&d), 1);
    EXPECT_EQ(position(), word_data_off);
}

struct RefusedCase {
    const char *name;
    std::string file;
    int32_t count;
};

const RefusedCase refused_cases[] = {
    {"negative_count", word_file(3, 3, ""), -1},
    {"more_than_the_file_holds", word_file(3, 3, ""), 4},
    {"more_than_the_file_holds_past_a_mark", word_file(3, 3, std::string(1, mark)), 5},
    {"past_a_partly_written_record", word_file(2, 5, word_record(3).substr(0, 10)), 4},
    // The header says record 1 begins at byte 40, inside the descriptors:
    // keeping one record would cut the file there.
    {"cut_inside_the_descriptors", [] {
         TableSpec spec = word_table(5);
         spec.data_off = 40;
         return table_bytes(spec);
     }(), 1},
};

class RefusedTruncation : public TableTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTruncation, ChangesNothing) {
    const RefusedCase &c = GetParam();
    write_file(path, c.file);
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    const int32_t count = db_lastrec(&d);
    errno = 0;
    EXPECT_EQ(db_truncate(&d, c.count, 1), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(file(), c.file);
    EXPECT_EQ(db_lastrec(&d), count);
}

INSTANTIATE_TEST_SUITE_P(Tables, RefusedTruncation, testing::ValuesIn(refused_cases), CaseName());

TEST_F(Truncating, RefusesATableTheLibraryDoesNotWrite) {
    TableSpec spec = word_table(3);
    spec.stored_width = word_width + 4;
    write_file(path, table_bytes(spec));
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    errno = 0;
    EXPECT_EQ(db_truncate(&d, 2, 0), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(file(), table_bytes(spec));
}

// Through a read-only descriptor every write fails: the file, its size and
// the handle stay as they were, whether the first write is the spaces of a
// partly written record, the mark or the header.
TEST_F(Truncating, AReadOnlyHandleFailsAndChangesNothing) {
    for (const bool partly : {false, true}) {
        for (const bool with_mark : {false, true}) {
            SCOPED_TRACE(std::string(partly ? "partly written record" : "uncounted records") +
                         (with_mark ? ", mark" : ""));
            const std::string before =
                partly ? word_file(2, 5, word_record(3).substr(0, 10) + mark) : word_file(4, 2, std::string(1, mark));
            write_file(path, before);
            ASSERT_EQ(db_open(path.c_str(), &d), &d);
            ASSERT_TRUE(make_handle_read_only());
            const DBF_HEADER head = d.head;
            errno = 0;
            EXPECT_EQ(db_truncate(&d, 3, with_mark ? 1 : 0), -1);
            EXPECT_EQ(errno, EBADF);
            EXPECT_EQ(file(), before);
            EXPECT_EQ(d.head.last_rec, head.last_rec);
            EXPECT_EQ(db_close(&d), 0);
        }
    }
}

}  // namespace
}  // namespace table_tests
