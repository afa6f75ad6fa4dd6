// The real trainer on a table it cannot open, or may only read: the line on
// standard output stays as it always was, one more on standard error says
// why and what to do; a table it may read but not write is tested and
// listed, and word entry says it cannot add, writing nothing.
#include "console_program.h"
#include "peers.h"
#include "table_file.h"
#include "test_support/other_users.h"
#include "trainer_texts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace console_program;
using namespace testing_tables;
using namespace trainer_texts;

namespace {

constexpr uid_t nobody = 65534;

// Runs the trainer in `folder` on pipes, as user nobody when `as_nobody`.
interop::RunResult run_trainer(const std::filesystem::path &folder, bool as_nobody) {
    const std::string program = as_nobody ? test_support::runnable_by_others(TRAINER_PROGRAM) : TRAINER_PROGRAM;
    std::vector<std::string> argv{"/bin/sh", "-c", "cd \"$1\" && exec \"$2\"", "sh", folder.string(), program};
    if (as_nobody)
        argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    return interop::run(argv);
}

struct OpenErrorCase {
    const char *name;
    std::string table;  // the bytes of data.d; "missing" for none
    mode_t mode;
    const char *why;

    friend void PrintTo(const OpenErrorCase &c, std::ostream *os) { *os << c.name; }
};

class OpenError : public testing::TestWithParam<OpenErrorCase> {};

TEST_P(OpenError, SaysWhyOnStandardError) {
    const OpenErrorCase &c = GetParam();
    const bool as_nobody = c.mode != 0644;
    if (as_nobody && geteuid() != 0) GTEST_SKIP() << "needs root to run the trainer as another user";
    ScratchDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    if (c.table != "missing") {
        write_file(dir / "data.d", c.table);
        ASSERT_EQ(chmod((dir / "data.d").c_str(), c.mode), 0);
    }
    const interop::RunResult r = run_trainer(dir.path(), as_nobody);
    EXPECT_EQ(r.out, "Can't Open Database file \n");
    EXPECT_EQ(r.err, std::string("trainer: data.d: ") + c.why + "\n");
    EXPECT_EQ(r.status, EXIT_FAILURE);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, OpenError,
    testing::Values(
        OpenErrorCase{"Missing", "missing", 0644, "No such file or directory (make one with: words new --starter)"},
        OpenErrorCase{"NotATable", "not a table", 0644,
                      "not a dBASE III table (the file ends inside its 32-byte header)"},
        OpenErrorCase{"DescriptorsCutShort", table_bytes(word_table({{"SUN", "SOLEIL"}})).substr(0, 50), 0644,
                      "not a dBASE III table (the file ends before its field descriptors end)"},
        OpenErrorCase{"NotATableAndReadOnly", "not a table", 0444,
                      "not a dBASE III table (the file ends inside its 32-byte header)"},
        OpenErrorCase{"Unreadable", table_bytes(word_table({{"SUN", "SOLEIL"}})), 0200, "Permission denied"}),
    [](const testing::TestParamInfo<OpenErrorCase> &c) { return std::string(c.param.name); });

// A table its user may read but not write: the list and the test work, word
// entry cannot add and writes nothing.
TEST(ReadOnlyTable, IsTestedAndListedAndWordEntryCannotAdd) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the trainer as another user";
    ScratchDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0777));
    write_table(dir / "data.d", word_table({{"SUN", "SOLEIL"}}));
    ASSERT_EQ(chmod((dir / "data.d").c_str(), 0444), 0);
    const std::string before = read_file(dir / "data.d");
    const std::string clear = "\x1b[2J\x1b[H";
    ConsoleProgram trainer(dir.path(), Console::terminal, Launch{test_support::runnable_by_others(TRAINER_PROGRAM), [] {
                                                                    if (setgid(nobody) != 0 || setuid(nobody) != 0)
                                                                        _exit(126);
                                                                }});
    ASSERT_TRUE(trainer.expect(menu_screen(clear)));
    trainer.type("3\r");
    ASSERT_TRUE(trainer.expect(list_row("SUN", "SOLEIL")));
    ASSERT_TRUE(trainer.expect("Press a Key..."));
    trainer.type("x");
    ASSERT_TRUE(trainer.expect(menu_screen(clear)));
    trainer.type("2\r");
    ASSERT_TRUE(trainer.expect("How many words : "));
    trainer.type("1\r");
    ASSERT_TRUE(trainer.expect("SUN"));
    ASSERT_TRUE(trainer.expect("Enter Answer 0,1,2,3,4 : "));
    trainer.type("0\r");
    ASSERT_TRUE(trainer.expect("Your overall score is"));
    ASSERT_TRUE(trainer.expect(menu_screen(clear)));
    trainer.type("1\r");
    ASSERT_TRUE(trainer.expect("Enter a Word : "));
    trainer.type("moon\r");
    ASSERT_TRUE(trainer.expect("Enter Meaning : "));
    trainer.type("lune\r");
    ASSERT_TRUE(trainer.expect("Cannot Add. Sorry!"));
    ASSERT_TRUE(trainer.expect(menu_screen(clear)));
    trainer.type("4\r");
    EXPECT_EQ(trainer.exit_status(), 0);
    EXPECT_EQ(read_file(dir / "data.d"), before);
}

}  // namespace
