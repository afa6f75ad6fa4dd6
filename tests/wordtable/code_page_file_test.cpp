// The .cpg file beside a table: which name it is found under, and what
// reading it gives (its start, nothing, or the error).
#include "code_page_file.h"
#include "table_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

using testing_tables::ScratchDir;
using testing_tables::write_file;

namespace {

struct PathCase {
    const char *name;
    std::string table;                 // in the scratch folder
    std::vector<std::string> present;  // files made there first
    std::string expected;
    // googletest names the instances after this text, so `name` has to be unique and made of
    // letters, digits or underscores.
    friend void PrintTo(const PathCase &c, std::ostream *os) { *os << c.name; }
};

class CodePageFilePath : public testing::TestWithParam<PathCase> {};

TEST_P(CodePageFilePath, IsTheTablesNameWithItsExtension) {
    ScratchDir dir;
    // For the case with a dot in the folder's name alone: cutting at the last dot of the whole
    // path would turn "w.x/data" into "w.cpg".
    std::filesystem::create_directory(dir / "w.x");
    for (const std::string &file : GetParam().present) write_file(dir / file, "850");
    EXPECT_EQ(wordtable::code_page_file_path((dir / GetParam().table).string()), (dir / GetParam().expected).string());
}

// The lower-case extension is the answer when that file exists and also when neither does; the
// upper-case one wins where it stands alone.
INSTANTIATE_TEST_SUITE_P(
    Names, CodePageFilePath,
    testing::Values(PathCase{"ExtensionReplaced", "data.d", {}, "data.cpg"},
                    PathCase{"NoExtension", "t", {}, "t.cpg"},
                    PathCase{"DotInTheFolderOnly", "w.x/data", {}, "w.x/data.cpg"},
                    PathCase{"UpperCaseWhereOnlyThatIsThere", "T.DBF", {"T.CPG"}, "T.CPG"},
                    PathCase{"LowerCaseWhereBothAre", "t.dbf", {"t.cpg", "t.CPG"}, "t.cpg"}),
    testing::PrintToStringParamName());

TEST(ReadCodePageFile, GivesItsStartNothingOrTheError) {
    ScratchDir dir;
    // 7 bytes of name and line end plus 10000 blanks make 10007, of which the reader keeps the
    // first 4096.
    write_file(dir / "long.cpg", "UTF-8\r\n" + std::string(10000, ' '));
    const wordtable::CodePageFile read = wordtable::read_code_page_file((dir / "long.cpg").string());
    EXPECT_EQ(read.error, 0);
    ASSERT_TRUE(read.contents.has_value());
    EXPECT_EQ(read.contents->size(), 4096u);
    EXPECT_TRUE(read.contents->starts_with("UTF-8\r\n"));

    // A missing file is no error: `error` stays 0 and `contents` is unset.
    const wordtable::CodePageFile none = wordtable::read_code_page_file((dir / "none.cpg").string());
    EXPECT_EQ(none.error, 0);
    EXPECT_FALSE(none.contents.has_value());

    // A folder of that name exists but cannot be read as a file, which must not pass for a missing
    // one.
    std::filesystem::create_directory(dir / "folder.cpg");
    const wordtable::CodePageFile folder = wordtable::read_code_page_file((dir / "folder.cpg").string());
    EXPECT_EQ(folder.error, EISDIR);
    EXPECT_FALSE(folder.contents.has_value());
}

}  // namespace
