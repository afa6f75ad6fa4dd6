// A UTF-8 word table opened in the spreadsheet of an office suite, headless,
// as docs/interoperation.md says: its dBASE import reads a table as an old
// DOS code page unless the character set is given, so the option the
// documentation names is the one that makes the texts come out right.
#include "peers.h"
#include "table_file.h"
#include "words_run.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace interop;

namespace {

const Peer spreadsheet{"LibreOffice Calc", "libreoffice-calc-nogui and libreoffice-base-drivers", "soffice",
                       {"--version"}};

// The office suite's CSV of `table`, read with the import options `infilter`
// (none when empty), written as UTF-8 with commas and double quotes.
std::string converted(const std::filesystem::path &dir, const std::string &table, const std::string &infilter) {
    std::vector<std::string> argv{"soffice", "-env:UserInstallation=file://" + (dir / "profile").string(), "--headless"};
    if (!infilter.empty()) argv.push_back("--infilter=" + infilter);
    const std::filesystem::path out = dir / ("out" + std::to_string(infilter.size()));
    argv.insert(argv.end(), {"--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", out.string(),
                             (dir / table).string()});
    run_ok(argv);
    return testing_tables::read_file(out / "data.csv");
}

TEST(Spreadsheet, ReadsAUtf8TableRightWithTheCharacterSetTheDocumentationNames) {
    REQUIRE_PEER(spreadsheet);
    testing_tables::ScratchDir dir;
    {
        std::ofstream(dir / "l.csv") << "Word,Meaning\nMädchen,girl\nété,summer\n";
    }
    ASSERT_EQ(words_run::run_words(dir.path(), {"import", "l.csv"}).status, 0);
    const std::string right = converted(dir.path(), "data.d", "dBase:76");
    EXPECT_EQ(right, "\"WORD,C,24\",\"MEANING,C,24\"\nM\xc3\x84" "DCHEN,GIRL\n\xc3\x89T\xc3\x89,SUMMER\n");
    // Without it, the bytes are read as a DOS code page: the fault the option mends.
    EXPECT_EQ(converted(dir.path(), "data.d", "").find("M\xc3\x84" "DCHEN"), std::string::npos);
}

}  // namespace
