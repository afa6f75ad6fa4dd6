// Tests of db_store, the store that reports: what db_replace ends the
// process for, it returns as -1 with errno, the record buffer and the file
// put back as they were before the store.
#include "table_fixture.h"
#include "test_support/process_checks.h"

#include <cerrno>
#include <cstring>
#include <functional>

using namespace table_tests;

namespace {

using StoreTest = TableTest;

TEST_F(StoreTest, StoresAndWritesTheRecordAsReplaceDoes) {
    ASSERT_TRUE(open_table(word_table(3)));
    ASSERT_GE(db_goto(&d, 2), 0);
    EXPECT_EQ(db_store(&d, 1, "new meaning"), 0);
    const std::string stored = record({20, 30, 5}, {"word2", "new meaning", "    2"});
    EXPECT_EQ(current(), stored);
    EXPECT_EQ(file().substr(static_cast<size_t>(word_offset(2)), word_width), stored);
}

TEST_F(StoreTest, AStoreThatFailsSaysWhyAndPutsTheRecordBack) {
    struct Case {
        const char *name;
        std::function<bool(TableTest &)> sabotage;
        int error;
    };
    TableSpec unwritable = word_table(3);
    unwritable.stored_width = 60;
    TableSpec inside = word_table(3);
    inside.data_off = 64;  // record 1 begins inside the descriptors
    const std::pair<const char *, TableSpec> tables[] = {{"sound", word_table(3)}, {"unwritable", unwritable}, {"inside", inside}};
    for (const auto &[table, spec] : tables) {
        const bool sound = std::strcmp(table, "sound") == 0;
        const int16_t field = sound ? 5 : 1;  // out of range on the sound table
        SCOPED_TRACE(table);
        ASSERT_TRUE(open_table(spec));
        ASSERT_GE(db_goto(&d, 1), 0);
        const std::string before = file(), buffer = current();
        errno = 0;
        EXPECT_EQ(db_store(&d, field, "never stored"), -1);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(current(), buffer);
        EXPECT_EQ(file(), before);
        ASSERT_EQ(db_close(&d), 0);
    }
    ASSERT_TRUE(open_table(word_table(3)));
    ASSERT_GE(db_goto(&d, 3), 0);
    const std::string before = file(), buffer = current();
    for (const auto &[device, error] : {std::pair<const char *, int>{"/dev/full", ENOSPC}, {nullptr, EBADF}}) {
        SCOPED_TRACE(device ? device : "read-only descriptor");
        ASSERT_TRUE(device ? replace_descriptor(d.handle, ::open(device, O_RDWR)) : make_handle_read_only());
        EXPECT_EQ(db_store(&d, 0, "never stored"), -1);
        EXPECT_EQ(errno, error);
        EXPECT_EQ(current(), buffer);
        ASSERT_TRUE(replace_descriptor(d.handle, ::open(path.c_str(), O_RDWR)));
        EXPECT_EQ(file(), before);
    }
}

// A file size limit inside the record: the write stores the record's first
// bytes, then fails; the store puts those bytes back as they were.
TEST_F(StoreTest, AWriteCutShortIsPutBack) {
    ASSERT_TRUE(open_table(word_table(3)));
    ASSERT_GE(db_goto(&d, 3), 0);
    const std::string before = file();
    EXPECT_EXIT(
        {
            if (!test_support::limit_file_size(word_offset(3) + 30)) std::_Exit(2);
            const std::string buffer = current();
            const int16_t result = db_store(&d, 1, "a meaning cut by the limit");
            std::fprintf(stderr, "%d %s %s\n", result, std::strerror(errno), current() == buffer ? "kept" : "changed");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Eq("-1 " + std::string(std::strerror(EFBIG)) + " kept\n"));
    EXPECT_EQ(file(), before);
}

}  // namespace
