// The encoding of a table in `words`: what import stores in a table marked
// as a code page (by its language-driver byte, a .cpg file or the option),
// what export gives back, what info names, and what check says of texts
// that contradict the marks or hold control characters.
#include "table_file.h"
#include "test_support/little_endian.h"
#include "words_run.h"

#include <gtest/gtest.h>

using namespace words_run;
using testing_tables::read_file;
using testing_tables::record;
using testing_tables::ScratchDir;
using testing_tables::TableSpec;

namespace {

const std::vector<int> widths{24, 24};
const std::string ete_utf8 = "\xc3\x89T\xc3\x89";  // ÉTÉ
const std::string ete_lower_utf8 = "\xc3\xa9t\xc3\xa9";  // été

// The bytes of record `n` (from 1) of a table of 24-byte word fields.
std::string record_bytes(const std::filesystem::path &table, size_t n) {
    const std::string bytes = read_file(table);
    const size_t data_off = test_support::get_le(bytes, 8, 2);
    return bytes.substr(data_off + (n - 1) * 49, 49);
}

// A table that names its encoding one way or another, and the bytes ÉTÉ
// has in it.
struct MarkedTable {
    const char *name;
    uint8_t driver;
    std::optional<std::string> cpg;
    std::vector<std::string> import_options;
    std::string ete;
    friend void PrintTo(const MarkedTable &t, std::ostream *os) { *os << t.name; }
};

class IntoAMarkedTable : public testing::TestWithParam<MarkedTable> {};

// The word goes in in the table's encoding; a word already there in that
// encoding is found; export gives UTF-8 back.
TEST_P(IntoAMarkedTable, ImportStoresTheTablesBytesAndExportGivesUtf8) {
    const MarkedTable &t = GetParam();
    ScratchDir dir;
    write_table_and_cpg(dir / "t.d", word_table({{"SUN", "SOLEIL"}, {t.ete, "SUMMER"}}, t.driver), t.cpg);
    write_list(dir.path(), "l.tsv", ete_lower_utf8 + "\tsummer\n" + ete_lower_utf8 + "\tsummer time\nsun\tsoleil\n");
    std::vector<std::string> args{"import"};
    args.insert(args.end(), t.import_options.begin(), t.import_options.end());
    args.insert(args.end(), {"l.tsv", "t.d"});
    const interop::RunResult r = run_words(dir.path(), args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "added 1 word to t.d (2 already there)\n"
                     "the first line was taken as a word: " + ete_utf8 + " = SUMMER (--header if it names the columns)\n");
    EXPECT_EQ(record_bytes(dir / "t.d", 3), record(widths, {t.ete, "SUMMER TIME"}));
    if (t.cpg) {
        EXPECT_EQ(read_file(dir / "t.cpg"), *t.cpg) << "import changed the .cpg file";
    }

    std::vector<std::string> export_args{"export", "t.d"};
    if (!t.import_options.empty()) export_args = {"export", "--encoding", t.import_options[1], "t.d"};
    const interop::RunResult exported = run_words(dir.path(), export_args);
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "WORD\tMEANING\nSUN\tSOLEIL\n" + ete_utf8 + "\tSUMMER\n" + ete_utf8 + "\tSUMMER TIME\n");
}

INSTANTIATE_TEST_SUITE_P(
    Marks, IntoAMarkedTable,
    testing::Values(MarkedTable{"language_driver_byte_cp850", 0x02, std::nullopt, {}, "\x90T\x90"},
                    MarkedTable{"cpg_file_1252", 0x00, "1252", {}, "\xc9T\xc9"},
                    MarkedTable{"cpg_file_over_the_byte", 0x02, "ANSI 1252\r\n", {}, "\xc9T\xc9"},
                    MarkedTable{"option_over_the_byte", 0x03, std::nullopt, {"--table-encoding", "IBM850"}, "\x90T\x90"},
                    MarkedTable{"cpg_file_utf8", 0x02, "UTF-8", {}, ete_utf8},
                    MarkedTable{"unmarked_utf8", 0x00, std::nullopt, {}, ete_utf8}),
    [](const testing::TestParamInfo<MarkedTable> &marked) { return std::string(marked.param.name); });

// In cp850 a field of 24 bytes holds 24 letters é; the euro sign is no
// character of cp850, and a letter whose upper case cp850 has not (ÿ) is
// stored as typed; a word another tool stored in lower case is found.
TEST(Import, IntoACodePageTableCountsItsBytesAndNamesWhatItCannotHold) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", word_table({{"\x82t\x82", "summer"}}, 0x02));  // été, as a tool stores it
    const std::string before = read_file(dir / "t.d");
    std::string e24, upper_e24;
    for (int i = 0; i < 24; ++i) e24 += "\xc3\xa9", upper_e24 += "\xc3\x89";
    write_list(dir.path(), "l.tsv",
               e24 + "\tlong\neuro\t\xe2\x82\xac\n\xc3\xbf\tdry\n" + ete_utf8 + "\tSUMMER\n");
    const interop::RunResult refused = run_words(dir.path(), {"import", "l.tsv", "t.d"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "words: l.tsv:2: a character cp850 cannot hold (\"\xe2\x82\xac\") in the meaning: \"\xe2\x82\xac\"\n"
                           "words: l.tsv: 1 bad line; nothing imported into t.d\n");
    EXPECT_EQ(read_file(dir / "t.d"), before);

    const interop::RunResult skipped = run_words(dir.path(), {"import", "--skip-bad", "l.tsv", "t.d"});
    ASSERT_EQ(skipped.status, 0) << skipped.err;
    EXPECT_EQ(skipped.out, "added 2 words to t.d (1 already there, 1 bad line skipped)\n"
                           "the first line was taken as a word: " + upper_e24 + " = LONG (--header if it names the columns)\n");
    EXPECT_EQ(record_bytes(dir / "t.d", 2), record(widths, {std::string(24, '\x90'), "LONG"}));
    EXPECT_EQ(record_bytes(dir / "t.d", 3), record(widths, {"\x98", "DRY"}));
}

// A text that is no text of the table's encoding is exported with "?" for
// what is not; the texts of a table of unknown encoding go out byte for
// byte. Both say so, and the status says the export is not sure.
TEST(Export, WarnsOfTextsItCannotGiveAsUtf8) {
    ScratchDir dir;
    testing_tables::write_table(dir / "cp.d", word_table({{"\xc9T\xc9", "A\x81" "B"}}));
    testing_tables::write_file(dir / "cp.cpg", "1252");
    const interop::RunResult cp = run_words(dir.path(), {"export", "cp.d"});
    EXPECT_EQ(cp.status, 3);
    EXPECT_EQ(cp.out, "WORD\tMEANING\n" + ete_utf8 + "\tA?B\n");
    EXPECT_EQ(cp.err, "words: warning: cp.d: record 1, field 2 is not cp1252 throughout: \"A\\x81B\", exported with ? for "
                      "what is not\n");

    testing_tables::write_table(dir / "unknown.d", word_table({{"\xc9T\xc9", "SUMMER"}, {"SUN", "SOLEIL"}}));
    const interop::RunResult unknown = run_words(dir.path(), {"export", "unknown.d"});
    EXPECT_EQ(unknown.status, 3);
    EXPECT_EQ(unknown.out, "WORD\tMEANING\n\xc9T\xc9\tSUMMER\nSUN\tSOLEIL\n");
    EXPECT_EQ(unknown.err, "words: warning: unknown.d: 1 text is not UTF-8 and the table's encoding is unknown: exported "
                           "byte for byte; name it with --encoding\n");
    const interop::RunResult named = run_words(dir.path(), {"export", "--encoding", "latin1", "unknown.d"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, "WORD\tMEANING\n" + ete_utf8 + "\tSUMMER\nSUN\tSOLEIL\n");
}

struct InfoCase {
    const char *name;
    TableSpec table;
    std::optional<std::string> cpg;
    std::vector<std::string> options;
    std::string encoding;  // info's last line
    friend void PrintTo(const InfoCase &c, std::ostream *os) { *os << c.name; }
};

class Info : public testing::TestWithParam<InfoCase> {};

TEST_P(Info, NamesTheEncodingAndWhereItCameFrom) {
    const InfoCase &c = GetParam();
    ScratchDir dir;
    write_table_and_cpg(dir / "t.d", c.table, c.cpg);
    std::vector<std::string> args{"info"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("t.d");
    const interop::RunResult r = run_words(dir.path(), args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.ends_with("\nencoding " + c.encoding + "\n")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, Info,
    testing::Values(
        InfoCase{"language_driver_byte", word_table({{"\x90T\x90", "X"}}, 0x02), std::nullopt, {},
                 "cp850 (language-driver byte 0x02)"},
        InfoCase{"cpg_file", word_table({}, 0x02), "CP1252\n", {}, "cp1252 (t.cpg)"},
        InfoCase{"option", word_table({}, 0x02), "UTF-8", {"--encoding", "latin1"}, "ISO-8859-1 (--encoding)"},
        InfoCase{"utf8_texts", word_table({{ete_utf8, "X"}}), std::nullopt, {}, "UTF-8 (every text is UTF-8)"},
        InfoCase{"unknown", word_table({{"\xc9T\xc9", "\xe9t\xe9"}, {"SUN", "X"}}), std::nullopt, {},
                 "unknown: 2 texts are not UTF-8; name it with --encoding"},
        InfoCase{"cpg_naming_nothing_known", word_table({{"SUN", "X"}}), "OEM", {}, "UTF-8 (every text is UTF-8)"}),
    [](const testing::TestParamInfo<InfoCase> &c) { return std::string(c.param.name); });

TEST(Info, RefusesAnEncodingNoTableCanBeIn) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", word_table({}));
    const interop::RunResult unknown = run_words(dir.path(), {"info", "--encoding", "klingon", "t.d"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "words: --encoding: no encoding named \"klingon\" is known here (iconv --list names those that "
                           "are)\nwords: try 'words --help'\n");
    const interop::RunResult utf16 = run_words(dir.path(), {"info", "--encoding=UTF-16", "t.d"});
    EXPECT_EQ(utf16.status, 2);
    EXPECT_TRUE(utf16.err.starts_with("words: --encoding: a table cannot be in UTF-16: ")) << utf16.err;
}

struct CheckCase {
    const char *name;
    TableSpec table;
    std::optional<std::string> cpg;
    std::vector<std::string> report;  // each line after "t.d: "
    friend void PrintTo(const CheckCase &c, std::ostream *os) { *os << c.name; }
};

class CheckTexts : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckTexts, ReportsControlCharactersAndTextsAgainstTheMarks) {
    const CheckCase &c = GetParam();
    ScratchDir dir;
    write_table_and_cpg(dir / "t.d", c.table, c.cpg);
    const std::string before = read_file(dir / "t.d");
    std::string report;
    for (const std::string &line : c.report) report += "t.d: " + line + "\n";
    const interop::RunResult r = run_words(dir.path(), {"check", "t.d"});
    EXPECT_EQ(r.out, report);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, c.report == std::vector<std::string>{"no problems found"} ? 0 : 1);
    EXPECT_EQ(read_file(dir / "t.d"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, CheckTexts,
    testing::Values(
        // An arrow key typed into an older trainer, a tab another tool
        // stored, a C1 control in UTF-8.
        CheckCase{"control_characters",
                  word_table({{"GRE\x1b[DX", "GREEN"}, {"A", "B\tC"}, {"M\xc2\x9bN", "X"}}),
                  std::nullopt,
                  {"3 texts hold control characters, which the trainer shows as ?: record 1, field 1 \"GRE\\x1b[DX\"; "
                   "record 2, field 2 \"B\\tC\"; record 3, field 1 \"M\\u009bN\""}},
        // Bytes 0x80 to 0x9F are letters in cp850 (0x85 is à) and in cp1252.
        CheckCase{"code_page_letters_are_no_controls", word_table({{"\x85", "\x90T\x90"}}, 0x02), std::nullopt,
                  {"no problems found"}},
        CheckCase{"c1_of_iso_8859_1", word_table({{"A\x85" "B", "X"}}), "ISO-8859-1",
                  {"1 text holds control characters, which the trainer shows as ?: record 1, field 1 \"A\\u0085B\""}},
        CheckCase{"utf8_imported_into_a_latin1_table", word_table({{"\xc9T\xc9", "X"}, {ete_utf8, "Y"}}), std::nullopt,
                  {"the texts mix encodings: 1 text is UTF-8 (the first: record 2, field 1) and 1 text is not (the first: "
                   "record 1, field 1)"}},
        CheckCase{"cpg_says_utf8", word_table({{"\xc9T\xc9", "X"}}), "UTF-8",
                  {"t.cpg (UTF-8), but 1 text is not UTF-8 (the first: record 1, field 1)"}},
        CheckCase{"byte_says_cp1252_of_utf8", word_table({{ete_utf8, "X"}}, 0x03), std::nullopt,
                  {"the language-driver byte 0x03 (cp1252), but every text that is not ASCII is UTF-8 (1 text): the "
                   "table looks like UTF-8"}}),
    [](const testing::TestParamInfo<CheckCase> &c) { return std::string(c.param.name); });

// The option is a claim of its own: a table read as cp1252 whose texts are
// valid UTF-8 is doubted.
TEST(CheckTexts, JudgesTheOptionAsAClaim) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", word_table({{ete_utf8, "X"}}));
    EXPECT_EQ(run_words(dir.path(), {"check", "t.d"}).out, "t.d: no problems found\n");
    const interop::RunResult r = run_words(dir.path(), {"check", "--encoding", "cp1252", "t.d"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "t.d: --encoding cp1252, but every text that is not ASCII is UTF-8 (1 text): the table looks like "
                     "UTF-8\n");
}

// A table of many pieces of records exported: its lines in record order,
// the texts with ? named in that order, the first hundred, and the rest
// counted; cells that need quotes in some pieces only, where the others'
// cells go out as they are.
TEST(Export, WritesALargeTableInRecordOrder) {
    constexpr int records = 300000, every = 2000;
    std::vector<std::vector<std::string>> words;
    std::string expected = "WORD,MEANING\r\n", warnings;
    for (int n = 1; n <= records; ++n) {
        std::string word = "W" + std::to_string(n), meaning = n % 70001 == 0 ? "A, B" : "M" + std::to_string(n);
        std::string shown = n % 70001 == 0 ? "\"A, B\"" : meaning;
        if (n % every == 0) {
            meaning = "A\x81" + std::to_string(n);
            shown = "A?" + std::to_string(n);
            if (n / every <= 100)
                warnings += "words: warning: cp.d: record " + std::to_string(n) + ", field 2 is not cp1252 throughout: \"A\\x81" +
                            std::to_string(n) + "\", exported with ? for what is not\n";
        }
        expected += word + "," + shown + "\r\n";
        words.push_back({word, meaning});
    }
    warnings += "words: warning: cp.d: 50 more texts with ? for what is not cp1252\n";
    ScratchDir dir;
    testing_tables::write_table(dir / "cp.d", word_table(words));
    testing_tables::write_file(dir / "cp.cpg", "1252");
    const interop::RunResult r = run_words(dir.path(), {"export", "--csv", "cp.d"});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.out == expected) << "the lines differ";
    EXPECT_EQ(r.err, warnings);
}

// A table large enough to be checked in parts, a thread each where the
// machine has the processors: what the parts find is named as one pass in
// record order would name it, the first ten of each kind and the counts of
// all (the same report on a machine of one processor).
TEST(CheckTexts, NamesWhatALargeTableHoldsInRecordOrder) {
    constexpr int records = 600000, every = 50000;
    auto words = std::vector<std::vector<std::string>>();
    words.reserve(records);
    for (int n = 1; n <= records; ++n) words.push_back({"W" + std::to_string(n), "M" + std::to_string(n)});
    std::string deleted = "12 records marked deleted (the trainer shows them): ";
    std::string controls = "12 texts hold control characters, which the trainer shows as ?: ";
    for (int k = 0; k < 12; ++k) {
        const int gone = 7 + k * every, tabbed = every - 1 + k * every;
        words[static_cast<size_t>(tabbed - 1)][1] = "M\t" + std::to_string(tabbed);
        if (k < 10) {
            deleted += (k > 0 ? ", " : "") + std::to_string(gone);
            controls += (k > 0 ? "; " : "") + std::string("record ") + std::to_string(tabbed) + ", field 2 \"M\\t" +
                        std::to_string(tabbed) + "\"";
        }
    }
    words[19][0] = ete_utf8;
    words[500000 - 1][0] = "\xc9T\xc9";  // latin-1, far after it
    testing_tables::TableSpec spec = word_table(words);
    for (int k = 0; k < 12; ++k) spec.records[static_cast<size_t>(6 + k * every)][0] = '*';
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", spec);
    const interop::RunResult r = run_words(dir.path(), {"check", "t.d"});
    EXPECT_EQ(r.out, "t.d: " + deleted + ", ...\nt.d: " + controls + "; ...\n" +
                         "t.d: the texts mix encodings: 1 text is UTF-8 (the first: record 20, field 1) and 1 text is not "
                         "(the first: record 500000, field 1)\n");
    EXPECT_EQ(r.status, 1);
}

}  // namespace
