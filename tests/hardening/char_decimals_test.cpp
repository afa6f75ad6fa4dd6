// Character fields with a decimal count. A long field (the high byte of its
// length in the decimal byte) and a spreadsheet program's converted numeric
// column (C8.2, eight bytes wide) look alike in the descriptor; the stored
// record width decides which one a table holds.
#include "hardening_fixture.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace testing_tables;
using hardening::TableCase;

namespace {

struct WidthCase {
    const char *name;
    std::vector<FieldSpec> fields;
    std::optional<int16_t> stored_width;  // the long reading's width when unset
    int16_t rec_size;                     // as opening computes it
    std::vector<int16_t> offsets;
};

void PrintTo(const WidthCase &c, std::ostream *os) { *os << c.name; }

class CharDecimals : public TableCase, public ::testing::WithParamInterface<WidthCase> {};

const std::vector<FieldSpec> price_table = {{"WORD", 'C', 8, 2}, {"QTY", 'N', 5}, {"NAME", 'C', 10}};

// Length bytes alone: 1 + 8 + 5 + 10 = 24; long reading: 1 + 520 + 5 + 10 = 536.
const WidthCase width_cases[] = {
    {"StoredShortWidthReadsLengthBytes", price_table, 24, 24, {1, 9, 14}},
    {"StoredLongWidthReadsLong", price_table, 536, 536, {1, 521, 526}},
    {"StoredWidthOfNeitherReadsLong", price_table, 100, 536, {1, 521, 526}},
    {"EveryCharFieldByItsLengthByte", {{"A", 'C', 8, 2}, {"B", 'C', 5, 1}, {"C", 'N', 4, 2}}, 18, 18, {1, 9, 14}},
    {"LongFieldAgreeingWithStoredWidth", {{"NOTE", 'C', 10, 1}}, 267, 267, {1}},
    {"NumericDecimalsNeverWiden", {{"PRICE", 'N', 10, 2}}, 0, 11, {1}},
};

}  // namespace

TEST_P(CharDecimals, PlacesFieldsByTheStoredWidth) {
    const WidthCase &c = GetParam();
    write_table(dir / "t.dbf", {.fields = c.fields, .stored_width = c.stored_width});
    ASSERT_EQ(db_open((dir / "t.dbf").c_str(), &d), &d);

    EXPECT_EQ(d.head.rec_size, c.rec_size);
    for (size_t k = 0; k < c.offsets.size(); ++k) EXPECT_EQ(d.fields[k].offset, c.offsets[k]) << "field " << k;
}

INSTANTIATE_TEST_SUITE_P(Widths, CharDecimals, ::testing::ValuesIn(width_cases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

// A table as a spreadsheet program writes it: read, stored into and appended
// to by the length bytes, and the short width is what the header keeps.
using CharDecimalsTable = TableCase;

TEST_F(CharDecimalsTable, ReadsStoresAndAppendsByTheLengthBytes) {
    const auto path = dir / "t.dbf";
    const std::vector<int> widths = {8, 5, 10};
    write_table(path, {.fields = price_table,
                       .records = {record(widths, {"12.50", "   42", "pears"}), record(widths, {"3.75", "    7", "plums"})},
                       .end_mark = true,
                       .stored_width = 24});
    const auto size_before = std::filesystem::file_size(path);
    ASSERT_EQ(db_open(path.c_str(), &d), &d);

    ASSERT_GE(db_goto(&d, 2), 0);
    EXPECT_STREQ(db_getd(&d, 0), "3.75    ");
    EXPECT_STREQ(db_getd(&d, 1), "    7");
    EXPECT_STREQ(db_getd(&d, 2), "plums     ");

    db_replace(&d, 2, "figs");
    ASSERT_EQ(db_append_blank(&d), 0);
    db_replace(&d, 0, "0.99");
    db_replace(&d, 2, "dates");

    const std::string bytes = read_file(path);
    ASSERT_EQ(bytes.size(), size_before + 24);
    EXPECT_EQ(bytes.substr(10, 2), std::string("\x18\x00", 2)) << "stored width";
    EXPECT_EQ(bytes[4], 3) << "record count";
    const size_t data_off = 32 * 4 + 1;
    EXPECT_EQ(bytes.substr(data_off + 24, 24), record(widths, {"3.75", "    7", "figs"}));
    EXPECT_EQ(bytes.substr(data_off + 48), record(widths, {"0.99", "", "dates"}) + "\x1a");
}

// The long field written by Perl's XBase.pm: C44 with decimal byte 1, 300
// bytes wide, and a stored width that agrees with the long reading.
TEST_F(CharDecimalsTable, LongFieldFixtureKeepsItsLongReading) {
    const auto path = dir / "wide.dbf";
    std::filesystem::copy_file(std::filesystem::path(FIXTURES_DIR) / "wide_perl.dbf", path);
    ASSERT_EQ(db_open(path.c_str(), &d), &d);

    EXPECT_EQ(d.head.rec_size, 558);
    EXPECT_EQ(d.fields[1].offset, 255);
    EXPECT_EQ(d.fields[2].offset, 555);
    EXPECT_EQ(db_getd(&d, 1), std::string(255, 'b'));
    EXPECT_STREQ(db_getd(&d, 2), "xyz");
    ASSERT_GE(db_goto(&d, 2), 0);
    EXPECT_STREQ(db_getd(&d, 2), "q  ");

    ASSERT_EQ(db_append_blank(&d), 0);
    EXPECT_EQ(read_file(path).substr(10, 2), std::string("\x2e\x02", 2)) << "stored width 558 kept";
}
