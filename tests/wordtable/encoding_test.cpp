// The encoding of a table: the .cpg file's line, the language-driver bytes,
// the decision and the doubts about a table's encoding. Tables written by
// Debian's dBASE tools in many code pages show that the names and bytes mean
// what those tools mean by them.
#include "code_page_file.h"
#include "dbf.h"
#include "encoding.h"
#include "encoding_decision.h"
#include "language_driver.h"
#include "peers.h"
#include "table_text.h"
#include "table_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace testing_tables;

namespace {

// A .cpg file as tools write it: one line, with or without its line end
// or a byte-order mark; what names nothing known says nothing.
TEST(CpgFile, NamesTheEncodingOfItsFirstLine) {
    // A bare number is a code page, also behind "ANSI " or between blanks, and 88591 stands for
    // ISO-8859-1. The first line counts even when it is empty, so "\n1252" names nothing. The
    // literal is split after the byte-order mark because \xBF would otherwise take the digits of
    // 1252 into its own escape.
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
        EXPECT_EQ(wordtable::cpg_encoding(c.contents), c.encoding);
    }
}

// What this system writes into a .cpg file, as GDAL and shapelib read it,
// names the encoding again.
TEST(CpgFile, ContentsWrittenForAnEncodingNameItAgain) {
    // The names on the left may be aliases: "windows-1250" is written as "1250" and "latin9" as
    // "885915". Reading gives the canonical name back, so the check below compares with the
    // canonical form and not with the alias.
    const struct {
        std::string_view encoding;
        std::string_view contents;
    } cases[] = {
        {"UTF-8", "UTF-8"}, {"cp1252", "1252"}, {"windows-1250", "1250"}, {"CP850", "850"},
        {"ISO-8859-1", "88591"}, {"latin9", "885915"}, {"KOI8-R", "KOI8-R"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.encoding));
        EXPECT_EQ(wordtable::cpg_contents(c.encoding), c.contents);
        EXPECT_EQ(wordtable::cpg_encoding(c.contents), text::canonical_encoding(c.encoding));
    }
}

// --- Language-driver bytes ------------------------------------------------

TEST(LanguageDriver, NamesTheCodePagesOfTablesFromOtherTools) {
    // Several bytes share a code page: 0x03, 0x57, 0x58 and 0x59 are all cp1252, 0x02 and 0x37 are
    // cp850, and 0x65 and 0x26 are cp866. The way back from an encoding to a byte therefore has to
    // pick one of them.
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
        EXPECT_EQ(wordtable::language_driver_encoding(c.byte), c.encoding);
    }
    EXPECT_EQ(wordtable::language_driver_encoding(0x00), std::nullopt);  // says nothing
    EXPECT_EQ(wordtable::language_driver_encoding(0xFF), std::nullopt);
}

// Every byte that names an encoding names one iconv converts, and the byte
// written for that encoding names it again.
TEST(LanguageDriver, EveryByteKnownRoundTripsThroughTheByteWritten) {
    int known = 0;
    // The counter is an int because a uint8_t would wrap from 0xFF to 0 and the loop would not
    // end.
    for (int byte = 0; byte <= 0xFF; ++byte) {
        const auto encoding = wordtable::language_driver_encoding(static_cast<uint8_t>(byte));
        if (!encoding) continue;
        ++known;
        SCOPED_TRACE(*encoding);
        EXPECT_TRUE(text::encoding_known(*encoding));
        // The byte that comes back may differ from the one put in: 0x57 names cp1252, for which
        // 0x03 is written. Hence the comparison is between encodings, not bytes.
        const auto written = wordtable::language_driver_for(*encoding);
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(wordtable::language_driver_encoding(*written), encoding);
    }
    // The test above lists 22 bytes; without this count the loop could pass by skipping all 256
    // values.
    EXPECT_GE(known, 22);
}

// Zero and nullopt mean different things: UTF-8 has the byte 0, which names no code page when
// read, while ISO-8859-1 and KOI8-R have no byte at all. Aliases are accepted, so "866" gives the
// same 0x65 that reads as cp866.
TEST(LanguageDriver, TheByteForATargetEncoding) {
    EXPECT_EQ(wordtable::language_driver_for("UTF-8"), 0);
    EXPECT_EQ(wordtable::language_driver_for("utf8"), 0);
    EXPECT_EQ(wordtable::language_driver_for("cp850"), 0x02);
    EXPECT_EQ(wordtable::language_driver_for("windows-1252"), 0x03);
    EXPECT_EQ(wordtable::language_driver_for("866"), 0x65);
    EXPECT_EQ(wordtable::language_driver_for("ISO-8859-1"), std::nullopt);
    EXPECT_EQ(wordtable::language_driver_for("KOI8-R"), std::nullopt);
}

// --- Tables written by other tools --------------------------------------------

// The first field of record 1 of the table at `path`, trailing spaces cut.
std::string first_text(const std::filesystem::path &path) {
    DBF table{};
    if (db_open(path.c_str(), &table) == nullptr) throw std::runtime_error("cannot open " + path.string());
    std::string text = db_getd(&table, 0);
    db_close(&table);
    // For a field of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, which
    // leaves the empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// One table for a peer to write: `peer_name` goes to the tool, `word` is stored, and the encoding
// found afterwards has to be `encoding`. The two names can differ, as mac_roman and MACINTOSH do.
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
    // Each word has letters outside ASCII, since ASCII letters are the same bytes in these code
    // pages and would come back right under a wrong one. Some literals are split before a "d"
    // because it is a hex digit and would be read as part of the escape.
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
    // In the script sys.argv[1] is the folder and the rest alternates: the slices from 2 and from
    // 3, in steps of two, are the code pages and the words. One run writes all the tables, named
    // after their code pages.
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
        // Byte 29 of a dBASE header is the language driver. at() throws when the file is shorter
        // than that, and the cast keeps 0xC8 at 200 where char is signed.
        const auto byte = static_cast<uint8_t>(read_file(table).at(29));
        const auto encoding = wordtable::language_driver_encoding(byte);
        ASSERT_TRUE(encoding.has_value()) << "byte " << int{byte};
        EXPECT_EQ(*encoding, w.encoding);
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
        // A new folder for each encoding, since every round writes the same names: list.csv,
        // words.dbf and words.cpg.
        ScratchDir dir;
        write_file(dir / "list.csv", "WORD,MEANING\n" + w.word + ",x\n");  // one column alone is no CSV to GDAL
        interop::run_ok({interop::gdal.program, "-f", "ESRI Shapefile", "-lco", "ENCODING=" + w.peer_name,
                         (dir / "words.dbf").string(), (dir / "list.csv").string()});
        const auto encoding = wordtable::cpg_encoding(read_file(dir / "words.cpg"));
        ASSERT_TRUE(encoding.has_value()) << read_file(dir / "words.cpg");
        EXPECT_EQ(*encoding, w.encoding);
        EXPECT_EQ(text::convert_text(first_text(dir / "words.dbf"), "UTF-8", *encoding), w.word);
    }
}

// --- A table's encoding -------------------------------------------------------

wordtable::TextCensus census_of(const wordtable::EncodingClaims &claims, const std::vector<std::string> &texts) {
    // Records count from 1 and fields from 0, so the second text has the place {2, 0}; the
    // expected sentences count fields from 1 and call it "record 2, field 1".
    wordtable::TextCensus census(claims);
    int32_t record = 1;
    for (const std::string &t : texts) census.add(t, {record++, 0});
    return census;
}

// One word in two encodings. The cp1252 form is not valid UTF-8, because C9 opens a two-byte
// character and T cannot continue it. The UTF-8 form consists of bytes that cp1252 and cp850
// define too, so it converts from either without an error, into wrong letters.
const std::string ete_utf8 = "\xC3\x89T\xC3\x89";  // ÉTÉ
const std::string ete_cp1252 = "\xC9T\xC9";
const std::string cp1252_undefined = "A\x81";      // 0x81 is no character of cp1252

// `cpg` is the contents of the file, not its name, and nullopt stands for no file. The name is
// fixed because the expected sentences quote it; a driver byte of 0 claims nothing.
wordtable::EncodingClaims claims(std::optional<std::string> option, std::optional<std::string> cpg, uint8_t driver) {
    wordtable::EncodingClaims c;
    c.option = std::move(option);
    c.cpg = std::move(cpg);
    c.cpg_name = "data.cpg";
    c.language_driver = driver;
    return c;
}

struct DecisionCase {
    const char *name;
    wordtable::EncodingClaims claims;
    std::vector<std::string> texts;
    std::string said;   // what `words info` says
    bool claimed;       // whether the claims settle it without the texts
};

// The order: the option, a .cpg that names an encoding, a byte that names
// one, then the texts; and the sentence for each.
TEST(TableEncoding, IsDecidedInOrderAndSaidWithItsSource) {
    // The texts do not overrule a claim: a .cpg of UTF-8 over cp1252 bytes still decides for
    // UTF-8. A claim that names nothing known, such as "OEM" or byte 0xFE, passes the decision on
    // to the next source. With no claim left, one text that is not UTF-8 is enough for "unknown",
    // and a table without texts counts as UTF-8.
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
        const wordtable::TableEncoding decided = wordtable::decide_table_encoding(c.claims, census_of(c.claims, c.texts));
        EXPECT_EQ(wordtable::describe(decided), c.said);
        // rfind with position 0 matches at the beginning alone, so known() has to be false exactly
        // for the sentences that begin with "unknown".
        EXPECT_EQ(decided.known(), c.said.rfind("unknown", 0) != 0);
        // This call sees the claims without a census. It has to answer just where the claims
        // suffice, and then with the same name as the full decision.
        const auto claimed = wordtable::claimed_encoding(c.claims);
        EXPECT_EQ(claimed.has_value(), c.claimed);
        if (claimed) {
            EXPECT_EQ(claimed->name, decided.name);
        }
    }
}

struct DoubtCase {
    const char *name;
    wordtable::EncodingClaims claims;
    std::vector<std::string> texts;
    std::vector<std::string> sentences;
};

TEST(TableEncoding, WhatTheTextsSayAgainstTheClaims) {
    // In "utf-8 claimed, latin-1 stored" the texts 2 and 4 fail, so the count is 2 and the place
    // named is record 2. In the cp932 case \x96 is the first byte of a character whose second is
    // gone. The bytes of the UTF-8 word are all valid cp850, so that mix shows through the UTF-8
    // check and not through a failed conversion. A .cpg of 1252 against byte 0x65 raises no doubt
    // while the texts are plain ASCII.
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
        for (const wordtable::EncodingProblem &p : wordtable::encoding_problems(c.claims, census_of(c.claims, c.texts)))
            said.push_back(p.sentence);
        // Whole lists are compared, so the order of the sentences counts, and an empty list
        // demands that no doubt is raised.
        EXPECT_EQ(said, c.sentences);
    }
}

// The texts of a table in a single-byte code page, upper-cased by the table
// of each byte's upper case and converted into UTF-8, against the same
// through iconv text by text: every byte alone, pairs, random texts (bytes
// the page leaves undefined among them). Prints its seed.
TEST(TableTexts, ByteTablesOfSingleByteCodePagesGiveWhatIconvGives) {
    // The seed differs from run to run, and the trace shows it with a failure, so the same texts
    // can be made again by putting that number in here.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (const std::string page : {"cp850", "cp437", "cp1252", "ISO-8859-1", "ISO-8859-15", "KOI8-R", "cp1251"}) {
        SCOPED_TRACE(page);
        wordtable::TableTexts fast(page), slow(page, wordtable::Casing::upper, text::Converter::Lookup::iconv_only);
        // Without these two checks both objects could take the same route, and the comparison
        // would prove nothing.
        ASSERT_TRUE(fast.byte_by_byte());
        ASSERT_FALSE(slow.byte_by_byte());
        std::vector<std::string> texts;
        // 256 single bytes, and for each of them 52 second bytes (0, 5, up to 255), make 13568
        // texts. Zero bytes are among them, so a text's length has to come from the string and not
        // from a terminator.
        for (int first = 0; first < 256; ++first) {
            texts.push_back(std::string(1, static_cast<char>(first)));
            for (int second = 0; second < 256; second += 5) texts.push_back({static_cast<char>(first), static_cast<char>(second)});
        }
        // Lengths run from 0 to 11, the empty text included. About a third of the draws are
        // lower-case ASCII letters, which gives the upper-casing work to do; the others can be any
        // byte.
        for (int n = 0; n < 5000; ++n) {
            std::string stored;
            for (int k = static_cast<int>(random() % 12); k > 0; --k)
                stored += static_cast<char>(random() % 3 == 0 ? 'a' + random() % 26 : random() % 256);
            texts.push_back(stored);
        }
        for (const std::string &stored : texts) {
            SCOPED_TRACE(testing::PrintToString(stored));
            // The outputs start with "x", so if one route overwrote its output instead of
            // appending, the two would differ.
            std::string fast_upper = "x", slow_upper = "x", fast_utf8 = "x", slow_utf8 = "x";
            fast.append_upper(stored, fast_upper);
            slow.append_upper(stored, slow_upper);
            ASSERT_EQ(fast_upper, slow_upper);
            // The outputs are compared whatever was returned, so a text with undefined bytes must
            // leave the same result on both routes.
            ASSERT_EQ(fast.append_utf8(stored, fast_utf8), slow.append_utf8(stored, slow_utf8));
            ASSERT_EQ(fast_utf8, slow_utf8);
        }
    }
}

}  // namespace
