// The text helpers on valid UTF-8, on its malformed look-alikes, and on
// bytes that are no UTF-8 at all (latin-1 from older tables).
#include "text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct Utf8Case {
    const char *name;
    std::string_view bytes;
    bool valid;
};

const Utf8Case utf8_cases[] = {
    {"empty", "", true},
    {"ascii", "ice cream", true},
    {"two bytes", "gr\xC3\xBCn", true},
    {"three bytes", "\xE2\x82\xAC", true},
    {"four bytes", "\xF0\x9F\x98\x80", true},
    {"highest code point", "\xF4\x8F\xBF\xBF", true},
    {"last before surrogates", "\xED\x9F\xBF", true},
    {"first after surrogates", "\xEE\x80\x80", true},
    {"latin-1", "gr\xFCn", false},
    {"stray continuation", "a\x80", false},
    {"cut two-byte", "abc\xC3", false},
    {"cut four-byte", "\xF0\x9F\x98", false},
    {"lead then ascii", "\xC3" "a", false},
    {"overlong two-byte slash", "\xC0\xAF", false},
    {"overlong two-byte C1", "\xC1\xBF", false},
    {"overlong three-byte", "\xE0\x80\xAF", false},
    {"overlong four-byte", "\xF0\x80\x80\xAF", false},
    {"high surrogate", "\xED\xA0\x80", false},
    {"low surrogate", "\xED\xBF\xBF", false},
    {"past U+10FFFF", "\xF4\x90\x80\x80", false},
    {"lead F5", "\xF5\x80\x80\x80", false},
    {"byte FF", "\xFF", false},
};

TEST(Utf8, AcceptsWellFormedAndRejectsEveryMalformedKind) {
    for (const Utf8Case &c : utf8_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text::is_utf8(c.bytes), c.valid);
    }
}

TEST(TrimSpaces, DropsWhiteSpaceAroundAndKeepsItInside) {
    EXPECT_EQ(text::trim_spaces("  to run \t\r\n"), "to run");
    EXPECT_EQ(text::trim_spaces("ice  cream"), "ice  cream");
    EXPECT_EQ(text::trim_spaces("   "), "");
    EXPECT_EQ(text::trim_spaces(""), "");
}

struct UpperCase {
    std::string_view typed;
    std::string_view upper;
};

const UpperCase upper_cases[] = {
    {"ice cream", "ICE CREAM"},
    {"gr\xC3\xBCn", "GR\xC3\x9CN"},                       // grün -> GRÜN
    {"caf\xC3\xA9", "CAF\xC3\x89"},                       // café -> CAFÉ
    {"stra\xC3\x9F" "e", "STRA\xC3\x9F" "E"},             // ß has no one-letter upper case
    {"\xC3\xBF", "\xC5\xB8"},                             // ÿ -> Ÿ
    {"\xCE\xB1\xCE\xB2\xCE\xB3", "\xCE\x91\xCE\x92\xCE\x93"},  // αβγ -> ΑΒΓ
    {"\xD0\xB4\xD0\xBE\xD0\xBC", "\xD0\x94\xD0\x9E\xD0\x9C"},  // дом -> ДОМ
    {"\xC4\xB1", "I"},                                    // dotless ı: two bytes become one
    {"\xC9\x90", "\xE2\xB1\xAF"},                         // ɐ -> Ɐ: two bytes become three
    {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},             // Deseret, four bytes
    {"\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},                 // no case: unchanged
    {"gr\xFCn caf\xE9", "GR\xFCN CAF\xE9"},               // latin-1: ASCII only, bytes kept
    {"ab\xC0\xAF" "cd", "AB\xC0\xAF" "CD"},               // overlong: byte for byte
};

// The test runs in the "C" locale, in which the C library upper-cases no
// letter beyond ASCII: the accented ones below show that none is asked.
TEST(Upper, UpperCasesWholeCharactersOfValidUtf8AndOnlyAsciiOtherwise) {
    for (const UpperCase &c : upper_cases) {
        SCOPED_TRACE(std::string(c.typed));
        EXPECT_EQ(text::upper(c.typed), c.upper);
    }
}

// Every ASCII byte, where ASCII is taken in runs: alone, in a run before and
// after a multibyte character, and in text that is no UTF-8.
TEST(Upper, ChangesOnlyAToZAmongAsciiBytesWhereverTheyStand) {
    std::string all, expected;
    for (int c = 1; c < 0x80; ++c) {
        all.push_back(static_cast<char>(c));
        expected.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    }
    EXPECT_EQ(text::upper(all), expected);
    EXPECT_EQ(text::upper(all + "\xC3\xBC" + all), expected + "\xC3\x9C" + expected);  // ü
    EXPECT_EQ(text::upper(all + "\xFC" + all), expected + "\xFC" + expected);          // latin-1 ü
    EXPECT_EQ(text::upper(all + "\xC3"), expected + "\xC3");                           // cut at the end
    std::string high;  // no UTF-8: every byte from 0x80 stays, 0xE1 ("a" + 0x80) too
    for (int c = 0x80; c <= 0xFF; ++c) high.push_back(static_cast<char>(c));
    EXPECT_EQ(text::upper(high + all + high), high + expected + high);
}

TEST(Upper, AppendsToWhatTheBufferHolds) {
    std::string out = "kept ";
    text::append_upper("gr\xC3\xBCn", out);
    text::append_upper("gr\xFCn", out);
    EXPECT_EQ(out, "kept GR\xC3\x9CNGR\xFCN");
}

TEST(EqualIgnoringCase, ComparesUpperCases) {
    EXPECT_TRUE(text::equal_ignoring_case("Caf\xC3\xA9", "CAF\xC3\x89"));
    EXPECT_TRUE(text::equal_ignoring_case("to run", "TO RUN"));
    EXPECT_FALSE(text::equal_ignoring_case("stra\xC3\x9F" "e", "STRASSE"));
    EXPECT_FALSE(text::equal_ignoring_case("sun", "sun "));
}

// A character of every length placed across the end of a field, at every
// position: wherever it would be cut, the cut moves back to its start.
struct CutCase {
    std::string_view character;
    size_t width;
};

class CutAtCharacter : public testing::TestWithParam<CutCase> {};

TEST_P(CutAtCharacter, NeverSplitsACharacterOfValidUtf8) {
    const auto [character, width] = GetParam();
    for (size_t before = width - character.size(); before <= width; ++before) {
        const std::string s = std::string(before, 'a') + std::string(character) + "b";
        const size_t kept = before + character.size() <= width ? before + character.size() : before;
        SCOPED_TRACE("character starting at byte " + std::to_string(before));
        EXPECT_EQ(text::cut_length(s, width), kept);
        // The same bytes after an invalid one are cut byte for byte.
        const std::string latin1 = "\xFF" + s.substr(1);
        EXPECT_EQ(text::cut_length(latin1, width), width);
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, CutAtCharacter,
                         testing::Values(CutCase{"\xC3\xBC", 24}, CutCase{"\xE2\x82\xAC", 24},
                                         CutCase{"\xF0\x9F\x98\x80", 24}, CutCase{"\xC3\xBC", 5},
                                         CutCase{"\xE2\x82\xAC", 5}, CutCase{"\xF0\x9F\x98\x80", 5}),
                         [](const testing::TestParamInfo<CutCase> &param) {
                             return "Of" + std::to_string(param.param.character.size()) + "BytesAtWidth" +
                                    std::to_string(param.param.width);
                         });

TEST(CutLength, KeepsAWholeTextThatFits) {
    EXPECT_EQ(text::cut_length("gr\xC3\xBCn", 24), 5U);
    EXPECT_EQ(text::cut_length("gr\xC3\xBCn", 5), 5U);
    EXPECT_EQ(text::cut_length("", 0), 0U);
    EXPECT_EQ(text::cut_length("\xE2\x82\xAC", 2), 0U);  // not even one character fits
}

TEST(ShownWidth, CountsCharactersOfValidUtf8AndBytesOtherwise) {
    EXPECT_EQ(text::shown_width("gr\xC3\xBCn"), 4U);
    EXPECT_EQ(text::shown_width("\xF0\x9F\x98\x80 \xE2\x82\xAC"), 3U);
    EXPECT_EQ(text::shown_width("gr\xFCn"), 4U);
    EXPECT_EQ(text::shown_width("abc\xC3"), 4U);
    EXPECT_EQ(text::shown_width(""), 0U);
}

}  // namespace
