// Tests of field reading: db_getd's text for each type at full width, the
// logical rule, zero bytes, the 255-character limit of db_xcg, field numbers
// out of range and descriptors outside the dBASE III layout; and the bounded
// copy db_strncpy under it; and db_field_text, its reentrant form into the
// caller's buffer, from the current record or one the caller holds.
#include "table_fixture.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

using namespace table_tests;
using namespace std::string_literals;

namespace {

// NAME C20, QTY N5, DAY D8, OK L1, NOTE M10, TAIL C5, NONE C0, LAST C3.
const std::vector<int> mixed_widths{20, 5, 8, 1, 10, 5, 0, 3};

// A record is 53 bytes wide: the flag byte plus 20+5+8+1+10+5+0+3. The fields start at offsets 1,
// 21, 26, 34, 35, 45, 50 and 50, so the zero-width NONE shares its offset with LAST. Record 2
// carries the deletion mark and a blank logical byte.
TableSpec mixed_table() {
    return {.fields = {{"NAME", 'C', 20},
                       {"QTY", 'N', 5},
                       {"DAY", 'D', 8},
                       {"OK", 'L', 1},
                       {"NOTE", 'M', 10},
                       {"TAIL", 'C', 5},
                       {"NONE", 'C', 0},
                       {"LAST", 'C', 3}},
            .records = {record(mixed_widths, {"apple", "   42", "20240131", "T", "0000000012", "tail!", "", "end"}),
                        record(mixed_widths, {"pear", "    7", "19991231", " ", "", "gone", "", "xyz"}, '*')}};
}

using GetdTest = TableTest;

// NOTE holds ten digits in the record and still gives empty text, as a memo field's bytes are not
// handed out. Blanks are kept on both sides: "apple" comes back with its 15 trailing spaces and 42
// with its three leading ones.
TEST_F(GetdTest, GivesEveryFieldAtItsFullWidth) {
    ASSERT_TRUE(open_table(mixed_table()));
    const std::pair<int16_t, std::string> record1[] = {{0, "apple               "},
                                                       {1, "   42"},
                                                       {2, "20240131"},
                                                       {3, "T"},
                                                       {4, ""},
                                                       {5, "tail!"},
                                                       {6, ""},
                                                       {7, "end"}};
    for (const auto &[field, text] : record1) {
        SCOPED_TRACE(field);
        const char *got = db_getd(&d, field);
        // The result must be the shared buffer itself, so each text is compared before the next
        // call replaces it.
        EXPECT_EQ(got, db_xcg);
        EXPECT_EQ(std::string(got), text);
    }
}

TEST_F(GetdTest, ReadsADeletedRecordLikeAnyOther) {
    ASSERT_TRUE(open_table(mixed_table()));
    // Record 2 starts one record width, 53 bytes, after the first.
    ASSERT_EQ(db_goto(&d, 2), d.head.data_off + 53);
    EXPECT_STREQ(db_getd(&d, 0), "pear                ");
    // The stored byte is a blank, which reads as false and not as an empty text.
    EXPECT_STREQ(db_getd(&d, 3), "F");
    EXPECT_STREQ(db_getd(&d, 7), "xyz");
}

TEST_F(GetdTest, ChangesNothingInTheHandleOrTheFile) {
    ASSERT_TRUE(open_table(mixed_table()));
    ASSERT_EQ(db_goto(&d, 2), d.head.data_off + 53);
    const std::string before = file();
    // The loop covers all eight fields, so the memo, the logical and the zero-width field are also
    // shown to leave the handle alone.
    for (int16_t field = 0; field < 8; ++field) db_getd(&d, field);
    EXPECT_EQ(d.recnum, 2);
    EXPECT_EQ(db_bof(&d), 0);
    EXPECT_EQ(db_eof(&d), 0);
    EXPECT_EQ(current(), mixed_table().records[1]);
    // db_goto left the position at the start of record 2, and reading fields works on the loaded
    // record without moving it.
    EXPECT_EQ(position(), d.head.data_off + 53);
    EXPECT_EQ(file(), before);
}

// A caller that needs two fields at once must copy the first text before asking for the second:
// here the pointer obtained for NAME reads as QTY afterwards.
TEST_F(GetdTest, EveryCallOverwritesTheOneBuffer) {
    ASSERT_TRUE(open_table(mixed_table()));
    const char *first = db_getd(&d, 0);
    const char *second = db_getd(&d, 1);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "   42");
}

TEST_F(GetdTest, ALogicalFieldIsTrueOnlyForTtYAndy) {
    const std::pair<char, const char *> cases[] = {{'T', "T"}, {'t', "T"}, {'Y', "T"},  {'y', "T"},
                                                   {'F', "F"}, {'f', "F"}, {'N', "F"},  {'n', "F"},
                                                   {'?', "F"}, {' ', "F"}, {'\0', "F"}, {'1', "F"}};
    TableSpec spec{.fields = {{"OK", 'L', 1}}};
    for (const auto &c : cases) spec.records.push_back(" "s + c.first);
    ASSERT_TRUE(open_table(spec));
    for (int32_t n = 1; n <= static_cast<int32_t>(std::size(cases)); ++n) {
        SCOPED_TRACE(::testing::Message() << "byte " << int{cases[n - 1].first});
        EXPECT_EQ(db_goto(&d, n), d.head.data_off + (n - 1) * 2);
        EXPECT_STREQ(db_getd(&d, 0), cases[n - 1].second);
    }
}

TEST_F(GetdTest, AZeroByteEndsTheText) {
    // The s suffix keeps the zero byte inside the literal: CUT is 'a', 'b', zero, 'c', 'd' and
    // five blanks, its full ten bytes.
    ASSERT_TRUE(open_table(
        {.fields = {{"LONG", 'C', 20}, {"CUT", 'C', 10}}, .records = {" "s + std::string(20, 'x') + "ab\0cd     "s}}));
    // The 20 characters are read first so that the buffer holds something longer than "ab" when
    // the short text arrives.
    ASSERT_EQ(std::strlen(db_getd(&d, 0)), 20u);
    EXPECT_STREQ(db_getd(&d, 1), "ab");
    EXPECT_EQ(std::string(db_xcg + 2, 254), std::string(254, '\0'));  // nothing of the longer text is left
}

TEST_F(GetdTest, GivesAtMost255Characters) {
    std::string full(255, ' '), wide(300, ' ');
    // The two patterns differ in letter case and in period, 26 against 23, so text taken from the
    // wrong field or from a shifted offset does not match.
    for (size_t i = 0; i < full.size(); ++i) full[i] = static_cast<char>('A' + i % 26);
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<char>('a' + i % 23);
    // WIDE is 300 bytes, as a character field's decimal byte counts 256 each: 44 + 1 * 256. Its
    // text is cut at 255, but AFTER must still be found at 1 + 255 + 300 = 556, so the limit
    // applies to the text and not to the layout.
    ASSERT_TRUE(open_table({.fields = {{"FULL", 'C', 255}, {"WIDE", 'C', 44, 1}, {"AFTER", 'C', 3}},
                            .records = {" " + full + wide + "end"}}));
    EXPECT_EQ(std::string(db_getd(&d, 0)), full);
    EXPECT_EQ(db_xcg[255], '\0');
    EXPECT_EQ(std::string(db_getd(&d, 1)), wide.substr(0, 255));
    EXPECT_STREQ(db_getd(&d, 2), "end");
}

TEST_F(GetdTest, AFieldNumberOutOfRangeGivesTheEmptyText) {
    ASSERT_TRUE(open_table(mixed_table()));
    for (int16_t field : std::initializer_list<int16_t>{-1, 8, 254, INT16_MAX, INT16_MIN}) {
        SCOPED_TRACE(field);
        EXPECT_STRNE(db_getd(&d, 0), "");  // the buffer holds a text before the call
        EXPECT_STREQ(db_getd(&d, field), "");
        EXPECT_EQ(std::string(db_xcg, 255), std::string(255, '\0'));
    }
}

// Lengths the dBASE III layout does not give these types, and type letters
// it does not know: every field lies where the widths computed at opening
// place it, and only the known letters give text.
TEST_F(GetdTest, PlacesEveryFieldByItsLengthByte) {
    // With the flag byte in front, the offsets are 1, 7, 10, 14, 19, 22 and 22, and the record is
    // 25 bytes wide.
    const std::vector<int> widths{6, 3, 4, 5, 3, 0, 3};
    ASSERT_TRUE(open_table({.fields = {{"DAY", 'D', 6},
                                       {"OK", 'L', 3},
                                       {"NOTE", 'M', 4},
                                       {"X", 'X', 5},
                                       {"LOW", 'c', 3},
                                       {"NONE", 'L', 0},
                                       {"QTY", 'N', 3}},
                            .records = {record(widths, {"202401", "y", "memo", "xxxxx", "low", "", "  7"})}}));
    // A logical field gives one letter whatever its width: "y" in three bytes gives T, and the
    // zero-width one gives F. The lower-case 'c' is not the type 'C' and gives no text, yet its
    // three bytes still count for the fields behind it.
    const std::pair<int16_t, std::string> cases[] = {{0, "202401"}, {1, "T"}, {2, ""},   {3, ""},
                                                     {4, ""},       {5, "F"}, {6, "  7"}};
    for (const auto &[field, text] : cases) {
        SCOPED_TRACE(field);
        EXPECT_EQ(std::string(db_getd(&d, field)), text);
    }
}

struct CopyCase {
    std::string source;  // exactly the bytes the copy may read
    int16_t count;
    std::string stored;  // exactly the bytes it must store
};

TEST(StrncpyTest, StoresAtMostCountBytesAndOneTerminator) {
    // A zero byte in the source ends the copy but is stored itself, with the terminator after it:
    // "abc\0" with count 5 stores five bytes. A count of 3 stores three letters and the
    // terminator, and a count of 0 or less stores the terminator alone.
    const CopyCase cases[] = {{"abc\0"s, 5, "abc\0\0"s}, {"abcdef"s, 3, "abc\0"s}, {"abc"s, 3, "abc\0"s},
                              {"abc"s, 0, "\0"s},        {"abc"s, -1, "\0"s},      {"\0"s, 4, "\0\0"s}};
    for (const CopyCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source.size() << " source bytes, count " << c.count);
        // A std::string keeps a terminator behind its data, which would hide a read one byte too
        // far. The vector holds the source bytes and nothing else, so a memory checker can catch
        // it.
        const std::vector<char> source(c.source.begin(), c.source.end());
        char dst[16];
        std::memset(dst, '#', sizeof dst);
        db_strncpy(dst, source.data(), c.count);
        EXPECT_EQ(std::string(dst, c.stored.size()), c.stored);
        // The filler directly behind the expected bytes must survive, which shows that the copy
        // does not pad the destination.
        EXPECT_EQ(dst[c.stored.size()], '#');
    }
}

// db_field_text reads what db_getd does, without the trailing spaces, from
// the current record (null) or from any record buffer, and says how long the
// whole text is when the buffer cuts it.
TEST_F(GetdTest, FieldTextReadsAnyRecordIntoTheCallersBuffer) {
    ASSERT_TRUE(open_table(mixed_table()));
    const int width = db_record_width(&d);
    std::string both(static_cast<size_t>(2 * width), '?');
    ASSERT_EQ(db_read_records(&d, 1, 2, both.data()), 2);
    const char *second = both.data() + width;
    struct Case {
        const char *record;
        int16_t field;
        std::string text;
    };
    const Case cases[] = {{nullptr, 0, "apple"}, {nullptr, 1, "   42"},  {nullptr, 2, "20240131"}, {nullptr, 3, "T"},
                          {nullptr, 4, ""},      {nullptr, 6, ""},       {second, 0, "pear"},      {second, 3, "F"},
                          {second, 5, "gone"},   {both.data(), 7, "end"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.record == nullptr ? "current" : "held") << " field " << c.field);
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(db_field_text(&d, c.record, c.field, buffer, sizeof buffer), static_cast<int32_t>(c.text.size()));
        EXPECT_EQ(std::string(buffer), c.text);
    }
    EXPECT_STREQ(db_getd(&d, 0), "apple               ");  // db_xcg untouched by the calls above
    EXPECT_EQ(d.recnum, 1);
}

// The text measured eight bytes at a time is the text read byte by byte:
// the bytes up to the first zero byte, without the spaces that end them,
// for every width around a word's and every place of the zero byte and of
// the last byte that is no space (spaces inside the text kept).
TEST_F(GetdTest, FieldTextEndsAtTheZeroByteAndTheTrailingSpacesWhereverTheyStand) {
    for (const int width : {1, 5, 7, 8, 9, 15, 16, 17, 24, 33, 40}) {
        SCOPED_TRACE(::testing::Message() << "width " << width);
        TableSpec spec{.fields = {{"T", 'C', static_cast<uint8_t>(width)}}};
        std::vector<std::string> expected;
        for (int end = 0; end <= width; ++end) {
            for (int zero = 0; zero <= width; ++zero) {  // `width`: no zero byte
                std::string bytes(static_cast<size_t>(width), ' ');
                for (int k = 0; k < end; ++k) bytes[static_cast<size_t>(k)] = k % 3 == 1 ? ' ' : 'a';
                if (zero < width) bytes[static_cast<size_t>(zero)] = '\0';
                spec.records.push_back(" " + bytes);
                std::string text = bytes.substr(0, static_cast<size_t>(std::min(zero, width)));
                text.erase(text.find_last_not_of(' ') + 1);
                expected.push_back(text);
            }
        }
        ASSERT_TRUE(open_table(spec));
        std::string records(spec.records.size() * static_cast<size_t>(width + 1), '?');
        ASSERT_EQ(db_read_records(&d, 1, static_cast<int32_t>(spec.records.size()), records.data()),
                  static_cast<int32_t>(spec.records.size()));
        for (size_t n = 0; n < expected.size(); ++n) {
            char buffer[48];
            ASSERT_EQ(db_field_text(&d, records.data() + n * static_cast<size_t>(width + 1), 0, buffer, sizeof buffer),
                      static_cast<int32_t>(expected[n].size()))
                << ::testing::PrintToString(spec.records[n]);
            ASSERT_EQ(std::string(buffer), expected[n]);
        }
        ASSERT_EQ(db_close(&d), 0);
    }
}

TEST_F(GetdTest, FieldTextCutsToTheBufferAndSaysSo) {
    std::string wide(300, 'w');
    wide[150] = ' ';
    ASSERT_TRUE(open_table({.fields = {{"WIDE", 'C', 44, 1}, {"Z", 'C', 6}}, .records = {" " + wide + "ab\0cd "s}}));
    char small[5];
    EXPECT_EQ(db_field_text(&d, nullptr, 0, small, sizeof small), 300);  // no cut at 255
    EXPECT_STREQ(small, "wwww");
    EXPECT_EQ(db_field_text(&d, nullptr, 0, nullptr, 0), 300);  // measured, nothing stored
    std::string all(301, '#');
    EXPECT_EQ(db_field_text(&d, nullptr, 0, all.data(), all.size()), 300);
    EXPECT_EQ(all.substr(0, 300), wide);
    EXPECT_EQ(db_field_text(&d, nullptr, 1, small, sizeof small), 2);  // up to the zero byte
    EXPECT_STREQ(small, "ab");
    for (int16_t field : {int16_t{-1}, int16_t{2}}) {
        errno = 0;
        EXPECT_EQ(db_field_text(&d, nullptr, field, small, sizeof small), -1);
        EXPECT_EQ(errno, EINVAL);
    }
    errno = 0;
    EXPECT_EQ(db_field_text(&d, nullptr, 0, nullptr, 4), -1);
    EXPECT_EQ(errno, EINVAL);
}

}  // namespace
