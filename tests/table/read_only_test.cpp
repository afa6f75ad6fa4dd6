// Tests of a table opened for reading only: it reads as db_open reads it,
// shares the lock, and every call that would write fails with EBADF and
// changes nothing, the file and the handle; a store ends the process as a
// failed write does. And the reason a refused open gives.
#include "table_fixture.h"

#include <cerrno>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>

using namespace table_tests;

namespace {

class ReadOnlyTest : public TableTest {
protected:
    void SetUp() override {
        write_table(path, word_table(3));
        ASSERT_EQ(db_open_read(path.c_str(), &d), &d);
        ASSERT_GE(db_goto(&d, 2), 0);
    }
    std::string handle_state() const {
        return std::to_string(d.head.last_rec) + " " + std::to_string(d.recnum) + " " + current() + " at " +
               std::to_string(position());
    }
};

TEST_F(ReadOnlyTest, ReadsAndSharesTheLockAsAnOpenForWriting) {
    EXPECT_EQ(current(), word_record(2));
    EXPECT_STREQ(db_getd(&d, 0), "word2               ");
    EXPECT_EQ(db_skip(&d, 1), word_offset(3));
    const int other = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "a replacement could take the table from under it";
    EXPECT_EQ(flock(other, LOCK_SH | LOCK_NB), 0);
    close(other);
    EXPECT_EQ(db_flush(&d), 0);  // nothing written, nothing to flush
}

TEST_F(ReadOnlyTest, EveryWritingCallFailsWithEbadfAndChangesNothing) {
    const std::pair<const char *, std::function<int()>> calls[] = {
        {"db_append_blank", [this] { return db_append_blank(&d); }},
        {"db_append_records", [this] {
             const char *texts[] = {"a", "b"};
             return db_append_records(&d, texts, 1, 2);
         }},
        {"db_truncate", [this] { return db_truncate(&d, 1, 1); }},
        {"db_write_records", [this] {
             const std::string records(static_cast<size_t>(db_record_width(&d)), 'x');
             return db_write_records(&d, 1, 1, records.data());
         }},
        {"db_store", [this] { return db_store(&d, 0, "changed"); }},
        {"db_set_language", [this] { return db_set_language(&d, 0x57); }},
        {"db_writable", [this] { return db_writable(&d) == 1 ? 0 : -1; }},
    };
    const std::string file_before = file();
    const std::string before = handle_state();
    for (const auto &[name, call] : calls) {
        SCOPED_TRACE(name);
        errno = 0;
        EXPECT_EQ(call(), -1);
        EXPECT_EQ(errno, EBADF);
        EXPECT_EQ(handle_state(), before);
        EXPECT_EQ(file(), file_before);
    }
    EXPECT_EQ(db_language(&d), 0);
}

TEST_F(ReadOnlyTest, AStoreEndsTheProcessAsAFailedWriteDoes) {
    const std::string before = file();
    EXPECT_EXIT(db_replace(&d, 1, "never stored"), ::testing::ExitedWithCode(EXIT_FAILURE),
                ::testing::Eq("DISK WRITE ERROR: Bad file descriptor\n"));
    EXPECT_EQ(file(), before);
}

// What db_open_reason says after each refusal: a reason for a file that is
// not a table, nothing for one that could not be opened or read.
TEST_F(TableTest, ARefusedOpenSaysWhyTheFileIsNoTable) {
    TableSpec past_count = word_table(1);
    past_count.count = INT32_MIN;  // the header's 32 bits: 2^31 records, one past the most
    TableSpec long_header = word_table(1);
    long_header.data_off = INT16_MIN;  // 32768 bytes, one past the most
    TableSpec many;
    many.fields.assign(255, {"F", 'C', 1});
    const std::pair<std::string, const char *> files[] = {
        {"", "the file ends inside its 32-byte header"},
        {table_bytes(word_table(1)).substr(0, 31), "the file ends inside its 32-byte header"},
        {table_bytes(word_table(1)).substr(0, 32 + 40), "the file ends before its field descriptors end"},
        {table_bytes(past_count), "the header counts more than 2147483647 records"},
        {table_bytes(long_header), "the header gives a header length past 32767 bytes"},
        {table_bytes(many), "its field descriptors do not end within 255 of them"},
        {table_bytes({.fields = {{"C", 'C', 255, 127}}}), "its records would be wider than 32767 bytes"},
    };
    for (const auto &[bytes, reason] : files) {
        SCOPED_TRACE(reason);
        write_file(path, bytes);
        for (auto open : {db_open, db_open_read}) {
            errno = 0;
            EXPECT_EQ(open(path.c_str(), &d), nullptr);
            EXPECT_EQ(errno, EINVAL);
            ASSERT_NE(db_open_reason(&d), nullptr);
            EXPECT_STREQ(db_open_reason(&d), reason);
        }
    }
    std::filesystem::remove(path);
    EXPECT_EQ(db_open(path.c_str(), &d), nullptr);
    EXPECT_EQ(db_open_reason(&d), nullptr);  // missing: no reason of the layout
    write_table(path, word_table(1));
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    EXPECT_EQ(db_open_reason(&d), nullptr);
}

}  // namespace
