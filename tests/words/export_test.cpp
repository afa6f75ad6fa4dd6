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
// quote, a leading "#". TSV quotes the cells that need it, as RFC 4180 has it.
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
                     " #tag\t\"#x\ty\"\n");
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
         "print(json.dumps([[c.strip() for c in row] for row in rows]))",
         (dir / "out.tsv").string()});
    EXPECT_EQ(nlohmann::json::parse(json).get<std::vector<std::vector<std::string>>>(), awkward_cells);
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

}  // namespace
