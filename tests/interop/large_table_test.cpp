// A table past 4 GiB, as a sparse file: made by the library, grown to its
// count as another tool would write it, words appended through the library
// as word entry and `words import` append them. Every tool that can read a
// table this large without going through it must then see the raised count
// and the new records at its end.
#include "readers.h"
#include "table_file.h"

#include "dbf.h"

#include <gtest/gtest.h>

using namespace interop;

namespace {

class LargeTableTest : public testing::TestWithParam<TailReader> {};

TEST_P(LargeTableTest, AToolReadsTheCountAndTheRecordsAppendedPast4GiB) {
    REQUIRE_PEER(*GetParam().peer);
    testing_tables::ScratchDir dir;
    const std::filesystem::path path = dir / "large.dbf";
    const DBF_FIELD fields[] = {{"WORD", 'C', 24, 0}, {"MEANING", 'C', 24, 0}};
    DBF d{};
    ASSERT_EQ(db_create(path.c_str(), fields, 2, &d), &d);
    ASSERT_EQ(db_close(&d), 0);
    constexpr int64_t first = 32 + 2 * 32 + 1, width = 1 + 24 + 24;
    // Record `count` and every one after it begin past 4 GiB.
    const auto count = static_cast<int32_t>(((int64_t{1} << 32) - first) / width + 1);
    std::string why;
    if (!testing_tables::grow_sparse(path, count, {testing_tables::record({24, 24}, {"APPLE", "POMME"})}, why))
        GTEST_SKIP() << "the file system cannot hold " << why;

    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    const char *texts[] = {"TREE", "ARBRE", "HOUSE", "MAISON"};
    EXPECT_EQ(db_append_records(&d, texts, 2, 2), 0);
    EXPECT_EQ(db_append_blank(&d), 0);
    db_replace(&d, 0, "SCHOOL");
    db_replace(&d, 1, "ECOLE");
    ASSERT_EQ(db_close(&d), 0);

    const Tail tail = GetParam().read(path, 4);
    EXPECT_EQ(tail.count, int64_t{count} + 3);
    if (!tail.rows) return;  // the tool reads records only from the first on
    const Rows expected{{"APPLE", "POMME"}, {"TREE", "ARBRE"}, {"HOUSE", "MAISON"}, {"SCHOOL", "ECOLE"}};
    ASSERT_EQ(tail.rows->size(), expected.size());
    for (size_t r = 0; r < expected.size(); ++r) {
        ASSERT_EQ((*tail.rows)[r].size(), 2u) << "record " << r;
        EXPECT_EQ(trim_right((*tail.rows)[r][0]), expected[r][0]) << "record " << r;
        EXPECT_EQ(trim_right((*tail.rows)[r][1]), expected[r][1]) << "record " << r;
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, LargeTableTest, testing::ValuesIn(tail_readers()), tail_reader_name);

}  // namespace
