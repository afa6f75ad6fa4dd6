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

// Stores into `field` of record 2 under the file size `limit`, in a child.
void expect_store_cut_short(const std::filesystem::path &path, const std::string &bytes, int16_t field, int64_t limit) {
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

// The word field and the meaning field.
class StoreCutShort : public testing::TestWithParam<int16_t> {};

TEST_P(StoreCutShort, LeavesTheRecordAsItWasAtEveryByte) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child works on this process's open table
    testing_tables::ScratchDir dir;
    const std::string bytes = word_table_bytes(words, false);
    const auto record_2 = static_cast<int64_t>(state_of(bytes).header.size() + blank_record().size());
    for (int64_t limit = record_2; limit < record_2 + static_cast<int64_t>(blank_record().size()); ++limit) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        expect_store_cut_short(dir / "data.d", bytes, GetParam(), limit);
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, StoreCutShort, testing::Values(int16_t{0}, int16_t{1}),
                         [](const testing::TestParamInfo<int16_t> &param) {
                             return param.param == 0 ? "Word" : "Meaning";
                         });

}  // namespace
