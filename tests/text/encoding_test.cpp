// The encoding module: names as people and other dBASE tools write them,
// conversion through iconv, the terminal's encoding and word lists into
// UTF-8.
#include "dbf.h"
#include "encoding.h"
#include "peers.h"
#include "table_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace testing_tables;

namespace {

// --- Names --------------------------------------------------------------

TEST(EncodingNames, EverySpellingHasOneNameThatIconvKnows) {
    // Besides case, blanks and separators, the table covers bare numbers of three kinds: 1252 and
    // 850 take a cp prefix, 88591 is an ISO name with its punctuation left out, and 65001, 28591,
    // 28605 and 20866 are code page numbers for encodings that go by another name here.
    const struct {
        std::string_view spelling;
        std::string_view name;
    } cases[] = {
        {"UTF-8", "UTF-8"},           {"utf8", "UTF-8"},           {" Utf-8 \n", "UTF-8"},
        {"65001", "UTF-8"},           {"1252", "cp1252"},          {"CP1252", "cp1252"},
        {"cp-1252", "cp1252"},        {"windows-1252", "cp1252"},  {"WIN1252", "cp1252"},
        {"ANSI 1252", "cp1252"},      {"850", "cp850"},            {"IBM850", "cp850"},
        {"OEM 850", "cp850"},         {"cp932", "cp932"},          {"ISO-8859-1", "ISO-8859-1"},
        {"iso8859-1", "ISO-8859-1"},  {"ISO_8859-15", "ISO-8859-15"}, {"88591", "ISO-8859-1"},
        {"8859-2", "ISO-8859-2"},     {"28591", "ISO-8859-1"},     {"28605", "ISO-8859-15"},
        {"latin1", "ISO-8859-1"},     {"LATIN9", "ISO-8859-15"},   {"20866", "KOI8-R"},
        {"KOI8-R", "KOI8-R"},         {" Shift_JIS ", "Shift_JIS"}, {"UTF-16LE", "UTF-16LE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.spelling));
        EXPECT_EQ(text::canonical_encoding(c.spelling), c.name);
        // This gets the raw spelling, not the canonical name, so every variant must be accepted
        // without being normalized by the caller first.
        EXPECT_TRUE(text::encoding_known(c.spelling));
    }
}

TEST(EncodingNames, UnknownNamesAndIconvSuffixesAreNoEncodings) {
    // "OEM" is a prefix with no number after it, and cp99999 has the right shape but names
    // nothing. The suffixes are refused because iconv would then replace or drop characters by
    // itself, and a strict conversion would no longer stop at them.
    for (const std::string_view name : {"", "  ", "nonsense", "OEM", "cp99999", "cp1252//TRANSLIT", "UTF-8//IGNORE"}) {
        SCOPED_TRACE(std::string(name));
        EXPECT_FALSE(text::encoding_known(name));
    }
}

// A table's texts are filled with spaces and beside numbers: only an
// encoding in which ASCII is ASCII can be a table's.
TEST(EncodingNames, OnlyEncodingsThatKeepAsciiCanBeATables) {
    // cp932 and cp936 belong here although the second byte of a character may lie in the ASCII
    // range, as the "{" that ends \x96{ further down. What counts is that an ASCII character is
    // stored as its own single byte.
    for (const std::string_view name : {"UTF-8", "cp1252", "cp850", "ISO-8859-15", "KOI8-R", "cp932", "cp936"}) {
        SCOPED_TRACE(std::string(name));
        EXPECT_TRUE(text::keeps_ascii(name));
    }
    // UTF-16 and UTF-32 put zero bytes beside each ASCII letter, UTF-7 uses "+" to shift, and
    // EBCDIC gives letters other byte values. An unknown name also gives false rather than an
    // error.
    for (const std::string_view name : {"UTF-16", "UTF-16LE", "UTF-32", "UTF-7", "EBCDIC-US", "nonsense"}) {
        SCOPED_TRACE(std::string(name));
        EXPECT_FALSE(text::keeps_ascii(name));
    }
}

// --- Conversion -----------------------------------------------------------

text::Converter converter(std::string_view to, std::string_view from) {
    // The target comes first and the source second, the order iconv_open uses; the case structs
    // below list them the other way round or leave out the source.
    auto opened = text::Converter::open(to, from);
    // A helper that returns a value cannot use ASSERT macros, so it throws; GoogleTest reports the
    // exception as a failure of the calling test.
    if (!opened) throw std::runtime_error("iconv cannot convert " + std::string(from) + " to " + std::string(to));
    return std::move(*opened);
}

TEST(Converter, OpensOnlyBetweenKnownEncodings) {
    EXPECT_FALSE(text::Converter::open("nonsense", "UTF-8").has_value());
    // The suffix is refused on the source side too, not just on the target.
    EXPECT_FALSE(text::Converter::open("cp1252", "UTF-8//IGNORE").has_value());
    EXPECT_TRUE(text::Converter::open("1252", "utf8").has_value());
}

struct StrictCase {
    const char *name;
    std::string from, to;
    std::string in;
    std::string out;  // what is appended
    // Unset when all of `in` converts. Otherwise it holds the offset and the length, both in
    // source bytes, and then whether the bytes are malformed in the source (true) or form a
    // character that the target lacks (false).
    std::optional<text::Unconvertible> failure;
};

// A strict conversion appends what it converted and names where it stopped:
// at a character the target lacks (its whole length), or at bytes that are
// no character of the source.
TEST(Converter, StrictConversionStopsAtTheFirstCharacterItCannotConvert) {
    // In a\xC5\x91b the letter at offset 1 is valid UTF-8 of two bytes, so the failure is {1, 2,
    // false}. In a\xE9t\xE9 the byte 0xE9 opens a longer sequence that "t" cannot continue, so
    // only that byte is blamed: {1, 1, true}. Literals are split before a "b" because the hex
    // escape would otherwise swallow it.
    const StrictCase cases[] = {
        {"into cp1252", "UTF-8", "cp1252", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80", std::nullopt},
        {"into utf-8", "cp850", "UTF-8", "\x82t\x82", "\xC3\xA9t\xC3\xA9", std::nullopt},
        {"character cp1252 lacks", "UTF-8", "cp1252", "a\xC5\x91" "b", "a", text::Unconvertible{1, 2, false}},
        {"emoji cp1252 lacks", "UTF-8", "cp1252", "ab\xF0\x9F\x98\x80", "ab", text::Unconvertible{2, 4, false}},
        {"box drawing cp1252 lacks", "cp850", "cp1252", "a\xC9" "b", "a", text::Unconvertible{1, 1, false}},
        {"latin-1 that is no UTF-8", "UTF-8", "cp1252", "a\xE9t\xE9", "a", text::Unconvertible{1, 1, true}},
        {"cut off at the end", "UTF-8", "cp1252", "ab\xC3", "ab", text::Unconvertible{2, 1, true}},
        {"byte cp1252 leaves undefined", "cp1252", "UTF-8", "a\x81", "a", text::Unconvertible{1, 1, true}},
        {"half a cp932 character", "cp932", "UTF-8", "\x93\xFA\x96", "\xE6\x97\xA5", text::Unconvertible{2, 1, true}},
    };
    for (const StrictCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The text already in `out` must survive, which shows that convert appends instead of
        // replacing, also when it stops early.
        std::string out = "kept:";
        const text::Converted converted = converter(c.to, c.from).convert(c.in, out);
        EXPECT_EQ(out, "kept:" + c.out);
        // This has to be an ASSERT, since the failure is dereferenced below.
        ASSERT_EQ(converted.failure.has_value(), c.failure.has_value());
        if (c.failure) {
            EXPECT_EQ(converted.failure->at, c.failure->at);
            EXPECT_EQ(converted.failure->length, c.failure->length);
            EXPECT_EQ(converted.failure->in_source, c.failure->in_source);
            // `taken` counts source bytes, so on a failure it equals the offset of the bytes that
            // stopped the conversion; a caller can resume or report from there.
            EXPECT_EQ(converted.taken, c.failure->at);
        } else {
            EXPECT_EQ(converted.taken, c.in.size());
        }
    }
}

// The trainer's typed text into a cp1252 table: what cp1252 cannot hold is
// stored as "?", one for each character or stray byte.
TEST(Converter, LossyConversionStoresAQuestionMarkForWhatTheTargetCannotHold) {
    text::Converter into_cp1252 = converter("cp1252", "UTF-8");
    std::string out;
    const std::string typed = "\xC3\x89T\xC3\x89 \xC5\x90 \xF0\x9F\x98\x80 \xE9!";  // ÉTÉ Ő 😀, a latin-1 é
    const text::Converted converted = into_cp1252.convert_lossy(typed, out);
    EXPECT_EQ(out, "\xC9T\xC9 ? ? ?!");
    // The two bytes of Ő, the four of the emoji and the lone 0xE9 each count once, whatever their
    // length in the source.
    EXPECT_EQ(converted.replaced, 3u);
    EXPECT_EQ(converted.taken, typed.size());
    // A replaced character is no failure: the conversion runs on to the end, and the loss shows in
    // `replaced`.
    EXPECT_FALSE(converted.failure.has_value());
}

// `width` counts bytes of the target while `taken` counts bytes of the UTF-8 input, so the two
// drift apart wherever a character has a different length in each.
struct WidthCase {
    const char *name;
    std::string to;
    std::string in;  // UTF-8
    size_t width;
    bool lossy;
    std::string out;
    size_t taken;
};

// A field's width in the target's bytes: the text is cut before the first
// character that would pass it, a double-byte one of cp932 too.
TEST(Converter, CutsToAWidthAtAWholeCharacterOfTheTarget) {
    const std::string nihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語: 9 bytes of UTF-8, 6 of cp932
    // At width 5 the first two characters fill 4 bytes and the third would need bytes 5 and 6, so
    // the output stays at 4 bytes and `taken` is 6, two characters of three UTF-8 bytes. The "?"
    // of a lossy conversion obeys the same limit: at width 2, "ab" leaves no room for it, so the Ő
    // is not taken either.
    const WidthCase cases[] = {
        {"cp932 cut inside a character", "cp932", nihongo, 5, false, "\x93\xFA\x96{", 6},
        {"cp932 exactly", "cp932", nihongo, 6, false, "\x93\xFA\x96{\x8C\xEA", 9},
        {"cp932 mixed widths", "cp932", "a" + nihongo, 4, false, "a\x93\xFA", 4},
        {"single-byte code page", "cp1252", "\xC3\xA9t\xC3\xA9s", 3, false, "\xE9t\xE9", 5},
        {"utf-8 keeps whole characters", "UTF-8", "ab\xE2\x82\xAC", 4, false, "ab", 2},
        {"width 0", "cp1252", "abc", 0, false, "", 0},
        {"fits", "cp1252", "abc", 24, false, "abc", 3},
        {"lossy: the mark fits", "cp1252", "ab\xC5\x90" "c", 3, true, "ab?", 4},
        {"lossy: the mark does not", "cp1252", "ab\xC5\x90", 2, true, "ab", 2},
    };
    for (const WidthCase &c : cases) {
        SCOPED_TRACE(c.name);
        text::Converter from_utf8 = converter(c.to, "UTF-8");
        std::string out;
        const text::Converted converted =
            c.lossy ? from_utf8.convert_lossy(c.in, out, c.width) : from_utf8.convert(c.in, out, c.width);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(converted.taken, c.taken);
        // Reaching the width is not a failure; the cut shows in `taken`, which falls short of the
        // input's size.
        EXPECT_FALSE(converted.failure.has_value());
    }
}

// Output three times the input, from one converter used again and again:
// the room grows as needed, and every call starts from the initial state
// (a stateful target closes each text with its return to ASCII).
TEST(Converter, GrowsItsOutputAndStartsEachTextAfresh) {
    const std::string cp850(100000, '\xDB');  // █, three bytes in UTF-8
    std::string expected;
    for (size_t k = 0; k < cp850.size(); ++k) expected += "\xE2\x96\x88";
    text::Converter into_utf8 = converter("UTF-8", "cp850");
    // The second round repeats the conversion with the same object, so state or output left over
    // from the first would show as a difference.
    for (int round = 0; round < 2; ++round) {
        std::string out;
        EXPECT_EQ(into_utf8.convert(cp850, out).taken, cp850.size());
        EXPECT_EQ(out, expected);
    }
    text::Converter into_jis = converter("ISO-2022-JP", "UTF-8");
    std::string first, second;
    into_jis.convert("\xE6\x97\xA5", first);  // 日
    into_jis.convert("a", second);
    // ESC $ B switches to the two-byte set, "F|" is the character, and ESC ( B switches back to
    // ASCII. Without that last sequence a reader would take whatever follows this text for more
    // two-byte characters.
    EXPECT_EQ(first, "\x1b$BF|\x1b(B");
    // No escape sequence comes before the "a", so the converter began this text in ASCII again.
    EXPECT_EQ(second, "a");
}

// The tables between UTF-8 and single-byte code pages against iconv text
// by text: every byte alone and in pairs, then random texts of code-page
// letters, ASCII, bytes no character of the page and broken UTF-8, at every
// width around the text's, strict and lossy, and whether each converts
// whole. Prints its seed.
TEST(Converter, TablesOfSingleByteCodePagesConvertAsIconvDoes) {
    // The trace puts the seed into each failure message. Texts and widths all draw from this one
    // generator, so seeding it with that number brings the same run back.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    using Lookup = text::Converter::Lookup;
    for (const std::string_view page : {"cp850", "cp437", "cp1252", "ISO-8859-1", "ISO-8859-15", "KOI8-R", "cp1251"}) {
        SCOPED_TRACE(std::string(page));
        // One direction of conversion with two converters: `slow` goes through iconv alone and is
        // the reference, `fast` uses the default lookup and is checked against it on the same
        // texts.
        struct Direction {
            text::Converter fast, slow;
            std::vector<std::string> texts;
        };
        auto pair_of = [&](std::string_view to, std::string_view from) {
            return Direction{*text::Converter::open(to, from), *text::Converter::open(to, from, Lookup::iconv_only), {}};
        };
        Direction from_page = pair_of(text::utf8_name, page), into_page = pair_of(page, text::utf8_name);
        // Each of the 256 bytes goes in alone and then before every seventh byte value (0, 7, up
        // to 252), which gives 37 pairs per first byte, some of them with zero bytes inside.
        for (int first = 0; first < 256; ++first) {
            from_page.texts.push_back(std::string(1, static_cast<char>(first)));
            for (int second = 0; second < 256; second += 7) from_page.texts.push_back({static_cast<char>(first), static_cast<char>(second)});
        }
        // The page's letters as UTF-8, beside characters it lacks and bytes no UTF-8 holds.
        std::vector<std::string> pieces = {"A", "z", " ", "~", "\x7F", "\x01", "\xE2\x82\xAC", "\xE3\x81\x82", "\xF0\x9F\x98\x80",
                                           "\xC3", "\xE9", "\xED\xA0\x80", "\xC0\xAF"};
        // The reference converter decides which high bytes the page defines, so the tables under
        // test have no say in their own input. A byte without a character, such as 0x81 in cp1252,
        // is left out.
        for (int byte = 0x80; byte < 256; ++byte) {
            std::string utf8;
            if (!from_page.slow.convert(std::string(1, static_cast<char>(byte)), utf8).failure) pieces.push_back(utf8);
        }
        // Each round draws 0 to 11 pieces, so empty texts occur too.
        for (int n = 0; n < 3000; ++n) {
            std::string page_text, utf8_text;
            for (int k = static_cast<int>(random() % 12); k > 0; --k) {
                page_text += static_cast<char>(random() % 256);
                utf8_text += pieces[random() % pieces.size()];
            }
            from_page.texts.push_back(page_text);
            into_page.texts.push_back(utf8_text);
        }
        for (Direction *d : {&from_page, &into_page})
            for (const std::string &in : d->texts) {
                std::string whole;
                // Whether a text converts whole is taken from a strict conversion without a width;
                // `converts` must give the same answer on both converters.
                const bool converts = !d->slow.convert(in, whole).failure;
                ASSERT_EQ(d->fast.converts(in), converts) << testing::PrintToString(in);
                ASSERT_EQ(d->slow.converts(in), converts) << testing::PrintToString(in);
                // A character of these pages takes at most three bytes in UTF-8, so widths up to
                // three times the input's size reach past the longest output. The random step of 1
                // to 3 samples that range to keep the run short.
                for (const bool lossy : {false, true})
                    for (size_t width = 0; width <= in.size() * 3 + 1; width += 1 + random() % 3) {
                        // The one value past that range stands for no limit at all: for a text of
                        // 2 bytes, widths 0 to 6 are used as they are and 7 becomes no_width.
                        const size_t w = width == in.size() * 3 + 1 ? text::no_width : width;
                        std::string fast_out = "x", slow_out = "x";
                        const text::Converted fast = lossy ? d->fast.convert_lossy(in, fast_out, w) : d->fast.convert(in, fast_out, w);
                        const text::Converted slow = lossy ? d->slow.convert_lossy(in, slow_out, w) : d->slow.convert(in, slow_out, w);
                        SCOPED_TRACE(testing::PrintToString(in) + " width " + std::to_string(w) + (lossy ? " lossy" : ""));
                        ASSERT_EQ(fast_out, slow_out);
                        // Equal output is not enough, since "a" may come from a cut at width 1 or
                        // from a failure at offset 1; the remaining parts of the result tell these
                        // apart.
                        ASSERT_EQ(fast.taken, slow.taken);
                        ASSERT_EQ(fast.replaced, slow.replaced);
                        ASSERT_EQ(fast.failure.has_value(), slow.failure.has_value());
                        if (fast.failure) {
                            ASSERT_EQ(fast.failure->at, slow.failure->at);
                            ASSERT_EQ(fast.failure->length, slow.failure->length);
                            ASSERT_EQ(fast.failure->in_source, slow.failure->in_source);
                        }
                    }
            }
    }
}

// --- The terminal -------------------------------------------------------

// Sets the locale variables for one test and puts them back after it.
class TerminalEncoding : public testing::Test {
protected:
    // Saves the variables that are set and then clears them all, so each test starts without a
    // locale of the user's. Values are copied into strings because the pointers getenv gives need
    // not survive later changes to the environment.
    void SetUp() override {
        for (const char *name : variables)
            if (const char *value = std::getenv(name)) saved_.emplace_back(name, value);
        for (const char *name : variables) unsetenv(name);
        // With a null locale, setlocale only asks for the current name and changes nothing.
        before_ = std::setlocale(LC_CTYPE, nullptr);
    }
    // Clears everything first, because a test may have set a variable that was unset before and so
    // has no saved value to overwrite it. The last check holds terminal_encoding to finding the
    // codeset without leaving the process in another locale.
    void TearDown() override {
        for (const char *name : variables) unsetenv(name);
        for (const auto &[name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
        EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before_) << "the process's locale changed";
    }
    static constexpr const char *variables[] = {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"};

private:
    std::vector<std::pair<std::string, std::string>> saved_;
    std::string before_;
};

TEST_F(TerminalEncoding, IsUtf8WhereTheLocaleNamesNone) {
    EXPECT_EQ(text::terminal_encoding(), "UTF-8");
    // C and POSIX name no codeset and stand for plain ASCII in the C library, yet the answer must
    // be UTF-8. C.UTF-8 does name one and gives the same.
    for (const char *locale : {"C", "POSIX", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        setenv("LC_ALL", locale, 1);
        EXPECT_EQ(text::terminal_encoding(), "UTF-8");
    }
}

// A locale that is not installed still names what the terminal shows.
TEST_F(TerminalEncoding, IsTheCodesetANamedLocaleGives) {
    // The codeset is the part between the dot and the "@" modifier. The variables set in this test
    // pile up, so each step also checks which of them wins.
    setenv("LANG", "de_DE.ISO-8859-1@euro", 1);
    EXPECT_EQ(text::terminal_encoding(), "ISO-8859-1");
    setenv("LC_CTYPE", "ru_RU.KOI8-R", 1);  // LC_CTYPE before LANG
    EXPECT_EQ(text::terminal_encoding(), "KOI8-R");
    // LC_ALL wins even though its codeset is unknown: the answer falls back to UTF-8, not to the
    // KOI8-R that LC_CTYPE still names.
    setenv("LC_ALL", "xx_XX.nonsense", 1);
    EXPECT_EQ(text::terminal_encoding(), "UTF-8");
}

// An installed locale whose name says nothing of its codeset: the codeset
// comes from the C library.
TEST_F(TerminalEncoding, IsTheCodesetOfAnInstalledLocale) {
    ScratchDir dir;
    const interop::RunResult made =
        interop::run({"localedef", "-c", "-i", "ru_RU", "-f", "KOI8-R", (dir / "plain").string()});
    // The test looks for the file rather than at the exit status, because with -c localedef writes
    // the locale despite warnings and may still exit with a status other than 0.
    if (!std::filesystem::exists(dir / "plain" / "LC_CTYPE")) {
        if (interop::peers_required()) FAIL() << "localedef could not make a locale: " << made.err;
        GTEST_SKIP() << "localedef could not make a locale (package locales): " << made.err;
    }
    // LOCPATH tells the C library where to find the locale just made; the name "plain" has no dot,
    // so KOI8-R can come only from the locale's data.
    setenv("LOCPATH", dir.path().c_str(), 1);
    setenv("LC_ALL", "plain", 1);
    EXPECT_EQ(text::terminal_encoding(), "KOI8-R");
}

// --- Word lists -----------------------------------------------------------

TEST(ListAsUtf8, TakesUtf8AsItIsWithoutACopy) {
    const std::string plain = "sun,star\n\xC3\xA9t\xC3\xA9,summer\n";
    const std::string marked = "\xEF\xBB\xBF" + plain;
    for (const std::string *bytes : {&plain, &marked}) {
        for (const std::string_view encoding : {"", "utf8"}) {
            const auto read = text::list_as_utf8(*bytes, encoding);
            const auto *list = std::get_if<text::ListText>(&read);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->text(), plain);
            EXPECT_FALSE(list->converted());
            // The ends are compared because a byte-order mark moves the start by three bytes.
            // Equal ends mean that the text points into the caller's string, which therefore has
            // to outlive it.
            EXPECT_EQ(list->text().data() + list->text().size(), bytes->data() + bytes->size()) << "a copy was made";
        }
    }
}

struct ListCase {
    const char *name;
    std::string bytes;
    std::string encoding;
    std::string text;  // the list as UTF-8, when it is read
};

// Takes ASCII only: each byte gets a zero byte after it. Letters beyond ASCII are added by the
// cases as explicit byte pairs.
std::string utf16le(std::string_view ascii) {
    std::string out;
    for (const char c : ascii) out += std::string{c, '\0'};
    return out;
}

TEST(ListAsUtf8, ConvertsUtf16WithAMarkAndANamedEncoding) {
    // Strings with zero bytes are built with an explicit length, since a plain literal would end
    // at the first zero: the UTF-16BE case is 2 bytes of mark and 4 characters of 2 bytes, 10 in
    // all. Naming UTF-16LE still drops the mark, which iconv would pass on as a character under
    // that name.
    const ListCase cases[] = {
        {"utf-16le with its mark", "\xFF\xFE" + utf16le("sun,star\r\n") + std::string("\xE9\x00", 2) + utf16le("t") +
                                       std::string("\xE9\x00", 2), "", "sun,star\r\n\xC3\xA9t\xC3\xA9"},
        {"utf-16be with its mark", std::string("\xFE\xFF\x00s\x00u\x00n\x00\xE9", 10), "", "sun\xC3\xA9"},
        {"utf-16 named", "\xFF\xFE" + utf16le("a,b\n"), "UTF-16", "a,b\n"},
        {"utf-16le named, mark dropped", "\xFF\xFE" + utf16le("a,b\n"), "UTF-16LE", "a,b\n"},
        {"cp1252 named", "\xE9t\xE9,summer\n\x80,euro\n", "1252", "\xC3\xA9t\xC3\xA9,summer\n\xE2\x82\xAC,euro\n"},
        {"cp932 named", "\x93\xFA\x96{,japan\n", "cp932", "\xE6\x97\xA5\xE6\x9C\xAC,japan\n"},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = text::list_as_utf8(c.bytes, c.encoding);
        const auto *list = std::get_if<text::ListText>(&read);
        // The message is evaluated only when the assertion fails, that is when the variant holds
        // the problem, so std::get does not throw on the passing path.
        ASSERT_NE(list, nullptr) << std::get<text::ListProblem>(read).sentence();
        EXPECT_EQ(list->text(), c.text);
        EXPECT_TRUE(list->converted());
    }
}

struct RefusalCase {
    const char *name;
    std::string bytes;
    std::string encoding;
    text::ListProblem::Kind kind;
    // Counted from 1; 0 when the encoding's name is refused, which concerns no line.
    int64_t line;
    std::string sentence;
};

TEST(ListAsUtf8, RefusesAListItCannotReadNamingTheLineAndTheByte) {
    using Kind = text::ListProblem::Kind;
    const RefusalCase cases[] = {
        {"cp1252 as utf-8", "WORD,MEANING\nsun,star\n\xE9t\xE9,summer\n", "", Kind::not_utf8, 3,
         "not UTF-8 (byte 0xE9): name the list's encoding, for example --encoding cp1252"},
        {"bad byte after a mark", "\xEF\xBB\xBF" "a\n\x80\n", "", Kind::not_utf8, 2,
         "not UTF-8 (byte 0x80): name the list's encoding, for example --encoding cp1252"},
        {"utf-16le without a mark", utf16le("sun,star\n"), "", Kind::utf16_without_mark, 1,
         "UTF-16LE without a byte-order mark: name it with --encoding UTF-16LE"},
        {"utf-16be without a mark", std::string("\0s\0u\0n", 6), "", Kind::utf16_without_mark, 1,
         "UTF-16BE without a byte-order mark: name it with --encoding UTF-16BE"},
        {"utf-16le without a mark, a letter beyond ASCII", utf16le("sun,") + std::string("\xE9\x00", 2) + utf16le("t\n"), "",
         Kind::utf16_without_mark, 1, "UTF-16LE without a byte-order mark: name it with --encoding UTF-16LE"},
        {"no cp932", "a,b\nc,\x93\xFA\n\x81\n", "cp932", Kind::not_in_encoding, 3,
         "not cp932 (byte 0x81): name the list's encoding with --encoding"},
        {"utf-16 cut off", "\xFF\xFE" + utf16le("a\nb") + "c", "", Kind::not_in_encoding, 2,
         "not UTF-16LE (byte 0x63): name the list's encoding with --encoding"},
        {"unknown name", "a,b\n", "nonsense", Kind::unknown_encoding, 0,
         "no encoding named nonsense is known here (iconv --list names those that are)"},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = text::list_as_utf8(c.bytes, c.encoding);
        const auto *problem = std::get_if<text::ListProblem>(&read);
        ASSERT_NE(problem, nullptr);
        EXPECT_EQ(problem->kind, c.kind);
        EXPECT_EQ(problem->line, c.line);
        // The sentence leaves out the line number, which a caller has to take from `line`.
        EXPECT_EQ(problem->sentence(), c.sentence);
    }
}

}  // namespace
