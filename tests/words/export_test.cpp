// `words export`: the exact TSV and CSV it writes, a table TSV cannot
// hold, and the round trip export | import giving the same records.
#include "table_file.h"
#include "words_run.h"

#include <gtest/gtest.h>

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

TEST(Export, TsvRefusesAFieldHoldingATab) {
    ScratchDir dir;
    testing_tables::TableSpec spec{{{"WORD", 'C', 4}, {"MEANING", 'C', 4}}};
    spec.records = {testing_tables::record({4, 4}, {"a\tb", "c"})};
    testing_tables::write_table(dir / "t.d", spec);
    const interop::RunResult r = run_words(dir.path(), {"export", "t.d"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "words: t.d: record 1 holds a tab or a line break, which TSV cannot hold: \"a\\tb\" (export with --csv)\n");
    EXPECT_EQ(run_words(dir.path(), {"export", "--csv", "t.d"}).out, "WORD,MEANING\r\na\tb,c\r\n");
}

TEST(Export, ThroughImportGivesTheSameRecords) {
    ScratchDir dir;
    ASSERT_EQ(run_words(dir.path(), {"new", "--starter", "t.d"}).status, 0);
    write_list(dir.path(), "more.csv", "\"to run, fast\",\"say \"\"hi\"\"\"\n\xc3\xa9t\xc3\xa9,summer time\n# x,y\n");
    ASSERT_EQ(run_words(dir.path(), {"import", "more.csv", "t.d"}).status, 0);
    for (const std::string format : {"--tsv", "--csv"}) {
        SCOPED_TRACE(format);
        const interop::RunResult exported = run_words(dir.path(), {"export", format, "t.d"});
        ASSERT_EQ(exported.status, 0) << exported.err;
        const std::string copy = "u" + format + ".d";
        const interop::RunResult imported = run_words(dir.path(), {"import", format, "-", copy}, exported.out);
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(read_records(dir / copy), read_records(dir / "t.d"));
        EXPECT_EQ(read_records(dir / "t.d").size(), 43u);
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
