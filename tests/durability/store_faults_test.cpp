// A store whose write stops partway: a file size limit at every byte of the
// record being stored lets the write store the bytes before the limit and
// then fail. The process ends with its one line and a failure status, and
// the record must stay as it was before the store, not keep half a text.
#include "word_files.h"

#include "library_reading.h"
#include "table_file.h"
#include "test_support/process_checks.h"

using namespace durability;
using test_support::limit_file_size;
using testing_tables::read_file;

namespace {

const trainer_texts::Words words{{"APPLE", "FRUIT"}, {"RIVER", "WATER"}, {"STONE", "ROCK"}};

TEST(StoreCutShort, LeavesTheRecordAsItWasAtEveryByte) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child works on this process's open table
    testing_tables::ScratchDir dir;
    const std::filesystem::path path = dir / "data.d";
    for (const int16_t field : {int16_t{0}, int16_t{1}}) {
        const std::string bytes = word_table_bytes(words, false);
        const TableState state = state_of(bytes);
        const int64_t record_2 = static_cast<int64_t>(state.header.size() + blank_record().size());
        for (int64_t limit = record_2; limit < record_2 + static_cast<int64_t>(blank_record().size()); ++limit) {
            SCOPED_TRACE("field " + std::to_string(field) + ", file size limit " + std::to_string(limit));
            testing_tables::write_file(path, bytes);
            interop::OpenTable table(path);
            ASSERT_TRUE(table.is_open());
            ASSERT_GE(db_goto(table.get(), 2), 0);
            EXPECT_EXIT(
                {
                    if (!limit_file_size(limit)) std::_Exit(2);
                    db_replace(table.get(), field, "LONGER-THAN-ANY-WORD-STORED-BEFORE");
                },
                testing::ExitedWithCode(EXIT_FAILURE), testing::Eq(fatal_line("DISK WRITE ERROR", EFBIG)));
            EXPECT_EQ(read_file(path), bytes);
        }
    }
}

}  // namespace
