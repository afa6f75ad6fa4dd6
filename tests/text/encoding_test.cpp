// The encoding module: names as people and other dBASE tools write them,
// the language-driver bytes, the decision and the doubts about a table's
// encoding, conversion through iconv, the terminal's encoding and word lists
// into UTF-8. Tables written by Debian's dBASE tools in many code pages show
// that the names and bytes mean what those tools mean by them.
#include "dbf.h"
#include "encoding.h"
#include "peers.h"
#include "table_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace testing_tables;

namespace {

// --- Names --------------------------------------------------------------

TEST(EncodingNames, EverySpellingHasOneNameThatIconvKnows) {
    // The right-hand names are compared letter by letter, so the case matters there: every Windows
    // or DOS spelling ends as lower-case "cp" and its number, while an ISO name keeps its
    // capitals. One encoding may have several numbers: 88591, 28591 and latin1 all give
    // ISO-8859-1.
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
        EXPECT_TRUE(text::encoding_known(c.spelling));
    }
}

TEST(EncodingNames, UnknownNamesAndIconvSuffixesAreNoEncodings) {
    // The suffixes //TRANSLIT and //IGNORE tell iconv to replace or drop what it cannot convert.
    // Taken as part of a name they would defeat the strict conversion, which has to stop there, so
    // they are refused although cp1252 and UTF-8 alone are known.
    for (const std::string_view name : {"", "  ", "nonsense", "OEM", "cp99999", "cp1252//TRANSLIT", "UTF-8//IGNORE"}) {
        SCOPED_TRACE(std::string(name));
        EXPECT_FALSE(text::encoding_known(name));
    }
}

// A .cpg file as tools write it: one line, with or without its line end
// or a byte-order mark; what names nothing known says nothing.
TEST(CpgFile, NamesTheEncodingOfItsFirstLine) {
    // Only the first line counts: "\n1252" has an empty one and names nothing, though the second
    // line would. UTF-16 is known to iconv but cannot be a table's encoding, so it names nothing
    // here either. The mark is a literal of its own, since a hex escape would swallow the digits
    // of "1252" after it.
    const struct {
        std::string_view contents;
        std::optional<std::string> encoding;
    } cases[] = {
        {"UTF-8", "UTF-8"},         {"UTF-8\r\n", "UTF-8"},    {"\xEF\xBB\xBF" "1252\n", "cp1252"},
        {"ANSI 1252", "cp1252"},    {"  850  ", "cp850"},      {"88591\nsecond line", "ISO-8859-1"},
        {"CP1252", "cp1252"},       {"OEM", std::nullopt},     {"", std::nullopt},
        {"\n1252", std::nullopt},   {"no such code page", std::nullopt}, {"UTF-16", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.contents));
        EXPECT_EQ(text::cpg_encoding(c.contents), c.encoding);
    }
}

// What this system writes into a .cpg file, as GDAL and shapelib read it,
// names the encoding again.
TEST(CpgFile, ContentsWrittenForAnEncodingNameItAgain) {
    // A cp name is written as its bare number and an ISO-8859 name as its digits run together, so
    // latin9 becomes ISO-8859-15 and then "885915". A name of neither family, such as KOI8-R, is
    // written whole.
    const struct {
        std::string_view encoding;
        std::string_view contents;
    } cases[] = {
        {"UTF-8", "UTF-8"}, {"cp1252", "1252"}, {"windows-1250", "1250"}, {"CP850", "850"},
        {"ISO-8859-1", "88591"}, {"latin9", "885915"}, {"KOI8-R", "KOI8-R"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.encoding));
        EXPECT_EQ(text::cpg_contents(c.encoding), c.contents);
        // Both sides go through the canonical name, so "windows-1250" is compared as cp1250. The
        // contents come from the row, which the line before has matched with what is really
        // written.
        EXPECT_EQ(text::cpg_encoding(c.contents), text::canonical_encoding(c.encoding));
    }
}

// A table's texts are filled with spaces and beside numbers: only an
// encoding in which ASCII is ASCII can be a table's.
TEST(EncodingNames, OnlyEncodingsThatKeepAsciiCanBeATables) {
    // The double-byte pages pass although a second byte may look like ASCII, as the 0x7B of
    // cp932's 0x96 0x7B does: what counts is that an ASCII character is stored as its own byte.
    // UTF-16 and UTF-32 put zero bytes beside it, and UTF-7 gives "+" a meaning of its own.
    for (const std::string_view name : {"UTF-8", "cp1252", "cp850", "ISO-8859-15", "KOI8-R", "cp932", "cp936"}) {
        SCOPED_TRACE(std::string(name));
        EXPECT_TRUE(text::keeps_ascii(name));
    }
    for (const std::string_view name : {"UTF-16", "UTF-16LE", "UTF-32", "UTF-7", "EBCDIC-US", "nonsense"}) {
        SCOPED_TRACE(std::string(name));
        EXPECT_FALSE(text::keeps_ascii(name));
    }
}

// --- Language-driver bytes ------------------------------------------------

TEST(LanguageDriver, NamesTheCodePagesOfTablesFromOtherTools) {
    // Several bytes may name one code page: 0x03, 0x57, 0x58 and 0x59 all give cp1252. The way
    // back from a code page therefore has to choose one of them.
    const struct {
        uint8_t byte;
        const char *encoding;
    } cases[] = {
        {0x01, "cp437"},  {0x02, "cp850"},  {0x03, "cp1252"}, {0x57, "cp1252"}, {0x58, "cp1252"},
        {0x59, "cp1252"}, {0x64, "cp852"},  {0x65, "cp866"},  {0x66, "cp865"},  {0x67, "cp861"},
        {0x6A, "cp737"},  {0x6B, "cp857"},  {0x26, "cp866"},  {0x37, "cp850"},  {0xC8, "cp1250"},
        {0xC9, "cp1251"}, {0xCA, "cp1254"}, {0xCB, "cp1253"}, {0x4D, "cp936"},  {0x4E, "cp949"},
        {0x4F, "cp950"},  {0x13, "cp932"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int{c.byte});
        EXPECT_EQ(text::language_driver_encoding(c.byte), c.encoding);
    }
    EXPECT_EQ(text::language_driver_encoding(0x00), std::nullopt);  // says nothing
    EXPECT_EQ(text::language_driver_encoding(0xFF), std::nullopt);
}

// Every byte that names an encoding names one iconv converts, and the byte
// written for that encoding names it again.
TEST(LanguageDriver, EveryByteKnownRoundTripsThroughTheByteWritten) {
    int known = 0;
    // The counter is an int because a uint8_t could never pass 0xFF, and the loop would not end.
    for (int byte = 0; byte <= 0xFF; ++byte) {
        const auto encoding = text::language_driver_encoding(static_cast<uint8_t>(byte));
        if (!encoding) continue;
        ++known;
        SCOPED_TRACE(*encoding);
        EXPECT_TRUE(text::encoding_known(*encoding));
        const auto written = text::language_driver_for(*encoding);
        ASSERT_TRUE(written.has_value());
        // The encoding has to come back, not the byte: 0x57 names cp1252, for which 0x03 is
        // written, and 0x03 names cp1252 again.
        EXPECT_EQ(text::language_driver_encoding(*written), encoding);
    }
    // Without a floor the loop would pass with no byte known at all. 22 is the number of rows in
    // the test above.
    EXPECT_GE(known, 22);
}

// UTF-8 gets 0, the byte that names nothing, while an encoding without a byte gives nullopt. The
// two answers must stay apart: 0 is a byte to write, nullopt says that no byte stands for the
// encoding.
TEST(LanguageDriver, TheByteForATargetEncoding) {
    EXPECT_EQ(text::language_driver_for("UTF-8"), 0);
    EXPECT_EQ(text::language_driver_for("utf8"), 0);
    EXPECT_EQ(text::language_driver_for("cp850"), 0x02);
    EXPECT_EQ(text::language_driver_for("windows-1252"), 0x03);
    EXPECT_EQ(text::language_driver_for("866"), 0x65);
    EXPECT_EQ(text::language_driver_for("ISO-8859-1"), std::nullopt);
    EXPECT_EQ(text::language_driver_for("KOI8-R"), std::nullopt);
}

// --- Tables written by other tools --------------------------------------------

// The first field of record 1 of the table at `path`, trailing spaces cut.
std::string first_text(const std::filesystem::path &path) {
    DBF table{};
    // Throwing fails the test at once, where an EXPECT would go on to read a table that is not
    // open.
    if (db_open(path.c_str(), &table) == nullptr) throw std::runtime_error("cannot open " + path.string());
    std::string text = db_getd(&table, 0);
    db_close(&table);
    // For a field of spaces only, find_last_not_of gives npos, and npos + 1 wraps round to 0, so
    // the result is the empty text.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The peer's name does double duty: it is handed to the tool as the encoding to write, and in the
// python test it also names the table's file, so it must be unique there.
struct PeerWord {
    std::string peer_name;  // the tool's name of the encoding
    std::string encoding;   // this system's
    std::string word;       // UTF-8
};

// python3-dbf writes a table in each code page it knows, with the byte it
// chooses: the byte names the same code page here, and the stored word
// comes back from it.
TEST(PeerTables, LanguageDriverBytesOfPythonDbfNameTheirCodePages) {
    REQUIRE_PEER(interop::python_dbf);
    // Each word uses letters that its code page holds beyond ASCII, since plain ASCII would come
    // back right from a wrong page too. Where a "d" follows an escape the literal is split,
    // because "d" is a hex digit and would be read into the escape.
    const std::vector<PeerWord> words{
        {"cp437", "cp437", "\xC3\xA9t\xC3\xA9"},             {"cp850", "cp850", "\xC3\xA9t\xC3\xA9"},
        {"cp1252", "cp1252", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"}, {"cp852", "cp852", "\xC5\x82\xC3\xB3" "d\xC5\xBA"},
        {"cp866", "cp866", "\xD0\xB4\xD0\xBE\xD0\xBC"},      {"cp865", "cp865", "\xC3\xB8"},
        {"cp861", "cp861", "\xC3\xBE"},                       {"cp737", "cp737", "\xCE\xB1\xCE\xB2\xCE\xB3"},
        {"cp857", "cp857", "\xC4\x9F"},                       {"cp1250", "cp1250", "\xC5\x82\xC3\xB3" "d\xC5\xBA"},
        {"cp1251", "cp1251", "\xD0\xB4\xD0\xBE\xD0\xBC"},    {"cp1253", "cp1253", "\xCE\xB1\xCE\xB2\xCE\xB3"},
        {"cp1254", "cp1254", "\xC4\x9F\xC3\xBC\xC5\x9F"},    {"cp936", "cp936", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"cp949", "cp949", "\xED\x95\x9C\xEA\xB5\xAD"},      {"cp950", "cp950", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"cp932", "cp932", "\xE6\x97\xA5\xE6\x9C\xAC"},      {"cp874", "cp874", "\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2"},
        {"cp1255", "cp1255", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"}, {"cp1256", "cp1256", "\xD8\xB9\xD8\xB1\xD8\xA8"},
        {"cp863", "cp863", "\xC3\xA9"},                       {"cp860", "cp860", "\xC3\xA7\xC3\xA3o"},
        {"mac_roman", "MACINTOSH", "\xC3\xA9t\xC3\xA9"},      {"mac_cyrillic", "MAC-CYRILLIC", "\xD0\xB4\xD0\xBE\xD0\xBC"},
        {"mac_latin2", "MAC-CENTRALEUROPE", "\xC5\x82\xC3\xB3" "d\xC5\xBA"},
    };
    ScratchDir dir;
    // Under -c, sys.argv[0] is "-c" itself, so the folder is argument 1 and the pairs start at 2:
    // code pages at the even places and words at the odd ones. The loop below must append them in
    // that order. One run of Python writes all the tables.
    std::vector<std::string> argv{interop::python_dbf.program, "-c",
                                  "import sys, dbf\n"
                                  "for cp, word in zip(sys.argv[2::2], sys.argv[3::2]):\n"
                                  "    t = dbf.Table(sys.argv[1] + '/' + cp + '.dbf', 'word C(20)', codepage=cp, dbf_type='db3')\n"
                                  "    t.open(dbf.READ_WRITE)\n"
                                  "    t.append((word,))\n"
                                  "    t.close()\n",
                                  dir.path().string()};
    for (const PeerWord &w : words) argv.insert(argv.end(), {w.peer_name, w.word});
    interop::run_ok(argv);
    for (const PeerWord &w : words) {
        SCOPED_TRACE(w.peer_name);
        const std::filesystem::path table = dir / (w.peer_name + ".dbf");
        // The language-driver byte is at offset 29 of a dBASE header. at() throws on a file too
        // short to have one, instead of reading past its end.
        const auto byte = static_cast<uint8_t>(read_file(table).at(29));
        const auto encoding = text::language_driver_encoding(byte);
        ASSERT_TRUE(encoding.has_value()) << "byte " << int{byte};
        EXPECT_EQ(*encoding, w.encoding);
        // The target encoding comes before the source. Comparing the word as well as the name
        // shows that the bytes the tool stored really are in that code page.
        EXPECT_EQ(text::convert_text(first_text(table), "UTF-8", *encoding), w.word);
    }
}

// GDAL's ogr2ogr converts a UTF-8 list into the encoding it is told and
// names it in a .cpg file: the file names it here too, and the word comes
// back from the table.
TEST(PeerTables, CpgFilesOfGdalNameTheirEncodings) {
    REQUIRE_PEER(interop::gdal);
    const std::vector<PeerWord> words{
        {"UTF-8", "UTF-8", "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5"}, {"CP1252", "cp1252", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
        {"ISO-8859-1", "ISO-8859-1", "\xC3\xA9t\xC3\xA9"},     {"LATIN1", "ISO-8859-1", "\xC3\xA9t\xC3\xA9"},
        {"ISO-8859-15", "ISO-8859-15", "\xE2\x82\xAC"},        {"CP850", "cp850", "\xC3\xA9t\xC3\xA9"},
        {"CP866", "cp866", "\xD0\xB4\xD0\xBE\xD0\xBC"},       {"KOI8-R", "KOI8-R", "\xD0\xB4\xD0\xBE\xD0\xBC"},
        {"CP932", "cp932", "\xE6\x97\xA5\xE6\x9C\xAC"},
    };
    for (const PeerWord &w : words) {
        SCOPED_TRACE(w.peer_name);
        // A new folder for each word, as every round writes the same file names and must not find
        // the .cpg of the round before.
        ScratchDir dir;
        write_file(dir / "list.csv", "WORD,MEANING\n" + w.word + ",x\n");  // one column alone is no CSV to GDAL
        interop::run_ok({interop::gdal.program, "-f", "ESRI Shapefile", "-lco", "ENCODING=" + w.peer_name,
                         (dir / "words.dbf").string(), (dir / "list.csv").string()});
        // Nothing but the .cpg is asked here, so a language-driver byte in the .dbf cannot make up
        // for a name that is not understood.
        const auto encoding = text::cpg_encoding(read_file(dir / "words.cpg"));
        ASSERT_TRUE(encoding.has_value()) << read_file(dir / "words.cpg");
        EXPECT_EQ(*encoding, w.encoding);
        EXPECT_EQ(text::convert_text(first_text(dir / "words.dbf"), "UTF-8", *encoding), w.word);
    }
}

// --- A table's encoding -------------------------------------------------------

text::TextCensus census_of(const text::EncodingClaims &claims, const std::vector<std::string> &texts) {
    // The census is built for particular claims, so a test must pass the same claims here and to
    // the function that judges the result.
    text::TextCensus census(claims);
    int32_t record = 1;
    // Records count from 1 but fields from 0, while the sentences count both from 1: the second
    // text is added as {2, 0} and reported as "record 2, field 1".
    for (const std::string &t : texts) census.add(t, {record++, 0});
    return census;
}

// The same word in two encodings, told apart by validity: 0xC9 opens a two-byte character in
// UTF-8, but the "T" after it cannot continue one, so the cp1252 form is never UTF-8. The UTF-8
// form, on the other hand, is also readable as cp1252 or cp850, only as other letters.
const std::string ete_utf8 = "\xC3\x89T\xC3\x89";  // ÉTÉ
const std::string ete_cp1252 = "\xC9T\xC9";
const std::string cp1252_undefined = "A\x81";      // 0x81 is no character of cp1252

text::EncodingClaims claims(std::optional<std::string> option, std::optional<std::string> cpg, uint8_t driver) {
    text::EncodingClaims c;
    // The option and the .cpg are given as raw text, in any spelling and with any line end. For
    // the .cpg, nullopt means that there is no such file, which is not the same as a file like
    // "OEM" that names nothing known. A driver byte of 0 makes no claim.
    c.option = std::move(option);
    c.cpg = std::move(cpg);
    c.cpg_name = "data.cpg";
    c.language_driver = driver;
    return c;
}

// One table as its claims and texts, with the sentence expected, which gives both the encoding and
// where it was taken from.
struct DecisionCase {
    const char *name;
    text::EncodingClaims claims;
    std::vector<std::string> texts;
    std::string said;   // what `words info` says
    bool claimed;       // whether the claims settle it without the texts
};

// The order: the option, a .cpg that names an encoding, a byte that names
// one, then the texts; and the sentence for each.
TEST(TableEncoding, IsDecidedInOrderAndSaidWithItsSource) {
    // A source that names nothing known is passed over, not treated as an end: "OEM" leaves the
    // choice to byte 0x02, and byte 0xFE leaves it to the texts. Texts never overrule a claim, so
    // the first row stays cp1252 although its only text is UTF-8. With no claim, a single text
    // that is not UTF-8 leaves the encoding unknown.
    const DecisionCase cases[] = {
        {"option over everything", claims("windows-1252", "UTF-8", 0x02), {ete_utf8}, "cp1252 (--encoding)", true},
        {"cpg over the byte", claims(std::nullopt, "UTF-8\r\n", 0x02), {ete_cp1252}, "UTF-8 (data.cpg)", true},
        {"cpg naming nothing known", claims(std::nullopt, "OEM", 0x02), {}, "cp850 (language-driver byte 0x02)", true},
        {"byte alone", claims(std::nullopt, std::nullopt, 0x57), {ete_utf8}, "cp1252 (language-driver byte 0x57)", true},
        {"utf-8 texts", claims(std::nullopt, std::nullopt, 0), {"SUN", ete_utf8}, "UTF-8 (every text is UTF-8)", false},
        {"empty table", claims(std::nullopt, std::nullopt, 0), {}, "UTF-8 (every text is UTF-8)", false},
        {"unknown byte", claims(std::nullopt, std::nullopt, 0xFE), {ete_utf8}, "UTF-8 (every text is UTF-8)", false},
        {"one text not utf-8", claims(std::nullopt, std::nullopt, 0), {"SUN", ete_cp1252},
         "unknown: 1 text is not UTF-8; name it with --encoding", false},
        {"three texts not utf-8", claims(std::nullopt, std::nullopt, 0), {ete_cp1252, ete_utf8, ete_cp1252, ete_cp1252},
         "unknown: 3 texts are not UTF-8; name it with --encoding", false},
    };
    for (const DecisionCase &c : cases) {
        SCOPED_TRACE(c.name);
        const text::TableEncoding decided = text::decide_table_encoding(c.claims, census_of(c.claims, c.texts));
        EXPECT_EQ(text::describe(decided), c.said);
        // rfind with position 0 can match only at the very start, so this asks whether the
        // sentence begins with "unknown".
        EXPECT_EQ(decided.known(), c.said.rfind("unknown", 0) != 0);
        const auto claimed = text::claimed_encoding(c.claims);
        // This function sees no texts, so it has an answer only where a claim settles the matter,
        // and then it must be the answer that the full decision gave.
        EXPECT_EQ(claimed.has_value(), c.claimed);
        if (claimed) {
            EXPECT_EQ(claimed->name, decided.name);
        }
    }
}

// The doubts expected for one table, in the order they are raised; an empty list means that
// nothing speaks against the claims.
struct DoubtCase {
    const char *name;
    text::EncodingClaims claims;
    std::vector<std::string> texts;
    std::vector<std::string> sentences;
};

TEST(TableEncoding, WhatTheTextsSayAgainstTheClaims) {
    // ASCII texts count for neither side, so "SUN" beside one UTF-8 word still makes "1 text".
    // Valid bytes are not enough to clear a claim: the UTF-8 word is readable as cp1252, yet the
    // claim is doubted because all the texts beyond ASCII are UTF-8. The byte is doubted even
    // where the .cpg has already decided. Two claims that differ matter only when some text is not
    // ASCII: 1252 with 0x65 passes over "SUN" and "STAR", 850 with 0x03 does not pass over 0xE9.
    const DoubtCase cases[] = {
        {"cp1252 claimed, utf-8 stored", claims(std::nullopt, "1252", 0), {"SUN", ete_utf8},
         {"data.cpg (cp1252), but every text that is not ASCII is UTF-8 (1 text): the table looks like UTF-8"}},
        {"utf-8 claimed, latin-1 stored", claims(std::nullopt, "UTF-8", 0), {ete_utf8, ete_cp1252, "SUN", ete_cp1252},
         {"data.cpg (UTF-8), but 2 texts are not UTF-8 (the first: record 2, field 1)"}},
        {"a byte cp1252 leaves undefined", claims(std::nullopt, std::nullopt, 0x03), {ete_cp1252, cp1252_undefined},
         {"the language-driver byte 0x03 (cp1252), but 1 text is not cp1252 (the first: record 2, field 1)"}},
        {"a cut cp932 character", claims("cp932", std::nullopt, 0), {"\x93\xFA\x96", "\x93\xFA"},
         {"--encoding cp932, but 1 text is not cp932 (the first: record 1, field 1)"}},
        {"right cpg, wrong byte", claims(std::nullopt, "UTF-8", 0x02), {ete_utf8},
         {"the language-driver byte 0x02 (cp850), but every text that is not ASCII is UTF-8 (1 text): the table looks like UTF-8"}},
        {"cpg and byte naming nothing known", claims(std::nullopt, "OEM\n", 0xFE), {"SUN"},
         {"data.cpg names \"OEM\", no encoding known here", "the language-driver byte 0xFE names no encoding known here"}},
        {"mixed texts, no claim", claims(std::nullopt, std::nullopt, 0), {"SUN", ete_cp1252, ete_utf8},
         {"the texts mix encodings: 1 text is UTF-8 (the first: record 3, field 1) and 1 text is not (the first: record 2, field 1)"}},
        {"utf-8 among cp850 texts", claims(std::nullopt, std::nullopt, 0x02), {"\x90T\x90", ete_utf8},
         {"the texts mix encodings: 1 text is UTF-8 (the first: record 2, field 1) and 1 text is not (the first: record 1, field 1)"}},
        {"cp850 as claimed", claims(std::nullopt, std::nullopt, 0x02), {"\x90T\x90", "SUN"}, {}},
        {"ascii under any claim", claims(std::nullopt, "1252", 0x65), {"SUN", "STAR"}, {}},
        {"cpg and byte of two code pages", claims(std::nullopt, "850", 0x03), {"SUN", "\xE9T\xE9"},
         {"data.cpg (cp850) and the language-driver byte 0x03 (cp1252) name different encodings: tools that read only "
          "the byte read the texts that are not ASCII otherwise"}},
        {"latin-1 alone, no claim", claims(std::nullopt, std::nullopt, 0), {ete_cp1252}, {}},
        {"utf-8 as claimed", claims(std::nullopt, "UTF-8", 0), {ete_utf8}, {}},
    };
    for (const DoubtCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> said;
        for (const text::EncodingProblem &p : text::encoding_problems(c.claims, census_of(c.claims, c.texts)))
            said.push_back(p.sentence);
        // Whole lists are compared, so a doubt too many, one missing or a changed order fails as
        // surely as a changed word.
        EXPECT_EQ(said, c.sentences);
    }
}

// --- Conversion -----------------------------------------------------------

text::Converter converter(std::string_view to, std::string_view from) {
    // The target comes first, as in iconv_open. An encoding that cannot be opened throws, so the
    // tests can use the result without a check of their own.
    auto opened = text::Converter::open(to, from);
    if (!opened) throw std::runtime_error("iconv cannot convert " + std::string(from) + " to " + std::string(to));
    return std::move(*opened);
}

// Both names go through the same reading of spellings as elsewhere, so "1252" and "utf8" open, and
// an iconv suffix is refused on the source's side too.
TEST(Converter, OpensOnlyBetweenKnownEncodings) {
    EXPECT_FALSE(text::Converter::open("nonsense", "UTF-8").has_value());
    EXPECT_FALSE(text::Converter::open("cp1252", "UTF-8//IGNORE").has_value());
    EXPECT_TRUE(text::Converter::open("1252", "utf8").has_value());
}

struct StrictCase {
    const char *name;
    std::string from, to;
    std::string in;
    std::string out;  // what is appended
    // nullopt when all of the input converts. Otherwise the offset in the input, the length in
    // input bytes, and whether the bytes are no character of the source (true) or a good character
    // that the target lacks (false).
    std::optional<text::Unconvertible> failure;
};

// A strict conversion appends what it converted and names where it stopped:
// at a character the target lacks (its whole length), or at bytes that are
// no character of the source.
TEST(Converter, StrictConversionStopsAtTheFirstCharacterItCannotConvert) {
    // In "a\xC5\x91b" the first byte converts, then a sound two-byte character has no place in
    // cp1252: offset 1, length 2, false. The box drawing character has length 1, as lengths are
    // counted in the source, here cp850. In the last row 0x93 0xFA gives three bytes of UTF-8, and
    // the lone lead byte 0x96 fails at offset 2.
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
        // Text already in the output must survive, and so must what was converted before a
        // failure; a conversion that cleared or overwrote the string would lose "kept:".
        std::string out = "kept:";
        const text::Converted converted = converter(c.to, c.from).convert(c.in, out);
        EXPECT_EQ(out, "kept:" + c.out);
        ASSERT_EQ(converted.failure.has_value(), c.failure.has_value());
        if (c.failure) {
            EXPECT_EQ(converted.failure->at, c.failure->at);
            EXPECT_EQ(converted.failure->length, c.failure->length);
            EXPECT_EQ(converted.failure->in_source, c.failure->in_source);
            // On a failure the count of bytes taken ends exactly where the bad character begins,
            // so a caller can go on from there; otherwise it covers the whole input.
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
    // Three things cp1252 cannot hold, of two, four and one bytes, and each becomes a single mark.
    // The stray 0xE9 must not take the "!" after it along, although in UTF-8 it would announce a
    // longer character.
    const std::string typed = "\xC3\x89T\xC3\x89 \xC5\x90 \xF0\x9F\x98\x80 \xE9!";  // ÉTÉ Ő 😀, a latin-1 é
    const text::Converted converted = into_cp1252.convert_lossy(typed, out);
    EXPECT_EQ(out, "\xC9T\xC9 ? ? ?!");
    EXPECT_EQ(converted.replaced, 3u);
    EXPECT_EQ(converted.taken, typed.size());
    EXPECT_FALSE(converted.failure.has_value());
}

// The two numbers count different things: `width` is bytes of output, `taken` is bytes of input.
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
    // In the first row each character takes two bytes of cp932. Two make 4, a third would make 6
    // and pass the width of 5, so the output stops at 4 bytes with 6 of the 9 input bytes taken.
    // The "{" is 0x7B, the second byte of the middle character. In lossy conversion the mark needs
    // room as well: at width 2 after "ab" it is not written, and its character is not taken.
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
        // Reaching the width is an ordinary end and not a failure; only `taken` shows that some of
        // the text was left over.
        EXPECT_FALSE(converted.failure.has_value());
    }
}

// Output three times the input, from one converter used again and again:
// the room grows as needed, and every call starts from the initial state
// (a stateful target closes each text with its return to ASCII).
TEST(Converter, GrowsItsOutputAndStartsEachTextAfresh) {
    // 100000 bytes of input become 300000 of output, so a buffer sized by the input is too small
    // and has to grow in the middle of a text.
    const std::string cp850(100000, '\xDB');  // █, three bytes in UTF-8
    std::string expected;
    for (size_t k = 0; k < cp850.size(); ++k) expected += "\xE2\x96\x88";
    text::Converter into_utf8 = converter("UTF-8", "cp850");
    for (int round = 0; round < 2; ++round) {
        std::string out;
        EXPECT_EQ(into_utf8.convert(cp850, out).taken, cp850.size());
        EXPECT_EQ(out, expected);
    }
    // ISO-2022-JP switches character sets with escape sequences: ESC $ B opens the Japanese set,
    // "F|" is the character, and ESC ( B goes back to ASCII. If the first call left out that
    // return, it would turn up in front of the "a" of the second.
    text::Converter into_jis = converter("ISO-2022-JP", "UTF-8");
    std::string first, second;
    into_jis.convert("\xE6\x97\xA5", first);  // 日
    into_jis.convert("a", second);
    EXPECT_EQ(first, "\x1b$BF|\x1b(B");
    EXPECT_EQ(second, "a");
}

// --- The terminal -------------------------------------------------------

// Sets the locale variables for one test and puts them back after it.
class TerminalEncoding : public testing::Test {
protected:
    // Values are copied into strings before any variable is unset, since the pointer from getenv
    // need not outlive a change to the environment. Variables that were not set are not recorded,
    // so that they end unset again.
    void SetUp() override {
        for (const char *name : variables)
            if (const char *value = std::getenv(name)) saved_.emplace_back(name, value);
        for (const char *name : variables) unsetenv(name);
        // With a null locale setlocale only asks and changes nothing. The answer is copied because
        // a later call may overwrite the C library's string.
        before_ = std::setlocale(LC_CTYPE, nullptr);
    }
    // All four are unset before the saved ones return, or a variable that only the test had set
    // would leak into the next. The last check makes sure that finding the terminal's encoding
    // left the locale of the process as it was.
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
    // The C library reports plain ASCII for C and POSIX; both are taken as UTF-8 all the same.
    for (const char *locale : {"C", "POSIX", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        setenv("LC_ALL", locale, 1);
        EXPECT_EQ(text::terminal_encoding(), "UTF-8");
    }
}

// A locale that is not installed still names what the terminal shows.
TEST_F(TerminalEncoding, IsTheCodesetANamedLocaleGives) {
    // The variables are not cleared between the steps: each one set outranks those before it,
    // LANG, then LC_CTYPE, then LC_ALL. The codeset is what stands between the dot and the "@". An
    // unknown codeset in LC_ALL gives UTF-8 and does not fall back to the KOI8-R of LC_CTYPE.
    setenv("LANG", "de_DE.ISO-8859-1@euro", 1);
    EXPECT_EQ(text::terminal_encoding(), "ISO-8859-1");
    setenv("LC_CTYPE", "ru_RU.KOI8-R", 1);  // LC_CTYPE before LANG
    EXPECT_EQ(text::terminal_encoding(), "KOI8-R");
    setenv("LC_ALL", "xx_XX.nonsense", 1);
    EXPECT_EQ(text::terminal_encoding(), "UTF-8");
}

// An installed locale whose name says nothing of its codeset: the codeset
// comes from the C library.
TEST_F(TerminalEncoding, IsTheCodesetOfAnInstalledLocale) {
    ScratchDir dir;
    // The slash in the output path makes localedef write a folder there instead of adding to the
    // system's locales, so root is not needed. With -c it writes the locale despite warnings,
    // which is why the file is looked for below and not the exit status.
    const interop::RunResult made =
        interop::run({"localedef", "-c", "-i", "ru_RU", "-f", "KOI8-R", (dir / "plain").string()});
    if (!std::filesystem::exists(dir / "plain" / "LC_CTYPE")) {
        // Where the other tools are required, a missing locale is a failure, so that this test
        // cannot drop out unnoticed.
        if (interop::peers_required()) FAIL() << "localedef could not make a locale: " << made.err;
        GTEST_SKIP() << "localedef could not make a locale (package locales): " << made.err;
    }
    // LOCPATH sends the C library to the scratch folder for its locales. The name "plain" has no
    // dot and no codeset, so KOI8-R can only come from the locale itself.
    setenv("LOCPATH", dir.path().c_str(), 1);
    setenv("LC_ALL", "plain", 1);
    EXPECT_EQ(text::terminal_encoding(), "KOI8-R");
}

// --- Word lists -----------------------------------------------------------

TEST(ListAsUtf8, TakesUtf8AsItIsWithoutACopy) {
    const std::string plain = "sun,star\n\xC3\xA9t\xC3\xA9,summer\n";
    const std::string marked = "\xEF\xBB\xBF" + plain;
    // Pointers, not copies, because the last check compares addresses with the storage of the very
    // strings that were passed in.
    for (const std::string *bytes : {&plain, &marked}) {
        for (const std::string_view encoding : {"", "utf8"}) {
            const auto read = text::list_as_utf8(*bytes, encoding);
            const auto *list = std::get_if<text::ListText>(&read);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->text(), plain);
            EXPECT_FALSE(list->converted());
            // The ends are compared and not the starts, as a byte-order mark moves the start on by
            // three bytes while the end stays in place.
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

std::string utf16le(std::string_view ascii) {
    std::string out;
    // Right for ASCII only: each character becomes its own byte and a zero byte after it, low byte
    // first.
    for (const char c : ascii) out += std::string{c, '\0'};
    return out;
}

TEST(ListAsUtf8, ConvertsUtf16WithAMarkAndANamedEncoding) {
    // Strings with zero bytes inside are built with a length, since a plain literal would end at
    // the first zero. For UTF-16LE named outright, iconv treats the mark as a character, so it
    // must be dropped or the text would begin with EF BB BF.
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
        // The message is built only when the assertion fails. Then the result does hold a
        // ListProblem, and std::get cannot throw.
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
    // Counted from 1; 0 where the encoding's name is at fault and no line of the list is.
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
        // The sentence is compared whole, since it is what tells the user which --encoding to try:
        // cp1252 is offered as an example only when no encoding was named, and the UTF-16
        // sentences give the byte order that was found.
        EXPECT_EQ(problem->sentence(), c.sentence);
    }
}

}  // namespace
