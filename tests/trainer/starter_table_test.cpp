// The tables the build makes from data/words.txt: byte for byte the table
// the list describes, and readable by a third-party dBASE reader.
#include "table_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>

using namespace testing_tables;

namespace {

// The list's entries, each whole record as the table must hold it.
TableSpec table_from_list() {
    TableSpec spec{.fields = {{"WORD", 'C', 24}, {"MEANING", 'C', 24}}, .end_mark = true};
    std::ifstream in(WORD_LIST);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word, meaning;
        words >> word >> meaning;
        spec.records.push_back(record({24, 24}, {word, meaning}));
    }
    return spec;
}

// The header's date (bytes 1 to 3) is the day the table was built.
void expect_same_table_but_the_date(const std::string &found, const std::string &expected) {
    ASSERT_EQ(found.size(), expected.size());
    EXPECT_EQ(found[0], expected[0]);
    EXPECT_EQ(found.substr(4), expected.substr(4));
}

TEST(StarterTable, HoldsExactlyTheWordList) {
    const TableSpec spec = table_from_list();
    ASSERT_GE(spec.records.size(), 30u);
    expect_same_table_but_the_date(read_file(STARTER_TABLE), table_bytes(spec));
}

TEST(StarterTable, EmptyTableHasTheSameFieldsAndNoRecords) {
    TableSpec spec = table_from_list();
    spec.records.clear();
    expect_same_table_but_the_date(read_file(EMPTY_TABLE), table_bytes(spec));
}

// A third-party reader finds a table by its .dbf extension.
TEST(StarterTable, ThirdPartyReaderReadsTheWords) {
    if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0) {
        if (const char *require = std::getenv("REQUIRE_PEERS"); require != nullptr && std::string(require) == "1")
            FAIL() << "python3-dbfread is not installed";
        GTEST_SKIP() << "python3-dbfread is not installed";
    }
    ScratchDir dir;
    std::filesystem::copy_file(STARTER_TABLE, dir / "words.dbf");
    const std::string command = "/usr/bin/python3 -c 'import sys, dbfread\n"
                                "for r in dbfread.DBF(sys.argv[1]): print(r[\"WORD\"], r[\"MEANING\"])' " +
                                (dir / "words.dbf").string();
    FILE *reader = popen(command.c_str(), "r");
    ASSERT_NE(reader, nullptr);
    std::string listed;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, reader)) > 0;) listed.append(buffer, got);
    ASSERT_EQ(pclose(reader), 0);

    std::string expected;
    std::ifstream in(WORD_LIST);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') expected += line + "\n";
    EXPECT_EQ(listed, expected);
}

}  // namespace
