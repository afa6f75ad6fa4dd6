// Tables past 2 GiB and past 4 GiB, as sparse files made in a moment: the
// library creates the table, the test helper grows it to the count (holes
// but for the last records), and every call that reaches a record by its
// offset works out there: appends, moves, bulk reads and writes, stores,
// truncation and the copy of a replacement. The count stops at 2^31 - 1.
#include "table_fixture.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>

using namespace table_tests;

namespace {

const std::vector<int> word_widths{20, 30, 5};
const DBF_FIELD word_fields[] = {{"WORD", 'C', 20, 0}, {"MEANING", 'C', 30, 0}, {"SCORE", 'N', 5, 2}};

// The first count whose last record begins past `offset`.
constexpr int32_t count_past(int64_t offset) {
    return static_cast<int32_t>((offset - word_data_off) / word_width + 2);
}

struct SizeCase {
    const char *name;
    int32_t count;  // the table's records before the appends
    friend void PrintTo(const SizeCase &c, std::ostream *os) { *os << c.name; }
};

class LargeTableTest : public TableTest, public ::testing::WithParamInterface<SizeCase> {
protected:
    // The word table made by db_create, grown to `count` records, records
    // count - 1 and count held, and opened into `d`. Skips where the file
    // system cannot hold it.
    void make(int32_t count) {
        DBF made{};
        ASSERT_EQ(db_create(path.c_str(), word_fields, 3, &made), &made);
        ASSERT_EQ(db_close(&made), 0);
        std::string why;
        if (!grow_sparse(path, count, {word_record(count - 1), word_record(count)}, why))
            GTEST_SKIP() << "the file system cannot hold " << why;
        ASSERT_EQ(db_open(path.c_str(), &d), &d);
        ASSERT_EQ(db_lastrec(&d), count);
    }

    int64_t file_size() const {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
    }

    // `size` bytes of the file from `at`, read beside the library.
    std::string bytes_at(int64_t at, size_t size) const {
        std::string bytes(size, '?');
        const int fd = ::open(path.c_str(), O_RDONLY);
        const ssize_t got = fd >= 0 ? pread(fd, bytes.data(), size, at) : -1;
        if (fd >= 0) ::close(fd);
        bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
        return bytes;
    }
};

const std::string far_record = record(word_widths, {"far", "away", "    1"});
const std::string farther_record = record(word_widths, {"farther", "still", "    2"});

// Appends in bulk and blank, then reads, stores, rewrites and cuts the
// records out there, and opens the table again: each byte lands where the
// header length + (n - 1) * 56 puts it.
TEST_P(LargeTableTest, AppendsReadsWritesAndCutsRecordsPastTheSize) {
    const int32_t count = GetParam().count;
    ASSERT_NO_FATAL_FAILURE(make(count));
    if (IsSkipped()) return;
    ASSERT_EQ(db_goto(&d, count), word_offset(count));
    EXPECT_EQ(current(), word_record(count));

    const char *texts[] = {"far", "away", "1", "farther", "still", "2"};
    ASSERT_EQ(db_append_records(&d, texts, 2, 3), 0);
    expect_last_current(count + 2, farther_record, word_offset(count + 2));
    ASSERT_EQ(db_append_blank(&d), 0);
    expect_last_current(count + 3, blank(), word_offset(count + 3));
    EXPECT_EQ(file_size(), word_offset(count + 4) + 1);
    EXPECT_EQ(bytes_at(word_offset(count + 4), 2), "\x1a");  // the end mark moved along

    ASSERT_EQ(db_store(&d, 0, "STORED"), 0);
    const std::string stored = record(word_widths, {"STORED"});
    std::string read(4 * word_width, '?');
    ASSERT_EQ(db_read_records(&d, count, 4, read.data()), 4);
    EXPECT_EQ(read, word_record(count) + far_record + farther_record + stored);

    const std::string swapped = stored + far_record;
    ASSERT_EQ(db_write_records(&d, count + 2, 2, swapped.data()), 2);
    EXPECT_EQ(bytes_at(word_offset(count + 2), swapped.size()), swapped);
    EXPECT_EQ(current(), far_record);  // the current record was among them

    ASSERT_EQ(db_truncate(&d, count + 2, 1), 0);
    EXPECT_EQ(file_size(), word_offset(count + 3) + 1);
    ASSERT_EQ(db_close(&d), 0);
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    EXPECT_EQ(db_lastrec(&d), count + 2);
    ASSERT_EQ(db_goto(&d, count + 2), word_offset(count + 2));
    EXPECT_EQ(current(), stored);
    char byte = 0;
    EXPECT_EQ(db_read_bytes(&d, word_offset(count + 3), &byte, 1), 1);
    EXPECT_EQ(byte, '\x1a');
}

// A replacement copies the table, holes kept, and an append to the copy
// lands past the size as well.
TEST_P(LargeTableTest, AReplacementCopiesAndAppendsPastTheSize) {
    const int32_t count = GetParam().count;
    ASSERT_NO_FATAL_FAILURE(make(count));
    if (IsSkipped()) return;
    ASSERT_EQ(db_close(&d), 0);
    DBF copy{};
    DBF_REPLACEMENT *r = db_begin_replace(path.c_str(), &copy, nullptr);
    ASSERT_NE(r, nullptr) << std::strerror(errno);
    const char *texts[] = {"far", "away", "1"};
    ASSERT_EQ(db_append_records(&copy, texts, 1, 3), 0);
    ASSERT_EQ(db_commit_replace(r), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, word_offset(count + 2) + 1);
    EXPECT_LT(int64_t{st.st_blocks} * 512, int64_t{1} << 20);  // still holes but for its last records
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    EXPECT_EQ(db_lastrec(&d), count + 1);
    std::string read(3 * word_width, '?');
    ASSERT_EQ(db_read_records(&d, count - 1, 3, read.data()), 3);
    EXPECT_EQ(read, word_record(count - 1) + word_record(count) + far_record);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeTableTest,
                         ::testing::Values(SizeCase{"Past2GiB", count_past(int64_t{1} << 31)},
                                           SizeCase{"Past4GiB", count_past(int64_t{1} << 32)}),
                         CaseName());

// A table of 2-byte records whose count reaches 2^31 - 1 past 4 GiB: the
// appends go up to that count and not one record further, the refused ones
// changing nothing.
TEST_F(TableTest, AppendsUpToTheLargestCountAndNoFurther) {
    const DBF_FIELD one{"C", 'C', 1, 0};
    DBF made{};
    ASSERT_EQ(db_create(path.c_str(), &one, 1, &made), &made);
    ASSERT_EQ(db_close(&made), 0);
    constexpr int32_t count = INT32_MAX - 2;
    constexpr int64_t first = 32 + 32 + 1;
    const auto offset = [](int64_t n) { return first + (n - 1) * 2; };
    std::string why;
    if (!grow_sparse(path, count, {" y", " z"}, why)) GTEST_SKIP() << "the file system cannot hold " << why;
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    ASSERT_EQ(db_goto(&d, count), offset(count));
    const char *texts[] = {"a", "b", "c"};
    const auto unchanged = [&] {
        EXPECT_EQ(errno, EFBIG);
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, offset(int64_t{db_lastrec(&d)} + 1) + 1);
        EXPECT_EQ(current(), db_lastrec(&d) == count ? " z" : " b");
    };

    errno = 0;
    EXPECT_EQ(db_append_records(&d, texts, 3, 1), -1);  // three would pass the count
    unchanged();
    EXPECT_EQ(db_lastrec(&d), count);
    ASSERT_EQ(db_append_records(&d, texts, 2, 1), 0);
    EXPECT_EQ(db_lastrec(&d), INT32_MAX);
    ASSERT_GT(offset(INT32_MAX), int64_t{1} << 32);
    for (auto append : {+[](DBF *t) { return db_append_blank(t); },
                        +[](DBF *t) { return db_append_records(t, nullptr, 1, 0); }}) {
        errno = 0;
        EXPECT_EQ(append(&d), -1);
        unchanged();
        EXPECT_EQ(db_lastrec(&d), INT32_MAX);
    }
    ASSERT_EQ(db_close(&d), 0);
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    EXPECT_EQ(db_lastrec(&d), INT32_MAX);
    std::string read(6, '?');
    ASSERT_EQ(db_read_records(&d, INT32_MAX - 2, 3, read.data()), 3);
    EXPECT_EQ(read, " z a b");
}

}  // namespace
