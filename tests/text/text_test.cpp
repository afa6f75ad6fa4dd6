// The text helpers on valid UTF-8, on its malformed look-alikes, and on
// bytes that are no UTF-8 at all (latin-1 from older tables).
#include "text.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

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
    {"\xE1\xBE\xB3", "\xE1\xBE\xBC"},                         // ᾳ -> ᾼ, its one-character upper case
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

// Full case folding: ß is SS (and ẞ), a decomposed é is the composed one;
// text that is no UTF-8 folds only A-Z.
TEST(SameIgnoringCase, ComparesFullCaseFoldings) {
    struct Pair {
        std::string_view a, b;
        bool same;
    };
    const Pair pairs[] = {
        {"Caf\xC3\xA9", "CAF\xC3\x89", true},
        {"to run", "TO RUN", true},
        {"stra\xC3\x9F" "e", "STRASSE", true},
        {"STRA\xC3\x9F" "E", "stra\xE1\xBA\x9E" "e", true},                // ß and capital ẞ
        {"e\xCC\x81t\xC3\xA9", "\xC3\x89T\xC3\x89", true},                 // e + U+0301 is é
        {"\xCE\xA3\xCE\x97\xCE\xA3", "\xCF\x83\xCE\xB7\xCF\x82", true},  // ΣΗΣ, σης: final sigma folds to σ
        {"sun", "sun ", false},
        {"@", "`", false},                                                // 0x40 and 0x60: not letters
        {"stra\xC3\x9F" "e", "STRASE", false},
        {"gr\xFCn", "GR\xDCN", false},                                     // latin-1: only A-Z fold
        {"gr\xFCn", "GR\xFCN", true},
    };
    for (const Pair &p : pairs) {
        SCOPED_TRACE(std::string(p.a) + " / " + std::string(p.b));
        EXPECT_EQ(text::same_ignoring_case(p.a, p.b), p.same);
        EXPECT_EQ(text::same_ignoring_case(p.b, p.a), p.same);
    }
    EXPECT_EQ(text::fold_case("Stra\xC3\x9F" "E"), "strasse");
}

// Texts of characters below U+0300 (most accented words) are normalised
// and folded without utf8proc_map's passes over the whole text: the result
// is utf8proc_map's all the same, for every such character and every pair.
TEST(Nfc, FastPathsBelowCombiningMarksGiveWhatUtf8procMapGives) {
    const auto mapped = [](const std::string &s, int options) {
        utf8proc_uint8_t *out = nullptr;
        const utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t *>(s.data()),
                                                     static_cast<utf8proc_ssize_t>(s.size()), &out,
                                                     static_cast<utf8proc_option_t>(options | UTF8PROC_STABLE | UTF8PROC_COMPOSE));
        std::string result = length < 0 ? "(error)" : std::string(reinterpret_cast<const char *>(out), static_cast<size_t>(length));
        std::free(out);
        return result;
    };
    std::vector<std::string> characters;
    for (char32_t code = 0x41; code < 0x300; ++code) {
        if (code >= 0x7F && code < 0xA0) continue;
        characters.emplace_back();
        text::append_utf8(code, characters.back());
    }
    for (const std::string &first : characters) {
        for (const std::string &second : characters) {
            const std::string pair = first + second;
            ASSERT_EQ(text::nfc(pair), mapped(pair, 0)) << pair;
            ASSERT_EQ(text::fold_case(pair), mapped(pair, UTF8PROC_CASEFOLD)) << pair;
        }
    }
}

TEST(Nfc, ComposesValidUtf8AndKeepsEverythingElse) {
    struct Case {
        std::string_view typed, composed;
    };
    const Case cases[] = {
        {"e\xCC\x81t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},                    // e + U+0301: é
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},                     // composed already
        {"a\xCC\xA3\xCC\x87", "\xE1\xBA\xA1\xCC\x87"},                   // marks put in order: ạ then the dot above
        {"\xE1\x84\x80\xE1\x85\xA1", "\xEA\xB0\x80"},                    // ᄀ + ᅡ: the syllable 가
        {"\xEF\xAC\x81", "\xEF\xAC\x81"},                                 // ﬁ: a compatibility form stays
        {"ice cream", "ice cream"},
        {"e\xCC\x81\xFF", "e\xCC\x81\xFF"},                                // no UTF-8: as it is
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed));
        EXPECT_EQ(text::nfc(c.typed), c.composed);
    }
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

struct WidthCase {
    const char *name;
    std::string_view text;
    size_t columns;
};

// Columns as a terminal shows them, from Unicode's data: the widths of a
// wide character, of one that shows nothing, and text that is no UTF-8.
TEST(ShownWidth, CountsColumnsOfValidUtf8AndBytesOtherwise) {
    const WidthCase cases[] = {
        {"ascii", "ice cream", 9},
        {"accented", "gr\xC3\xBCn", 4},
        {"cjk", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 6},                       // 日本語
        {"hangul", "\xED\x95\x9C\xEA\xB5\xAD", 4},                                 // 한국
        {"fullwidth", "\xEF\xBC\xA1\xEF\xBC\xA2", 4},                              // ＡＢ
        {"wide emoji and euro", "\xF0\x9F\x98\x80 \xE2\x82\xAC", 4},                 // 😀 €
        {"ideograph of plane 2", "\xF0\xA0\x80\x80", 2},                             // U+20000
        {"combining acute", "e\xCC\x81t\xCC\x81", 2},                                // é and t́ decomposed
        {"zero-width space and joiner", "a\xE2\x80\x8B" "b\xE2\x80\x8D", 2},
        {"hangul jamo vowel", "\xE1\x84\x80\xE1\x85\xA1", 2},                      // ᄀ + ᅡ
        {"soft hyphen shows", "a\xC2\xAD" "b", 3},
        {"spacing mark", "\xE0\xA4\x95\xE0\xA4\xBE", 2},                           // का
        {"latin-1", "gr\xFCn", 4},
        {"cut character", "abc\xC3", 4},
        {"empty", "", 0},
    };
    for (const WidthCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text::shown_width(c.text), c.columns);
    }
}

// The first byte that begins no UTF-8 character, wherever it falls against
// the runs of ASCII that are checked sixteen bytes at a time.
TEST(FirstNotUtf8, FindsTheFirstBadByteAtEveryPlace) {
    for (size_t before = 0; before <= 40; ++before) {
        SCOPED_TRACE(before);
        const std::string ascii(before, 'a');
        EXPECT_EQ(text::first_not_utf8(ascii + "\xE9t\xE9" + std::string(20, 'b')), before);
        EXPECT_EQ(text::first_not_utf8(ascii + "\xC3\xA9" + std::string(20, 'b') + "\xFF"), before + 22);
        EXPECT_EQ(text::first_not_utf8(ascii + "\xE2\x82"), before);  // cut off at the end
        EXPECT_EQ(text::first_not_utf8(ascii + "\xF0\x9F\x98\x80"), std::string_view::npos);
    }
}

struct ControlCase {
    const char *name;
    std::string_view typed;
    std::string_view kept;
};

// What typing leaves of a line: arrows and other keys' escape sequences go
// whole, other control characters singly; text around them stays.
TEST(WithoutControls, DropsEscapeSequencesWholeAndOtherControlsSingly) {
    const ControlCase cases[] = {
        {"left arrow", "gre\x1b[Dx", "grex"},
        {"application-mode arrow", "a\x1bOAb", "ab"},
        {"sequence with parameters", "a\x1b[1;5Cb", "ab"},
        {"function key", "a\x1b[15~b", "ab"},
        {"lone escape", "a\x1b" "b", "ab"},
        {"escape at the end", "ab\x1b", "ab"},
        {"sequence cut off at the end", "ab\x1b[1;", "ab"},
        {"sequence cut off by a line feed", "a\x1b[1\nb", "ab"},
        {"tab, carriage return, bell, DEL", "a\tb\rc\x07" "d\x7F", "abcd"},
        {"C1 in UTF-8", "a\xC2\x9B" "b\xC2\x80", "ab"},
        {"no-break space is no control", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
        {"accented letters", "caf\xC3\xA9 \xE6\x97\xA5", "caf\xC3\xA9 \xE6\x97\xA5"},
        {"cp1252 bytes in text that is no UTF-8", "\x80 5\x1b[A", "\x80 5"},
        {"only a key", "\x1b[A", ""},
    };
    for (const ControlCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text::without_controls(c.typed), c.kept);
    }
}

// What a table's text shows: every control as one "?", all else as stored.
TEST(Printable, ShowsEveryControlAsAQuestionMark) {
    const ControlCase cases[] = {
        {"escape sequence", "A\x1b[2JB", "A?[2JB"},
        {"C0 and DEL", "a\tb\x07\x7F", "a?b??"},
        {"C1 in UTF-8", "M\xC2\x9BN", "M?N"},
        {"C1 bytes in text that is no UTF-8", "\xE9\x9B" "1m", "\xE9?1m"},
        {"no-break space", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
        {"plain text", "caf\xC3\xA9 50% \xE6\x97\xA5", "caf\xC3\xA9 50% \xE6\x97\xA5"},
    };
    for (const ControlCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text::printable(c.typed), c.kept);
    }
}

// Every byte from 0x20 to 0x7E is printable ASCII; each byte around them,
// at every place of a text of whole and part words, makes it not so.
TEST(PrintableAscii, TellsEveryByteOutsideSpaceToTildeAtEveryPlace) {
    std::string all;
    for (char c = ' '; c <= '~'; ++c) all += c;
    EXPECT_TRUE(text::printable_ascii(all));
    EXPECT_TRUE(text::printable_ascii(""));
    for (size_t length : {1u, 7u, 8u, 9u, 49u, 63u, 64u, 65u, 130u}) {
        for (size_t at = 0; at < length; ++at) {
            for (const char bad : {'\x00', '\x1f', '\x7f', '\x80', '\xa0', '\xff'}) {
                std::string record(length, 'A');
                record[at] = bad;
                EXPECT_FALSE(text::printable_ascii(record)) << "byte " << int{static_cast<unsigned char>(bad)} << " at " << at
                                                            << " of " << length;
            }
        }
    }
}

// What word lists and words check call a control character: C0 and DEL in
// any text, C1 only as UTF-8 writes it (as bytes of a code page they are
// letters), wherever in the text it stands.
TEST(HoldsControl, FindsC0AndDelAnywhereAndC1AsUtf8) {
    const struct {
        const char *name;
        std::string text;
        bool control, c1;
    } cases[] = {
        {"plain", "caf\xC3\xA9 au lait, longer than sixteen bytes", false, false},
        {"tab at the end of a long text", "sixteen bytes and more\t", true, false},
        {"DEL first", "\x7F" "a", true, false},
        {"zero byte", std::string("a\0b", 3), true, false},
        {"C1 NEL", "a\xC2\x85", false, true},
        {"C1 CSI after a no-break space", "\xC2\xA0\xC2\x9B" "2J", false, true},
        {"no-break space alone", "a\xC2\xA0" "b", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text::holds_control(c.text), c.control);
        EXPECT_EQ(text::holds_c1(c.text), c.c1);
    }
}

// The scans that take eight bytes or a block at a time against a reading
// byte by byte (and utf8proc character by character) of random texts: long
// runs of ASCII with now and then a control, DEL, a letter of two to four
// bytes, a C1 control or broken UTF-8, at every length up to a few blocks.
// Prints its seed.
TEST(ByteScans, AgreeWithAReadingByteByByte) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::vector<std::string> pieces = {std::string(1, '\0'), "\x1f", "\x7f", " ", "~", "\xC3\xA9", "\xC2\x85", "\xDF\xBF",
                                             "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3", "\x80", "\xED\xA0\x80", "\xC0\xAF", "\xFF"};
    const auto unprintable = [](unsigned char byte) { return byte < 0x20 || byte > 0x7E; };
    for (int n = 0; n < 20000; ++n) {
        std::string s;
        const size_t length = random() % 300;
        while (s.size() < length) s += random() % 40 == 0 ? pieces[random() % pieces.size()] : std::string(1, static_cast<char>('A' + random() % 26));
        SCOPED_TRACE(testing::PrintToString(s));
        size_t first_bad = std::string_view::npos;
        bool control = false;
        for (size_t at = 0; at < s.size(); ++at) {
            const auto byte = static_cast<unsigned char>(s[at]);
            if (unprintable(byte) && first_bad == std::string_view::npos) first_bad = at;
            control = control || byte < 0x20 || byte == 0x7F;
        }
        size_t not_utf8 = std::string_view::npos;
        for (size_t at = 0; at < s.size();) {
            utf8proc_int32_t code;
            const utf8proc_ssize_t taken = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(s.data() + at),
                                                            static_cast<utf8proc_ssize_t>(s.size() - at), &code);
            if (taken <= 0) {
                not_utf8 = at;
                break;
            }
            at += static_cast<size_t>(taken);
        }
        ASSERT_EQ(text::first_unprintable(s), first_bad);
        ASSERT_EQ(text::printable_ascii(s), first_bad == std::string_view::npos);
        ASSERT_EQ(text::holds_control(s), control);
        ASSERT_EQ(text::first_not_utf8(s), not_utf8);
    }
}

}  // namespace
