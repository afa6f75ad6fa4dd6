// Regression tests for the table files the fuzzer found harmful, each in the
// smallest form that shows the fault: the file must open or be refused as
// before, and nothing the library writes may destroy what the file held.
#include "hardening_fixture.h"

#include <cstdlib>

using namespace testing_tables;
using hardening::TableCase;

namespace {

// One "C" field of 10: the header and its descriptor end at offset 65.
constexpr int16_t layout_end = 32 + 32 + 1;

TableSpec one_field_table(int16_t data_off, int32_t count) {
    return {.fields = {{"WORD", 'C', 10}},
            .records = {record({10}, {"first"}), record({10}, {"second"})},
            .count = count,
            .data_off = data_off};
}

}  // namespace

// A header length shorter than the descriptor list puts records over the
// header: appending there wrote the blank over the header, then the header
// over the blank, and the file lost both.
class AppendOverTheLayout : public TableCase, public ::testing::WithParamInterface<int16_t> {};

TEST_P(AppendOverTheLayout, IsRefusedAndLeavesTheFile) {
    const auto path = dir / "t.dbf";
    write_table(path, one_field_table(GetParam(), 0));
    const std::string before = read_file(path);
    ASSERT_EQ(db_open(path.c_str(), &d), &d);

    EXPECT_EQ(db_append_blank(&d), -1);
    EXPECT_EQ(db_lastrec(&d), 0);
    EXPECT_EQ(read_file(path), before);
}

INSTANTIATE_TEST_SUITE_P(HeaderLengths, AppendOverTheLayout, ::testing::Values(0, 31, 40, layout_end - 1),
                         [](const ::testing::TestParamInfo<int16_t> &param) {
                             return "Length" + std::to_string(param.param);
                         });

using AppendNearTheLayout = TableCase;

TEST_F(AppendNearTheLayout, RecordsPastTheLayoutAppendAsUsual) {
    const auto path = dir / "t.dbf";
    write_table(path, one_field_table(0, 6));  // record 7 starts at 66
    ASSERT_EQ(db_open(path.c_str(), &d), &d);

    ASSERT_EQ(db_append_blank(&d), 0);
    db_replace(&d, 0, "tail");
    EXPECT_EQ(read_file(path).substr(66, 11), " tail      ");
}

// A store into a record that begins inside the header or the descriptors
// would overwrite them: it ends the process like a failed write, and the
// file keeps its layout.
using StoreOverTheLayoutDeathTest = TableCase;

TEST_F(StoreOverTheLayoutDeathTest, EndsTheProcessAndLeavesTheFile) {
    const auto path = dir / "t.dbf";
    write_table(path, one_field_table(40, 2));
    const std::string before = read_file(path);
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    ASSERT_EQ(db_goto(&d, 1), 40);

    EXPECT_EXIT(db_replace(&d, 0, "x"), ::testing::ExitedWithCode(EXIT_FAILURE), "^DISK WRITE ERROR: Invalid argument\n$");
    EXPECT_EQ(read_file(path), before);
}
