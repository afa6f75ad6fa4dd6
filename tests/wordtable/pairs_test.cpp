// The pairs of a word table, read whole through the one piece reader.
#include "pairs.h"
#include "table_error.h"
#include "table_file.h"
#include "word_table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The pairs a word table gives, read in pieces: a third field left out, a
// deleted record kept, a text cut at a zero byte, a long field at the 255
// bytes db_getd gives, and the records of the pieces after the first.
TEST(ReadPairs, AreTheFirstTwoFieldsAsTheLibraryGivesThem) {
    using testing_tables::record;
    const std::vector<int> widths = {6, 300, 2};
    testing_tables::TableSpec spec{.fields = {{"WORD", 'C', 6}, {"MEANING", 'C', 44, 1}, {"NOTE", 'C', 2}}};
    spec.records = {record(widths, {"SUN", "STAR", "xy"}), record(widths, {"OLD", "GONE", ""}, '*'),
                    record(widths, {std::string("AB\0CD", 5), " LEAD", ""}), record(widths, {"LONG", std::string(300, 'a'), ""})};
    for (int k = 0; k < 4100; ++k) spec.records.push_back(record(widths, {std::to_string(k), "M", ""}));
    testing_tables::ScratchDir dir;
    testing_tables::write_table(dir / "t.d", spec);
    DBF table{};
    ASSERT_EQ(db_open((dir / "t.d").c_str(), &table), &table);
    std::vector<wordtable::Pair> pairs{{"stale", "stale"}};
    wordtable::read_pairs(&table, pairs);
    ASSERT_EQ(pairs.size(), 4104u);
    const std::vector<std::pair<std::string, std::string>> first = {
        {"SUN", "STAR"}, {"OLD", "GONE"}, {"AB", " LEAD"}, {"LONG", std::string(255, 'a')}};
    for (size_t r = 0; r < first.size(); ++r) {
        EXPECT_EQ(pairs[r].word, first[r].first) << r;
        EXPECT_EQ(pairs[r].meaning, first[r].second) << r;
    }
    for (const size_t k : {0u, 4091u, 4092u, 4099u}) EXPECT_EQ(pairs[4 + k].word, std::to_string(k));
    ASSERT_EQ(db_close(&table), 0);

    testing_tables::write_table(dir / "one.d", {.fields = {{"WORD", 'C', 3}}, .records = {record({3}, {"SUN"})}});
    ASSERT_EQ(db_open((dir / "one.d").c_str(), &table), &table);
    wordtable::read_pairs(&table, pairs);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].word, "SUN");
    EXPECT_EQ(pairs[0].meaning, "") << "a table of one field has no meaning";
    ASSERT_EQ(db_close(&table), 0);
}

// A read that fails (the table's descriptor made a folder's, which no read
// can read) throws TableError with the read's errno, and each caller says it
// in its own words; what a piece's taker throws passes as it is.
TEST(ReadPairs, AFailedReadThrowsItsErrnoAndATakersErrorPassesAsItIs) {
    using testing_tables::record;
    testing_tables::ScratchDir dir;
    testing_tables::write_table(dir / "t.d", {.fields = {{"WORD", 'C', 3}}, .records = {record({3}, {"SUN"})}});
    const auto unreadable = [&](DBF *d) {
        const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(folder, 0);
        ASSERT_EQ(dup2(folder, d->handle), d->handle);
        close(folder);
    };
    wordtable::Table table((dir / "t.d").string(), wordtable::Access::read);
    const auto take_none = [](int32_t, const char *, int32_t) { return true; };
    try {
        table.read_records(1, 1, [](int32_t, const char *, int32_t) -> bool { throw wordtable::TableError("taker", EPIPE); });
        ADD_FAILURE() << "the taker's error was lost";
    } catch (const wordtable::TableError &e) {
        EXPECT_STREQ(e.what(), "taker");
        EXPECT_EQ(e.error, EPIPE);
    }
    unreadable(table.library_handle());
    std::vector<wordtable::Pair> pairs;
    try {
        wordtable::read_pairs(table.library_handle(), pairs);
        ADD_FAILURE() << "read_pairs read a folder";
    } catch (const wordtable::TableError &e) {
        EXPECT_STREQ(e.what(), "cannot read record 1: Is a directory");
        EXPECT_EQ(e.error, EISDIR);
    }
    try {
        table.read_records(1, 1, take_none);
        ADD_FAILURE() << "read_records read a folder";
    } catch (const wordtable::TableError &e) {
        EXPECT_EQ(e.what(), (dir / "t.d").string() + ": cannot read record 1: Is a directory");
        EXPECT_EQ(e.error, EISDIR);
    }
}

}  // namespace
