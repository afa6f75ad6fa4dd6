// The real trainer on tables in code pages and on a terminal that is not
// UTF-8: a cp850 table that python3-dbf wrote (and marked as cp850) on a
// UTF-8 pseudo-terminal, read back by python3-dbf after a word was entered;
// which claim of the table's encoding wins; a .cpg file that cannot be read;
// a UTF-8 table on a latin-1 pseudo-terminal.
#include "console_program.h"
#include "peers.h"
#include "table_file.h"
#include "trainer_texts.h"

#include "dbf.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace console_program;
using namespace testing_tables;
using namespace trainer_texts;

namespace {

const std::string clear = "\x1b[2J\x1b[H";
const std::string menu = menu_screen(clear);
const std::string list_heading = list_heading_screen(clear);

std::string hex(const std::string &bytes) {
    std::string out;
    char two[3];
    for (const char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
        out += two;
    }
    return out;
}

std::string unhex(const std::string &digits) {
    std::string out;
    for (size_t at = 0; at + 1 < digits.size(); at += 2) out += static_cast<char>(std::stoi(digits.substr(at, 2), nullptr, 16));
    return out;
}

// python3-dbf writes `path` as a table of two 24-byte character fields in
// `codepage`, which it marks in the language-driver byte, holding `words`
// (given in UTF-8).
void write_with_python_dbf(const std::filesystem::path &path, const std::string &codepage, const Words &words) {
    const std::filesystem::path written = path.parent_path() / "written";  // python3-dbf adds ".dbf"
    std::vector<std::string> argv{interop::python_dbf.program, "-c",
                                  "import sys, dbf\n"
                                  "texts = [bytes.fromhex(t).decode() for t in sys.argv[3:]]\n"
                                  "table = dbf.Table(sys.argv[1], 'WORD C(24); MEANING C(24)', dbf_type='db3', codepage=sys.argv[2])\n"
                                  "table.open(dbf.READ_WRITE)\n"
                                  "for k in range(0, len(texts), 2):\n"
                                  "    table.append((texts[k], texts[k + 1]))\n"
                                  "table.close()\n",
                                  written.string(), codepage};
    for (const auto &[word, meaning] : words) argv.insert(argv.end(), {hex(word), hex(meaning)});
    interop::run_ok(argv);
    std::filesystem::rename(written.string() + ".dbf", path);
}

// The records of the table `path` as python3-dbf reads them, in the
// encoding its language-driver byte names, as UTF-8 without trailing spaces.
Words read_with_python_dbf(const std::filesystem::path &path) {
    const std::filesystem::path copy = path.parent_path() / "copy.dbf";  // python3-dbf reads ".dbf" files
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    std::istringstream lines(interop::run_ok({interop::python_dbf.program, "-c",
                                              "import sys, dbf\n"
                                              "table = dbf.Table(sys.argv[1])\n"
                                              "table.open(dbf.READ_ONLY)\n"
                                              "for r in table:\n"
                                              "    print(' '.join(v.rstrip().encode().hex() for v in r))\n"
                                              "table.close()\n",
                                              copy.string()}));
    Words words;
    for (std::string word, meaning; lines >> word >> meaning;) words.emplace_back(unhex(word), unhex(meaning));
    return words;
}

// Fields 0 and 1 of record `number` of the table `path`, as the library reads them.
std::pair<std::string, std::string> stored_record(const std::filesystem::path &path, int32_t number) {
    DBF table{};
    EXPECT_EQ(db_open_read(path.c_str(), &table), &table);
    EXPECT_GE(db_goto(&table, number), 0);
    std::pair<std::string, std::string> fields;
    fields.first = db_getd(&table, 0);  // copied before the next call overwrites the buffer
    fields.second = db_getd(&table, 1);
    EXPECT_EQ(db_close(&table), 0);
    return fields;
}

std::string row(const std::string &word, const std::string &meaning) {
    return pad24_characters(word) + "  " + pad24_characters(meaning) + "  \n";
}

// The list and a test show the characters of a cp850 table; a word typed in
// UTF-8 is stored in cp850 bytes, "?" for what cp850 cannot hold, and
// python3-dbf reads it back; the records before keep their bytes.
TEST(OnTerminal, ACp850TableIsShownAndWrittenInItsEncoding) {
    REQUIRE_PEER(interop::python_dbf);
    ScratchDir dir;
    write_with_python_dbf(dir / "data.d", "cp850", {{"ÉTÉ", "SAISON CHAUDE"}, {"ÇA", "CELA"}});
    const std::string before = read_file(dir / "data.d");
    ASSERT_EQ(before[29], '\x02') << "python3-dbf did not mark the table as cp850";
    ASSERT_NE(before.find("\x90T\x90"), std::string::npos);

    ConsoleProgram trainer(dir.path(), Console::terminal);
    ASSERT_TRUE(trainer.expect(menu));
    trainer.type("3\r");
    ASSERT_TRUE(trainer.expect(list_heading + row("ÉTÉ", "SAISON CHAUDE") + row("ÇA", "CELA") + "Press a Key..."))
        << trainer.rest();
    trainer.type("x");
    ASSERT_TRUE(trainer.expect(menu));
    trainer.type("2\r1\r");
    ASSERT_GE(trainer.expect_any({"\n\n\t\t\t" + pad24_characters("ÉTÉ") + "\n", "\n\n\t\t\t" + pad24_characters("ÇA") + "\n"}), 0)
        << trainer.rest();
    ASSERT_TRUE(trainer.expect("Enter Answer 0,1,2,3,4 : "));
    const std::string screen = trainer.output();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(screen.find(std::to_string(i) + "] " + pad24_characters("SAISON CHAUDE") + " \n") != std::string::npos ||
                    screen.find(std::to_string(i) + "] " + pad24_characters("CELA") + " \n") != std::string::npos)
            << "choice " << i << " in " << screen;
    trainer.type("0\r");
    ASSERT_TRUE(trainer.expect("Your overall score is "));
    ASSERT_TRUE(trainer.expect(menu));
    trainer.type("1\r");
    ASSERT_TRUE(trainer.expect("Enter a Word : "));
    trainer.type("été\r");
    ASSERT_TRUE(trainer.expect("Enter Meaning : "));
    trainer.type("€uro 日\r");  // neither is a character of cp850
    ASSERT_TRUE(trainer.expect(menu));
    trainer.type("4\r");
    EXPECT_EQ(trainer.exit_status(), 0);

    EXPECT_EQ(stored_record(dir / "data.d", 3), std::pair(pad24("\x90T\x90"), pad24("?URO ?")));
    const std::string after = read_file(dir / "data.d");
    const size_t records = 0x61;  // python3-dbf's header and two descriptors
    EXPECT_EQ(after.substr(records, 2 * 49), before.substr(records, 2 * 49)) << "the records before changed";
    EXPECT_EQ(after[29], '\x02');
    EXPECT_EQ(read_with_python_dbf(dir / "data.d"),
              (Words{{"ÉTÉ", "SAISON CHAUDE"}, {"ÇA", "CELA"}, {"ÉTÉ", "?URO ?"}}));
}

// Which encoding a table's bytes are read in: \xC9 is É in cp1252, ╔ in
// cp850 (the language-driver byte 0x02), Й in cp1251.
struct ClaimCase {
    const char *name;
    const char *cpg;  // the contents of the .cpg file; none when null
    std::vector<std::string> arguments;
    std::string shown;  // the word as the list shows it
    const char *cpg_name = "data.cpg";
    friend void PrintTo(const ClaimCase &c, std::ostream *os) { *os << c.name; }
};

class Claim : public testing::TestWithParam<ClaimCase> {};

TEST_P(Claim, DecidesHowTheTableIsShown) {
    ScratchDir dir;
    write_table(dir / "data.d", word_table({{"\xC9T\xC9", "X"}}));
    {
        DBF table{};
        ASSERT_EQ(db_open((dir / "data.d").c_str(), &table), &table);
        ASSERT_EQ(db_set_language(&table, 0x02), 0);
        ASSERT_EQ(db_close(&table), 0);
    }
    if (GetParam().cpg != nullptr) write_file(dir / GetParam().cpg_name, GetParam().cpg);
    const std::string before = read_file(dir / "data.d");
    ConsoleProgram trainer(dir.path(), Console::pipes, {.arguments = GetParam().arguments});
    trainer.type("3\n4\n");
    EXPECT_EQ(trainer.exit_status(), 0);
    EXPECT_NE(trainer.output().find(list_heading + GetParam().shown + std::string(21, ' ') + "  " + pad24("X") + "  \n"),
              std::string::npos)
        << trainer.output();
    EXPECT_EQ(read_file(dir / "data.d"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, Claim,
    testing::Values(ClaimCase{"LanguageDriverByte", nullptr, {}, "╔T╔"},
                    ClaimCase{"CpgFileOverTheByte", "1252\r\n", {}, "ÉTÉ"},
                    ClaimCase{"CpgFileNamingNoEncoding", "OEM", {}, "╔T╔"},
                    ClaimCase{"UpperCaseCpgFile", "1252", {}, "ÉTÉ", "data.CPG"},
                    ClaimCase{"OptionOverBoth", "1252", {"--encoding", "windows-1251"}, "ЙTЙ"},
                    ClaimCase{"OptionInReviewMode", "1252", {"--review", "--encoding=cp1251"}, "ЙTЙ"},
                    ClaimCase{"OptionUtf8TakesTheBytesAsTheyAre", nullptr, {"--encoding", "utf8"}, "\xC9T\xC9"}),
    testing::PrintToStringParamName());

// A .cpg file that is there but cannot be read (here a folder) might name
// the encoding: the trainer stops rather than guess, before it reads a key.
// Nothing is typed, since the trainer may be gone before a key could be:
// its input ends instead, which would quit with success had it got as far.
TEST(OnPipes, ACpgFileThatCannotBeReadStopsTheTrainer) {
    ScratchDir dir;
    write_table(dir / "data.d", word_table({{"APPLE", "FRUIT"}}));
    std::filesystem::create_directory(dir / "data.cpg");
    const std::filesystem::path errors = dir / "errors";
    ConsoleProgram trainer(dir.path(), Console::pipes, {.before_exec = [&] {
                               const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
                               if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(126);
                           }});
    trainer.end_input();
    EXPECT_EQ(trainer.exit_status(), EXIT_FAILURE);
    EXPECT_EQ(trainer.output(), "");
    EXPECT_EQ(read_file(errors), "trainer: data.cpg: cannot read: Is a directory\n");
}

// A UTF-8 table on a terminal in latin-1: what it shows is latin-1, "?" for
// a character latin-1 lacks, in columns of what shows; what is typed in
// latin-1 is stored as UTF-8, upper-cased as Unicode.
TEST(OnTerminal, AUtf8TableOnALatin1Terminal) {
    ScratchDir dir;
    const std::filesystem::path locales = dir / "locales";
    std::filesystem::create_directory(locales);
    const interop::RunResult made =
        interop::run({"localedef", "-c", "-i", "de_DE", "-f", "ISO-8859-1", (locales / "de_DE.ISO-8859-1").string()});
    if (!std::filesystem::exists(locales / "de_DE.ISO-8859-1" / "LC_CTYPE")) {
        if (interop::peers_required()) FAIL() << "localedef could not make a locale: " << made.err;
        GTEST_SKIP() << "localedef could not make a locale (package locales): " << made.err;
    }
    const std::filesystem::path folder = dir / "work";
    std::filesystem::create_directory(folder);
    write_table(folder / "data.d", word_table({{"ÉTÉ", "日 SUN"}}));
    ConsoleProgram trainer(folder, Console::terminal, {.before_exec = [&] {
                               if (setenv("LOCPATH", locales.c_str(), 1) != 0 ||
                                   setenv("LC_ALL", "de_DE.ISO-8859-1", 1) != 0)
                                   _exit(126);
                           }});
    ASSERT_TRUE(trainer.expect(menu));
    trainer.type("3\r");
    ASSERT_TRUE(trainer.expect(list_heading + pad24("\xC9T\xC9") + "  " + pad24("? SUN") + "  \nPress a Key..."))
        << trainer.rest();
    trainer.type("x");
    ASSERT_TRUE(trainer.expect(menu));
    trainer.type("1\r\xE9t\xE9\rcaf\xE9 \xBD\r");  // été, café ½
    ASSERT_TRUE(trainer.expect(menu));
    trainer.type("4\r");
    EXPECT_EQ(trainer.exit_status(), 0);
    EXPECT_EQ(read_file(folder / "data.d"), table_bytes(word_table({{"ÉTÉ", "日 SUN"}, {"ÉTÉ", "CAFÉ ½"}})));
}

}  // namespace
