// Tests of storing a field: the bytes db_replace puts into the file for each
// type, that it writes the current record at its own place whatever the file
// position, that it leaves that position, and the stores that write nothing.
#include "table_fixture.h"

#include <climits>

using namespace table_tests;
using namespace std::string_literals;

namespace {

// NAME C10, QTY N5, OK L1, DAY D8, NOTE M10, LAST C4: 39 bytes a record.
const std::vector<int> item_widths{10, 5, 1, 8, 10, 4};
// Each offset is 1 plus the widths before it, because byte 0 of a record is the flag byte: QTY
// starts at 1 + 10 = 11, LAST at 35, and 35 + 4 gives the width of 39. A change to the fields must
// change these three constants together.
const int item_offsets[] = {1, 11, 16, 17, 25, 35};
constexpr int item_width = 39;

// Only record 3 carries the flag '*', so a store that reset the flag byte would show there and
// nowhere else.
TableSpec item_table() {
    return {
        .fields =
            {{"NAME", 'C', 10}, {"QTY", 'N', 5}, {"OK", 'L', 1}, {"DAY", 'D', 8}, {"NOTE", 'M', 10}, {"LAST", 'C', 4}},
        .records = {record(item_widths, {"first", "    1", "T", "20240101", "0000000001", "aaaa"}),
                    record(item_widths, {"second", "   22", "?", "19991231", "0000000002", "bbbb"}),
                    record(item_widths, {"third", "  333", "N", "20000229", "0000000003", "cccc"}, '*')}};
}

// Opens the three-record table for each test and keeps the bytes it had. A test states its whole
// expected file as those bytes with one patch, so a stray write anywhere, header included, fails
// the comparison.
class ReplaceTest : public TableTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(open_table(item_table()));
        original = file();
    }
    // Records count from 1: record 2 starts 39 bytes after data_off, record 3 starts 78 after it.
    int64_t offset(int n) const { return d.head.data_off + int64_t{n - 1} * item_width; }
    // The original file with `bytes` in record n from byte `at` of the record.
    std::string patched(int n, int at, const std::string &bytes) const {
        // Works on a copy, so `original` stays the file as opened. The patch overwrites as many
        // bytes as it holds and keeps the file's length; patched(2, 11, "   42") changes bytes 50
        // to 54 after data_off.
        std::string expected = original;
        expected.replace(static_cast<size_t>(offset(n) + at), bytes.size(), bytes);
        return expected;
    }

    std::string original;
};

struct StoreCase {
    const char *name;
    int16_t field;
    std::string text;
    // Must be as long as the field is wide, since only this many bytes are patched into the
    // expected file.
    std::string stored;     // the field's bytes afterwards
    std::string read_back;  // what db_getd gives for them

    friend void PrintTo(const StoreCase &c, std::ostream *os) { *os << c.name; }
};

class StoreTest : public ReplaceTest, public ::testing::WithParamInterface<StoreCase> {};

// Checks one store four ways: the file, the record buffer, the handle's position and flags, and
// the field as read back.
TEST_P(StoreTest, WritesTheFieldIntoTheRecordInTheFile) {
    const StoreCase &c = GetParam();
    ASSERT_EQ(db_goto(&d, 2), offset(2));
    db_replace(&d, c.field, c.text.c_str());

    const std::string expected = patched(2, item_offsets[c.field], c.stored);
    EXPECT_EQ(file(), expected);
    EXPECT_EQ(current(), expected.substr(static_cast<size_t>(offset(2)), item_width));
    EXPECT_EQ(position(), offset(2));
    EXPECT_EQ(d.recnum, 2);
    EXPECT_EQ(db_bof(&d), 0);
    EXPECT_EQ(db_eof(&d), 0);
    EXPECT_EQ(db_lastrec(&d), 3);
    EXPECT_EQ(std::string(db_getd(&d, c.field)), c.read_back);

    // Moving away and back loads the record again, so the last check cannot pass on the buffer the
    // store filled.
    ASSERT_EQ(db_goto(&d, 1), offset(1));
    ASSERT_EQ(db_goto(&d, 2), offset(2));
    EXPECT_EQ(std::string(db_getd(&d, c.field)), c.read_back);  // as read from the file
}

// Text goes left in C and D fields and right in N fields, yet too long a text loses its end in
// either: "1234567" in the five bytes of QTY leaves "12345". Field 4, the memo, is absent because
// a store to it writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Stores, StoreTest,
    ::testing::Values(
        StoreCase{"CharacterShorterIsPadded", 0, "abcd", "abcd      ", "abcd      "},
        StoreCase{"CharacterLongerIsCut", 0, "abcdefghijklmno", "abcdefghij", "abcdefghij"},
        StoreCase{"CharacterEmptyIsBlank", 0, "", "          ", "          "},
        StoreCase{"CharacterExactFills", 0, "0123456789", "0123456789", "0123456789"},
        StoreCase{"BytesAreStoredUnchanged", 0, "\xff\x80 aB\t", "\xff\x80 aB\t    ", "\xff\x80 aB\t    "},
        StoreCase{"NumericShorterStandsRight", 1, "42", "   42", "   42"},
        StoreCase{"NumericExactIsKept", 1, "12345", "12345", "12345"},
        StoreCase{"NumericLongerKeepsItsLeadingPart", 1, "1234567", "12345", "12345"},
        StoreCase{"NumericEmptyIsBlank", 1, "", "     ", "     "},
        StoreCase{"NumericTextIsNotChecked", 1, "ab", "   ab", "   ab"}, StoreCase{"LogicalTrue", 2, "T", "T", "T"},
        StoreCase{"LogicalFalseReadsBackFalse", 2, "F", "F", "F"}, StoreCase{"LogicalEmptyReadsFalse", 2, "", " ", "F"},
        StoreCase{"LogicalLongerKeepsItsFirstByte", 2, "TRUE", "T", "T"},
        StoreCase{"LogicalLowerCaseIsStoredAsGiven", 2, "y", "y", "T"},
        StoreCase{"DateExactIsKept", 3, "20240131", "20240131", "20240131"},
        StoreCase{"DateShorterIsPaddedRight", 3, "2024", "2024    ", "2024    "},
        StoreCase{"LastFieldEndsTheRecord", 5, "xyz", "xyz ", "xyz "}),
    CaseName());

TEST_F(ReplaceTest, AStoreRightAfterOpeningWritesRecord1) {
    ASSERT_EQ(position(), offset(2));  // db_open leaves the position past record 1
    // A store that wrote at the file position would land in record 2 here.
    db_replace(&d, 0, "new");
    EXPECT_EQ(file(), patched(1, 1, "new       "));
    EXPECT_EQ(position(), offset(2));
}

TEST_F(ReplaceTest, AStoreWritesTheCurrentRecordWhereverThePositionStands) {
    ASSERT_EQ(db_goto(&d, 2), offset(2));
    // Offset 7 lies inside the header, so a write at the position would damage it.
    ASSERT_EQ(lseek(d.handle, 7, SEEK_SET), 7);
    db_replace(&d, 5, "zz");
    EXPECT_EQ(file(), patched(2, 35, "zz  "));
    EXPECT_EQ(position(), 7);
}

TEST_F(ReplaceTest, TheFlagByteGoesToTheFileAsLoaded) {
    ASSERT_EQ(db_goto(&d, 3), offset(3));
    db_replace(&d, 0, "kept");
    // Patches from byte 0, so the 11 bytes compared are the flag and the ten of NAME.
    EXPECT_EQ(file(), patched(3, 0, "*kept      "));
}

// No move comes between the two stores, so the second works on the buffer the first changed; a
// stale buffer could put "first" back.
TEST_F(ReplaceTest, TheSecondStoreCarriesTheFirst) {
    ASSERT_EQ(db_goto(&d, 1), offset(1));
    db_replace(&d, 0, "one");
    db_replace(&d, 1, "2");
    EXPECT_EQ(file(), patched(1, 1, "one       "s + "    2"));
}

TEST_F(ReplaceTest, StoresNothingForAMemoOrAFieldOutOfRange) {
    ASSERT_EQ(db_goto(&d, 2), offset(2));
    ASSERT_TRUE(make_handle_read_only());  // a write would now end the process
    // Field numbers start at 0, so 6 is the first one past the six fields.
    for (int16_t field : std::initializer_list<int16_t>{4, -1, 6, 254, INT16_MAX, INT16_MIN}) {
        SCOPED_TRACE(field);
        db_replace(&d, field, "nothing");
        EXPECT_EQ(current(), item_table().records[1]);
    }
    EXPECT_EQ(file(), original);
}

using ReplaceEdgeTest = TableTest;

// The count says four but the file ends after record 3. The store has to write all 39 bytes of the
// record, blanks included, as writing the field alone would leave the rest of it missing.
TEST_F(ReplaceEdgeTest, AStoreFillsACountedRecordTheFileDoesNotHold) {
    TableSpec spec = item_table();
    spec.count = 4;
    ASSERT_TRUE(open_table(spec));
    ASSERT_EQ(db_goto(&d, 4), d.head.data_off + 3 * item_width);
    db_replace(&d, 0, "fourth");
    EXPECT_EQ(file(), table_bytes(spec) + record(item_widths, {"fourth"}));
}

// With no record to hold the text, a write at data_off would add bytes that the header does not
// count.
TEST_F(ReplaceEdgeTest, AStoreOnAnEmptyTableChangesTheBufferOnly) {
    TableSpec spec = item_table();
    spec.records.clear();
    ASSERT_TRUE(open_table(spec));
    db_replace(&d, 0, "alone");
    EXPECT_STREQ(db_getd(&d, 0), "alone     ");
    EXPECT_EQ(file(), table_bytes(spec));
    EXPECT_EQ(position(), d.head.data_off);
}

// Descriptors outside the dBASE III layout: each store fills exactly the
// bytes that reading the same field takes, and no others.
TEST_F(ReplaceEdgeTest, AStoreTouchesExactlyTheBytesThatReadingTakes) {
    // The widths are 6, 3, 4, 5, 260, 3 and 0, which make 281 after the flag byte. WIDE is 4 + 256
    // * 1 = 260 wide, its second number counting as the high byte. The record is filled with dots
    // so that any byte touched by mistake shows.
    const TableSpec spec{.fields = {{"DAY", 'D', 6},
                                    {"OK", 'L', 3},
                                    {"NOTE", 'M', 4},
                                    {"X", 'X', 5},
                                    {"WIDE", 'C', 4, 1},
                                    {"QTY", 'N', 3},
                                    {"NONE", 'L', 0}},
                         .records = {std::string(1 + 281, '.')}};
    ASSERT_TRUE(open_table(spec));
    const int64_t at = d.head.data_off;
    // Stored and read text differ for some: X takes its text but reads as empty, and WIDE holds
    // 260 bytes of which db_getd gives 255.
    const struct {
        int16_t field;
        int offset;
        std::string text, stored, read_back;
    } cases[] = {{0, 1, "2024", "2024  ", "2024  "},
                 {1, 7, "y", "y  ", "T"},
                 {2, 10, "memo", "....", ""},
                 {3, 14, "abc", "abc  ", ""},
                 {4, 19, std::string(300, 'w'), std::string(260, 'w'), std::string(255, 'w')},
                 {5, 279, "7", "  7", "  7"},
                 {6, 282, "T", "", "F"}};
    // Gathers the patches of all stores so far, so each comparison also proves that the earlier
    // fields were left alone.
    std::string expected = file();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        db_replace(&d, c.field, c.text.c_str());
        // NONE has no bytes: its offset 282 is the end of the record, and replacing nothing there
        // leaves the expected file as it was.
        expected.replace(static_cast<size_t>(at + c.offset), c.stored.size(), c.stored);
        EXPECT_EQ(file(), expected);
        EXPECT_EQ(std::string(db_getd(&d, c.field)), c.read_back);
    }
}

}  // namespace
