// Tables that `words import` wrote, read back in every tool: a new table
// made by the import, the starter table with a list added, and tables that
// other tools wrote (with the end mark and without) with a list added. Each
// reader must see the records the table library reads, texts compared
// without trailing spaces.
#include "readers.h"
#include "table_file.h"
#include "words_run.h"

#include <gtest/gtest.h>

using namespace interop;

namespace {

// Phrases, quotes, commas and a letter beyond ASCII, as a spreadsheet saves
// them in Windows-1252; every table takes them in Windows-1252, which the
// tools read as the latin-1 the tests compare in.
const std::string list = "Word,Meaning\r\nto run,courir\r\n\"ice cream\",\"glace, vanille\"\r\n\xe9t\xe9,summer\r\n"
                         "\"say \"\"hi\"\"\",greet\r\n";

std::vector<std::filesystem::path> imported_tables(const std::filesystem::path &dir) {
    words_run::write_list(dir, "list.csv", list);
    std::filesystem::copy_file(std::filesystem::path(FIXTURES_DIR) / "vocab10_shapelib.dbf", dir / "marked.dbf");
    std::filesystem::copy_file(std::filesystem::path(FIXTURES_DIR) / "vocab10_noeof_gdal.dbf", dir / "unmarked.dbf");
    if (words_run::run_words(dir, {"new", "--starter", "starter.dbf"}).status != 0) throw std::runtime_error("words new failed");
    std::vector<std::filesystem::path> tables;
    for (const char *name : {"new.dbf", "starter.dbf", "marked.dbf", "unmarked.dbf"}) {
        const RunResult r = words_run::run_words(dir, {"import", "--encoding", "cp1252", "--table-encoding", "cp1252", "list.csv", name});
        if (r.status != 0) throw std::runtime_error(std::string("words import into ") + name + ": " + r.err);
        tables.push_back(dir / name);
    }
    return tables;
}

class ImportedTable : public testing::TestWithParam<Reader> {};

TEST_P(ImportedTable, ReadsAsTheLibraryReadsIt) {
    const Reader &reader = GetParam();
    REQUIRE_PEER(*reader.peer);
    testing_tables::ScratchDir dir;
    const std::vector<std::filesystem::path> tables = imported_tables(dir.path());
    const std::vector<Rows> read = reader.read(tables);
    ASSERT_EQ(read.size(), tables.size());
    for (size_t t = 0; t < tables.size(); ++t) {
        const std::vector<std::vector<std::string>> expected = words_run::read_records(tables[t]);
        ASSERT_EQ(read[t].size(), expected.size()) << tables[t].filename() << ": records " << reader.name << " reads";
        ASSERT_FALSE(expected.empty()) << tables[t].filename() << ": the import wrote no record";
        EXPECT_EQ(expected.back()[0], "SAY \"HI\"") << "the list's last word ends the table";
        for (size_t r = 0; r < expected.size(); ++r) {
            ASSERT_EQ(read[t][r].size(), expected[r].size()) << tables[t].filename() << ", record " << r + 1;
            for (size_t f = 0; f < expected[r].size(); ++f)
                EXPECT_EQ(trim_right(read[t][r][f]), expected[r][f])
                    << tables[t].filename() << ", record " << r + 1 << ", field " << f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, ImportedTable, testing::ValuesIn(readers()), reader_name);

}  // namespace
