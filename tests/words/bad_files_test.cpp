// Files that lie or are planted: a header that counts far more records than
// its file holds costs what the file holds, in every program, under a limit
// of its memory.
#include "log.h"
#include "table_file.h"
#include "test_support/little_endian.h"
#include "words_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace words_run;
using testing_tables::ScratchDir;

namespace {

// Room for either program and its libraries (words: some 45 MiB), not for
// a reservation sized by a count in the millions.
constexpr size_t memory_limit = size_t{128} << 20;

// Sets the record count of the table file `path` to `count`.
void lie_about_count(const std::filesystem::path &path, uint32_t count) {
    // A dBASE header keeps its record count in bytes 4 to 7, lowest byte first. Exactly those four
    // bytes are exchanged, so the records and the file's length stay as they were and only the
    // count is false: 50000000 is 0x02FAF080, written as 80 F0 FA 02.
    std::string bytes = testing_tables::read_file(path), coded;
    test_support::put_le(coded, count, 4);
    testing_tables::write_file(path, bytes.replace(4, 4, coded));
}

// Which of the two files gets the false count; the other keeps its true one.
enum class Liar { table, log };

// One run of a program on a lying file. `trainer` picks the program, `count` goes into the header
// of the file `liar` names, and `status` and `said` are what the run must give.
struct LyingCase {
    const char *name;
    bool trainer;
    std::vector<std::string> args;
    Liar liar;
    uint32_t count;
    int status;
    std::string said;  // on standard output or error

    // GoogleTest finds this by the argument's type and prints the name in its reports, instead of
    // a dump of the object's bytes.
    friend void PrintTo(const LyingCase &c, std::ostream *os) { *os << c.name; }
};

class LyingCount : public testing::TestWithParam<LyingCase> {};

// The table and log are made honestly by the program and the library, then one header is
// falsified, and only the run under test is held to the memory limit.
TEST_P(LyingCount, CostsWhatTheFileHolds) {
#ifdef UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer's shadow memory cannot live under an address space limit";
#endif
    const LyingCase &c = GetParam();
    ScratchDir dir;
    ASSERT_EQ(run_words(dir.path(), {"new", "--starter", "data.d"}).status, 0);
    {
        // The block ends the log object's life before the file's header is overwritten. Its one
        // answer is the "1" that the cases' texts count in the log.
        auto log = review::ReviewLog::open_or_create(dir / "data.log.d", 24, 24);
        ASSERT_NE(log, nullptr);
        log->append({"ABUNDANT", "PLENTIFUL", {20810, 100}, review::Direction::word_to_meaning, true});
    }
    lie_about_count(dir / (c.liar == Liar::table ? "data.d" : "data.log.d"), c.count);
    write_list(dir.path(), "l.tsv", "SUN\tSOLEIL\n");
    // Option 4 of the trainer's menu is the break, which ends it with the sign-off some cases look
    // for. Each case gets this file and the list, whether its command needs them or not.
    write_list(dir.path(), "quit", "4\n");
    const interop::RunResult r =
        run_within(dir.path(), memory_limit, c.trainer ? TRAINER_PROGRAM : WORDS_PROGRAM, c.args, (dir / "quit").string());
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
    // Some cases expect status 1 anyway, so the status alone would not tell a proper refusal from
    // a run that hit the limit and said so.
    EXPECT_EQ(r.err.find("memory"), std::string::npos) << r.err;
}

// Both counts are far beyond the limit: word and meaning alone take 48 bytes a record, so fifty
// million records would need 2.4 GB against 134217728 bytes. `most` is the largest signed 32-bit
// number.
constexpr uint32_t fifty_million = 50'000'000, most = 2'147'483'647;

// No case names a table, so each program has to find data.d by itself. Commands that only read go
// on with the records present, while an import, a fix or a removal is refused; a repair lowers the
// count and a conversion succeeds. The 40 in the texts is the starter table's number of records
// and changes with it. The last argument makes the test names, which must be unique.
INSTANTIATE_TEST_SUITE_P(
    Programs, LyingCount,
    testing::Values(
        LyingCase{"Stats", false, {"stats"}, Liar::log, fifty_million, 3,
                  "words: warning: data.log.d: the header counts 50000000 records, the file holds 1; only those are read\n"},
        LyingCase{"StatsOfTable", false, {"stats"}, Liar::table, most, 0, "review log: data.log.d (1 answer)"},
        LyingCase{"Check", false, {"check"}, Liar::log, most, 1,
                  "data.d: review log data.log.d: the header counts 2147483647 records, the file holds 1\n"},
        LyingCase{"CheckTable", false, {"check"}, Liar::table, most, 1,
                  "data.d: the header counts 2147483647 records, the file holds 40\n"},
        LyingCase{"Repair", false, {"check", "--repair"}, Liar::table, most, 0,
                  "data.d: repaired: record count lowered from 2147483647 to 40\n"},
        LyingCase{"Info", false, {"info"}, Liar::table, most, 0, "records 2147483647\n"},
        LyingCase{"Export", false, {"export"}, Liar::table, most, 0, "ABUNDANT\tPLENTIFUL\n"},
        LyingCase{"Import", false, {"import", "l.tsv"}, Liar::table, most, 1, "words: data.d: cannot write"},
        LyingCase{"Fix", false, {"fix", "ABUNDANT", "PLENTIFUL", "--word", "RICH"}, Liar::table, most, 1,
                  "its records and its header disagree"},
        LyingCase{"Remove", false, {"remove", "ABUNDANT"}, Liar::table, most, 1, "its records and its header disagree"},
        LyingCase{"Convert", false, {"convert", "--to", "latin1"}, Liar::table, most, 0, "converted"},
        LyingCase{"ConvertWithLog", false, {"convert", "--to", "latin1"}, Liar::log, most, 0, "converted"},
        LyingCase{"Trainer", true, {}, Liar::table, most, 0, "See you at your next break!"},
        LyingCase{"Review", true, {"--review"}, Liar::log, most, 1,
                  "trainer: data.log.d: the header counts 2147483647 records, the file holds 1: no answer is recorded in it\n"},
        LyingCase{"ReviewOfTable", true, {"--review"}, Liar::table, fifty_million, 0, "See you at your next break!"}),
    [](const testing::TestParamInfo<LyingCase> &c) { return std::string(c.param.name); });

}  // namespace

namespace {

// A .cpg that is no one-line file: refused with its reason by both
// programs, at once (a FIFO read would wait for a writer for ever: a
// timeout fails the test then).
struct CodePageCase {
    const char *name;
    // Makes the file at the path given. It is a function because a FIFO cannot be described by its
    // contents.
    std::function<void(const std::filesystem::path &)> make;
    const char *reason;

    friend void PrintTo(const CodePageCase &c, std::ostream *os) { *os << c.name; }
};

class BadCodePage : public testing::TestWithParam<CodePageCase> {};

TEST_P(BadCodePage, IsRefusedWithItsReason) {
    const CodePageCase &c = GetParam();
    ScratchDir dir;
    ASSERT_EQ(run_words(dir.path(), {"new", "--starter", "data.d"}).status, 0);
    // Made after the table, so that `new` itself does not meet the bad file.
    c.make(dir / "data.cpg");
    write_list(dir.path(), "l.tsv", "SUN\tSOLEIL\n");
    // Taken before the commands run and compared after all of them, so a refusal that came after a
    // write would show.
    const std::string table = testing_tables::read_file(dir / "data.d");
    const std::string said = std::string("data.cpg: ") + c.reason + "\n";
    for (const std::vector<std::string> &command : std::vector<std::vector<std::string>>{
             {WORDS_PROGRAM, "info"}, {WORDS_PROGRAM, "import", "l.tsv"}, {TRAINER_PROGRAM}}) {
        // The word "sh" becomes $0 and the folder $1; after the shift, "$@" is the program with
        // its arguments. `exec` puts the program in the shell's place, so `timeout` stops the
        // program itself. A run stopped after 10 seconds ends with 124, not the 1 expected below.
        std::vector<std::string> argv{"timeout", "10", "/bin/sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh",
                                      dir.path().string()};
        argv.insert(argv.end(), command.begin(), command.end());
        const interop::RunResult r = interop::run(argv);
        EXPECT_EQ(r.status, 1) << command.back() << ": " << r.out << r.err;
        // The whole of standard error is compared, so a further warning fails the test too.
        EXPECT_EQ(r.err, (command.front() == TRAINER_PROGRAM ? "trainer: " : "words: ") + said) << command.back();
    }
    EXPECT_EQ(testing_tables::read_file(dir / "data.d"), table);
}

// The NUL case gives its length, 5, because a plain literal would end at the NUL and leave a
// harmless "1252". The long case is one line of 5004 bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, BadCodePage,
    testing::Values(CodePageCase{"Fifo", [](const std::filesystem::path &p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
                                 "not a regular file"},
                    CodePageCase{"NulByte", [](const std::filesystem::path &p) { testing_tables::write_file(p, std::string("1252\0", 5)); },
                                 "holds control characters"},
                    CodePageCase{"Escape", [](const std::filesystem::path &p) { testing_tables::write_file(p, "UTF-8\x1b[2J"); },
                                 "holds control characters"},
                    CodePageCase{"Long", [](const std::filesystem::path &p) { testing_tables::write_file(p, "1252" + std::string(5000, ' ')); },
                                 "longer than a line"}),
    [](const testing::TestParamInfo<CodePageCase> &c) { return std::string(c.param.name); });

}  // namespace

namespace {

// A symbolic link that leads nowhere yet, as TABLE: `new` and an import
// into a new table make the table where it leads, and the link stays.
TEST(DanglingLink, IsWhereNewAndImportMakeTheTable) {
    for (const std::vector<std::string> &command :
         std::vector<std::vector<std::string>>{{"new", "data.d"}, {"import", "l.tsv", "data.d"}}) {
        // A fresh folder for each command, since the first one leaves a table at the link's end.
        ScratchDir dir;
        std::filesystem::create_directory(dir / "sub");
        // A relative target counts from the link's own folder, so this leads to sub/real.d in the
        // scratch folder. The folder sub exists, the table does not.
        std::filesystem::create_symlink("sub/real.d", dir / "data.d");
        write_list(dir.path(), "l.tsv", "SUN\tSOLEIL\n");
        const interop::RunResult r = run_words(dir.path(), command);
        EXPECT_EQ(r.status, 0) << command[0] << ": " << r.err;
        // This looks at the link itself, not at its target: a program that renamed a finished
        // table over data.d would fail here.
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "data.d")) << command[0];
        EXPECT_EQ(read_records(dir / "sub" / "real.d").size(), command[0] == "new" ? 0u : 1u) << command[0];
    }
}

}  // namespace

namespace {

// A table its user may write, in a folder that user may not: a command that
// replaces the table says the folder is what it lacks, and changes nothing.
TEST(ReadOnlyFolder, IsNamedAsWhatReplacingTheTableNeeds) {
    // Giving files to another user and running a program as that user both need root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run words as another user";
    constexpr uid_t nobody = 65534;
    ScratchDir dir;
    // The other user has to pass through the scratch folder to reach the one inside it.
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    const std::filesystem::path folder = dir / "ro";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(run_words(folder, {"new", "--starter", "data.d"}).status, 0);
    write_list(folder, "l.tsv", "SUN\tSOLEIL\n");
    // The empty name stands for the folder itself, so the user owns it as well as both files.
    for (const char *name : {"", "data.d", "l.tsv"}) ASSERT_EQ(chown((folder / name).c_str(), nobody, nobody), 0);
    // Takes the write permission from the owner too. Files inside can still be opened for writing
    // by their own modes, but none can be created, renamed or removed there.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const std::string table = testing_tables::read_file(folder / "data.d");
    for (const std::vector<std::string> &command : std::vector<std::vector<std::string>>{
             {"import", "l.tsv"}, {"convert", "--to", "latin1"}, {"fix", "ABUNDANT", "PLENTIFUL", "--word", "RICH"}}) {
        const interop::RunResult r = run_words_as({nobody, {}, ""}, folder, command);
        EXPECT_EQ(r.status, 1) << command[0];
        // The folder is named "." because the command runs inside it and finds data.d without a
        // path.
        EXPECT_EQ(r.err, "words: data.d: its folder . may not be written, which replacing the table needs (Permission denied)\n")
            << command[0];
    }
    EXPECT_EQ(testing_tables::read_file(folder / "data.d"), table);
}

}  // namespace
