// `words export`: the exact TSV and CSV it writes, quoted where a cell needs
// it and read back by another TSV reader, and the round trip export | import
// giving the same records, or naming the texts import does not take.
#include "table_file.h"
#include "words_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace words_run;
using testing_tables::ScratchDir;

namespace {

testing_tables::TableSpec small_table() {
    testing_tables::TableSpec spec{{{"WORD", 'C', 12}, {"MEANING", 'C', 12}, {"QTY", 'N', 3}}};
    const std::vector<int> widths{12, 12, 3};
    spec.records = {testing_tables::record(widths, {"TO RUN", "COURIR", "  7"}),
                    testing_tables::record(widths, {"SAY \"HI\"", "A, B", ""}, '*')};
    spec.end_mark = true;
    return spec;
}

TEST(Export, WritesTsvAndQuotedCsvWithTheFieldNamesFirst) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", small_table());
    const interop::RunResult tsv = run_words(dir.path(), {"export", "t.d"});
    EXPECT_EQ(tsv.status, 0) << tsv.err;
    EXPECT_EQ(tsv.out, "WORD\tMEANING\tQTY\nTO RUN\tCOURIR\t  7\nSAY \"HI\"\tA, B\t\n");
    const interop::RunResult csv = run_words(dir.path(), {"export", "--csv", "t.d"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out, "WORD,MEANING,QTY\r\nTO RUN,COURIR,  7\r\n\"SAY \"\"HI\"\"\",\"A, B\",\r\n");
}

// Texts a third-party tool may have stored: a tab, a line break, a leading
// quote, a leading "#". TSV quotes the cells that need it, as RFC 4180 has
// it, and a first cell beginning with "#", which would make a comment line.
testing_tables::TableSpec awkward_table() {
    testing_tables::TableSpec spec{{{"WORD", 'C', 10}, {"MEANING", 'C', 10}}};
    const std::vector<int> widths{10, 10};
    spec.records = {testing_tables::record(widths, {"a\tb", "two\nlines"}),
                    testing_tables::record(widths, {"\"hi\" said", "5\" disk"}),
                    testing_tables::record(widths, {"#tag", "#x\ty"})};
    return spec;
}

const std::vector<std::vector<std::string>> awkward_cells{
    {"WORD", "MEANING"}, {"a\tb", "two\nlines"}, {"\"hi\" said", "5\" disk"}, {"#tag", "#x\ty"}};

TEST(Export, TsvQuotesACellWithATabALineBreakOrALeadingQuote) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", awkward_table());
    const interop::RunResult r = run_words(dir.path(), {"export", "t.d"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "WORD\tMEANING\n"
                     "\"a\tb\"\t\"two\nlines\"\n"
                     "\"\"\"hi\"\" said\"\t5\" disk\n"
                     "\"#tag\"\t\"#x\ty\"\n");
    EXPECT_EQ(run_words(dir.path(), {"export", "--csv", "t.d"}).out,
              "WORD,MEANING\r\na\tb,\"two\nlines\"\r\n\"\"\"hi\"\" said\",\"5\"\" disk\"\r\n#tag,#x\ty\r\n");
}

const interop::Peer python_csv{"Python's csv module", "python3", "/usr/bin/python3", {"-c", "import csv"}};

// Another TSV reader: Python's csv module with a tab as the delimiter.
TEST(Export, TsvReadsBackInPythonsCsvModule) {
    REQUIRE_PEER(python_csv);
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", awkward_table());
    testing_tables::write_file(dir / "out.tsv", run_words(dir.path(), {"export", "t.d"}).out);
    const std::string json = interop::run_ok(
        {python_csv.program, "-c",
         "import csv, json, sys\n"
         "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8'), delimiter='\\t'))\n"
         "print(json.dumps(rows))",
         (dir / "out.tsv").string()});
    EXPECT_EQ(nlohmann::json::parse(json).get<std::vector<std::vector<std::string>>>(), awkward_cells);
}

// --no-header leaves the field names out; --tsv --plain writes every cell as
// it is, for readers that take TSV literally, and refuses, writing nothing,
// a table holding a text that no such reader could read back.
TEST(Export, NoHeaderAndPlainTsv) {
    ScratchDir dir;
    testing_tables::TableSpec spec{{{"WORD", 'C', 10}, {"MEANING", 'C', 10}}};
    spec.records = {testing_tables::record({10, 10}, {"\"OUI\"", "YES"}), testing_tables::record({10, 10}, {"#TAG", "A, B"})};
    testing_tables::write_table(dir / "t.d", spec);
    EXPECT_EQ(run_words(dir.path(), {"export", "--no-header", "t.d"}).out, "\"\"\"OUI\"\"\"\tYES\n\"#TAG\"\tA, B\n");
    EXPECT_EQ(run_words(dir.path(), {"export", "--csv", "--no-header", "t.d"}).out,
              "\"\"\"OUI\"\"\",YES\r\n#TAG,\"A, B\"\r\n");
    const interop::RunResult plain = run_words(dir.path(), {"export", "--tsv", "--plain", "--no-header", "t.d"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "\"OUI\"\tYES\n#TAG\tA, B\n");

    testing_tables::write_table(dir / "awkward.d", awkward_table());
    const interop::RunResult refused = run_words(dir.path(), {"export", "--plain", "awkward.d"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "words: awkward.d: record 1, field 1 holds a tab or a line break, which a plain list "
                           "cannot hold: export it without --plain\n");
    const interop::RunResult with_csv = run_words(dir.path(), {"export", "--csv", "--plain", "t.d"});
    EXPECT_EQ(with_csv.status, 2);
    EXPECT_NE(with_csv.err.find("--plain goes with --tsv"), std::string::npos) << with_csv.err;
}

// A cell a spreadsheet would run as a formula gets a leading ' with
// --safe-for-spreadsheets, and is quoted where it then must be; without it,
// every cell is written as it is.
TEST(Export, SafeForSpreadsheetsGuardsFormulaCells) {
    ScratchDir dir;
    testing_tables::TableSpec spec{{{"WORD", 'C', 10}, {"MEANING", 'C', 10}}};
    const std::vector<int> widths{10, 10};
    spec.records = {testing_tables::record(widths, {"=1+2", "+33 1"}), testing_tables::record(widths, {"-X", "@SUM(A1)"}),
                    testing_tables::record(widths, {"A=B", "=1,2"})};
    testing_tables::write_table(dir / "t.d", spec);
    const interop::RunResult safe = run_words(dir.path(), {"export", "--csv", "--safe-for-spreadsheets", "t.d"});
    EXPECT_EQ(safe.status, 0) << safe.err;
    EXPECT_EQ(safe.out, "WORD,MEANING\r\n'=1+2,'+33 1\r\n'-X,'@SUM(A1)\r\nA=B,\"'=1,2\"\r\n");
    EXPECT_EQ(run_words(dir.path(), {"export", "--csv", "t.d"}).out,
              "WORD,MEANING\r\n=1+2,+33 1\r\n-X,@SUM(A1)\r\nA=B,\"=1,2\"\r\n");
    EXPECT_EQ(run_words(dir.path(), {"export", "--safe-for-spreadsheets", "--no-header", "t.d"}).out,
              "'=1+2\t'+33 1\n'-X\t'@SUM(A1)\nA=B\t'=1,2\n");
}

// On a terminal, texts and field names from the file show their control
// characters as "?", so that a table cannot drive the terminal; into a pipe
// the export stays byte for byte.
TEST(Export, ControlCharactersShowAsQuestionMarksOnATerminalOnly) {
    ScratchDir dir;
    testing_tables::TableSpec spec{{{"W\x1bRD", 'C', 12}, {"MEANING", 'C', 12}}};
    spec.records = {testing_tables::record({12, 12}, {"A\x1b[31mB", "\xc2\x9b" "2J"})};
    testing_tables::write_table(dir / "t.d", spec);
    EXPECT_EQ(run_words(dir.path(), {"export", "t.d"}).out, "W\x1bRD\tMEANING\nA\x1b[31mB\t\xc2\x9b" "2J\n");
    const auto exported = start_words(dir.path(), console_program::Console::terminal, {"export", "t.d"});
    EXPECT_TRUE(exported->expect("W?RD\tMEANING"));
    EXPECT_TRUE(exported->expect("A?[31mB\t?2J"));
    EXPECT_EQ(exported->exit_status(), 0);
    EXPECT_EQ(exported->output().find('\x1b'), std::string::npos);
    const auto info = start_words(dir.path(), console_program::Console::terminal, {"info", "t.d"});
    EXPECT_TRUE(info->expect("  W?RD C 12"));
    EXPECT_EQ(info->exit_status(), 0);
    EXPECT_EQ(info->output().find('\x1b'), std::string::npos);
}

// The round trip of texts import does not take: the quoted tab and line
// break are named, nothing is written.
TEST(Export, ThroughImportRefusesTheTextsImportDoesNotTake) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", awkward_table());
    const interop::RunResult imported = run_words(dir.path(), {"import", "-", "u.d"}, run_words(dir.path(), {"export", "t.d"}).out);
    EXPECT_EQ(imported.status, 1);
    EXPECT_EQ(imported.err, "words: (standard input):2: a tab in the word: \"a\\tb\"\n"
                            "words: (standard input):2: a line break in the meaning: \"two\\nlines\"\n"
                            "words: (standard input):5: a tab in the meaning: \"#x\\ty\"\n"
                            "words: (standard input): 2 bad lines; nothing imported into u.d\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "u.d"));
}

TEST(Export, ThroughImportGivesTheSameRecords) {
    ScratchDir dir;
    ASSERT_EQ(run_words(dir.path(), {"new", "--starter", "t.d"}).status, 0);
    write_list(dir.path(), "more.csv",
               "\"to run, fast\",\"say \"\"hi\"\"\"\n\xc3\xa9t\xc3\xa9,summer time\n# x,y\n\"\"\"quoted\"\" first\",#sharp\n");
    ASSERT_EQ(run_words(dir.path(), {"import", "more.csv", "t.d"}).status, 0);
    for (const std::string format : {"--tsv", "--csv"}) {
        SCOPED_TRACE(format);
        const interop::RunResult exported = run_words(dir.path(), {"export", format, "t.d"});
        ASSERT_EQ(exported.status, 0) << exported.err;
        const std::string copy = "u" + format + ".d";
        const interop::RunResult imported = run_words(dir.path(), {"import", format, "-", copy}, exported.out);
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(read_records(dir / copy), read_records(dir / "t.d"));
        EXPECT_EQ(read_records(dir / "t.d").size(), 44u);
    }
}

// A "C" field of 280 bytes, the width's high byte in the decimal byte as
// some tools store it: exported whole, and imported again as the same pair.
TEST(Export, ALongCharacterFieldWholeAndBackAsTheSamePair) {
    ScratchDir dir;
    std::string word;
    for (int i = 0; word.size() < 280; ++i) word += static_cast<char>('A' + i % 26);
    testing_tables::TableSpec spec{{{"WORD", 'C', 280 % 256, 280 / 256}, {"MEANING", 'C', 24}}};
    spec.records = {testing_tables::record({280, 24}, {word, "LONG"})};
    testing_tables::write_table(dir / "t.d", spec);
    const std::string before = testing_tables::read_file(dir / "t.d");
    for (const std::string format : {"--tsv", "--csv"}) {
        SCOPED_TRACE(format);
        const interop::RunResult exported = run_words(dir.path(), {"export", format, "t.d"});
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(exported.out, format == "--tsv" ? "WORD\tMEANING\n" + word + "\tLONG\n" : "WORD,MEANING\r\n" + word + ",LONG\r\n");
        const interop::RunResult imported = run_words(dir.path(), {"import", format, "-", "t.d"}, exported.out);
        EXPECT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(imported.out, "added 0 words to t.d (1 already there)\n");
        EXPECT_EQ(testing_tables::read_file(dir / "t.d"), before);
    }
}

}  // namespace

namespace {

// Texts a list format must carry through: commas, quotes, a semicolon,
// a backslash before a t that a reader could take for a tab, "#" first,
// spaces around (trimmed on the way in), letters beyond ASCII.
const std::string awkward_list = "\"to run, fast\",\"say \"\"hi\"\"\"\n"
                                 "C:\\temp,\\t is no tab\n"
                                 "#first,\"# too\"\n"
                                 "  spaced  ,  out  \n"
                                 "\xc3\xa9t\xc3\xa9,\xc3\x84rger; \xc3\x96lung\n"
                                 "\"\"\"quoted\"\" first\",x\n";

class RoundTrip : public testing::TestWithParam<const char *> {};

// A table words made in each encoding: export | import - into a new table
// in the same encoding gives the same bytes, and into a UTF-8 table the same
// texts.
TEST_P(RoundTrip, ExportThroughImportGivesTheSameRecords) {
    const std::string encoding = GetParam();
    ScratchDir dir;
    write_list(dir.path(), "awkward.csv", awkward_list);
    const interop::RunResult made = run_words(dir.path(), {"import", "--table-encoding", encoding, "awkward.csv", "t.d"});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(read_records(dir / "t.d").size(), 6u);
    for (const std::vector<std::string> &format : {std::vector<std::string>{}, {"--csv"}}) {
        SCOPED_TRACE(format.empty() ? "tsv" : "csv");
        std::vector<std::string> export_args{"export"};
        export_args.insert(export_args.end(), format.begin(), format.end());
        export_args.push_back("t.d");
        const interop::RunResult exported = run_words(dir.path(), export_args);
        ASSERT_EQ(exported.status, 0) << exported.err;

        std::vector<std::string> import_args{"import"};
        import_args.insert(import_args.end(), format.begin(), format.end());
        import_args.insert(import_args.end(), {"--table-encoding", encoding, "-", "same.d"});
        const interop::RunResult same = run_words(dir.path(), import_args, exported.out);
        ASSERT_EQ(same.status, 0) << same.err;
        EXPECT_EQ(read_records(dir / "same.d"), read_records(dir / "t.d"));
        EXPECT_EQ(testing_tables::read_file(dir / "same.d")[29], testing_tables::read_file(dir / "t.d")[29]);

        import_args.erase(import_args.end() - 4, import_args.end() - 2);
        import_args.back() = "utf8.d";
        ASSERT_EQ(run_words(dir.path(), import_args, exported.out).status, 0);
        export_args.back() = "utf8.d";
        EXPECT_EQ(run_words(dir.path(), export_args).out, exported.out);
        for (const char *table : {"same.d", "utf8.d"}) std::filesystem::remove(dir / table);
        std::filesystem::remove(dir / "same.cpg");
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, RoundTrip, testing::Values("cp850", "cp1252", "UTF-8"),
                         [](const testing::TestParamInfo<const char *> &e) {
                             std::string name = e.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// A table another tool wrote (here in cp850) may hold what word entry would
// not have stored: its lower case is upper-cased and its spaces in front
// trimmed on the way back, and a text holding a tab is exported quoted and
// refused by the import unless --skip-bad.
TEST(RoundTrip, ATableAnotherToolWroteComesBackAsWordEntryWouldStoreIt) {
    ScratchDir dir;
    testing_tables::TableSpec spec{{{"WORD", 'C', 24}, {"MEANING", 'C', 24}}};
    for (const std::vector<std::string> &r : std::vector<std::vector<std::string>>{
             {"\x82t\x82", "summer"}, {"  indented", "x"}, {"a\tb", "tab"}, {"#x", "\x8erger, \x99lung"}})
        spec.records.push_back(testing_tables::record({24, 24}, r));
    spec.language_driver = 0x02;  // cp850
    testing_tables::write_table(dir / "t.dbf", spec);
    const interop::RunResult exported = run_words(dir.path(), {"export", "t.dbf"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out,
              "WORD\tMEANING\n\xc3\xa9t\xc3\xa9\tsummer\n  indented\tx\n\"a\tb\"\ttab\n\"#x\"\t\xc3\x84rger, \xc3\x96lung\n");

    const interop::RunResult refused = run_words(dir.path(), {"import", "-", "u.d"}, exported.out);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "words: (standard input):4: a tab in the word: \"a\\tb\"\n"
                           "words: (standard input): 1 bad line; nothing imported into u.d\n");
    const interop::RunResult skipped = run_words(dir.path(), {"import", "--skip-bad", "-", "u.d"}, exported.out);
    ASSERT_EQ(skipped.status, 0) << skipped.err;
    EXPECT_EQ(skipped.out, "added 3 words to u.d (0 already there, 1 bad line skipped)\n");
    EXPECT_EQ(run_words(dir.path(), {"export", "u.d"}).out,
              "WORD\tMEANING\n\xc3\x89T\xc3\x89\tSUMMER\nINDENTED\tX\n\"#X\"\t\xc3\x84RGER, \xc3\x96LUNG\n");
}

}  // namespace
