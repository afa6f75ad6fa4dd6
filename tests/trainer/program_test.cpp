// The real trainer program, started in a folder of its own: in a
// pseudo-terminal, typed at as a person would, and with pipes for standard
// input and output.
#include "console_program.h"
#include "peers.h"
#include "table_file.h"
#include "trainer_texts.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace console_program;
using namespace testing_tables;
using namespace trainer_texts;
using namespace std::chrono_literals;

namespace {

const std::string clear = "\x1b[2J\x1b[H";
const std::string menu = menu_screen(clear);
const std::string sign_off = sign_off_screen(clear);
const std::string list_heading = list_heading_screen(clear);
const std::string usage =
    "usage: trainer [--review [--reverse] [--typed | --choices N] [--new N] [--retention R]]\n"
    "               [--encoding NAME]\n"
    "       trainer --help | --version\n";

std::string words_table(const Words &words) {
    return table_bytes(word_table(words));
}

// The trainer started in a folder of its own on the table of one word, APPLE
// meaning FRUIT, whose bytes `table` holds.
class OneWord : public testing::Test {
protected:
    explicit OneWord(Console console) : trainer(dir.path(), console) {}

    ScratchDir dir;
    const std::string table = written(dir / "data.d", words_table({{"APPLE", "FRUIT"}}));
    ConsoleProgram trainer;

private:
    static std::string written(const std::filesystem::path &path, const std::string &bytes) {
        write_file(path, bytes);
        return bytes;
    }
};

// ... on a pseudo-terminal, showing its menu.
class OneWordOnTerminal : public OneWord {
protected:
    OneWordOnTerminal() : OneWord(Console::terminal) {}
    void SetUp() override { ASSERT_TRUE(trainer.expect(menu)); }
};

// ... on pipes.
class OneWordOnPipes : public OneWord {
protected:
    OneWordOnPipes() : OneWord(Console::pipes) {}
};

// --- On a terminal ----------------------------------------------------------

TEST(OnTerminal, WithoutATableItSaysSoAndHowToMakeOne) {
    ScratchDir dir;
    ConsoleProgram trainer(dir.path(), Console::terminal);
    EXPECT_EQ(trainer.exit_status(), EXIT_FAILURE);
    EXPECT_EQ(trainer.output(), "Can't Open Database file \n"
                                "trainer: data.d: No such file or directory (make one with: words new --starter)\n");
}

TEST_F(OneWordOnTerminal, QuitShowsTheSignOffForTwoSecondsAndLeavesTheTable) {
    EXPECT_EQ(trainer.output(), menu);
    trainer.type("4\r");
    const auto typed = Clock::now();
    EXPECT_EQ(trainer.exit_status(), 0);
    // The program cannot end before its pause after the key arrived; only a
    // lower bound is measured.
    EXPECT_GE(Clock::now() - typed, 1950ms);
    EXPECT_EQ(trainer.output(), menu + "4\n" + sign_off);
    EXPECT_EQ(read_file(dir / "data.d"), table);
}

// A word typed in, listed, and the key that ends the list: one key without
// Enter, not shown, and dropped, so that the menu takes only what is typed
// after it.
TEST_F(OneWordOnTerminal, WordEnteredIsListedAndOneKeyEndsTheList) {
    trainer.type("1\r");
    ASSERT_TRUE(trainer.expect("1\n" + clear + "\n\t\t\tEnter a Word : "));
    trainer.type("pear\r");
    ASSERT_TRUE(trainer.expect("pear\n\n\t\t\tEnter Meaning : "));
    trainer.type("Fruit\r");
    ASSERT_TRUE(trainer.expect("Fruit\n" + menu));
    trainer.type("3\r");
    const std::string list = list_heading + list_row("APPLE", "FRUIT") + list_row("PEAR", "FRUIT") + "Press a Key...";
    ASSERT_TRUE(trainer.expect("3\n" + list));
    ASSERT_TRUE(trainer.waits_for_input());
    EXPECT_EQ(trainer.rest(), "") << "the newline after 3 ended the wait";

    trainer.type("3");
    ASSERT_TRUE(trainer.expect(menu));
    ASSERT_TRUE(trainer.waits_for_input());
    EXPECT_EQ(trainer.rest(), "") << "the key was shown or chose an option";
    trainer.type("\r");  // the 3 is gone: an empty line, which the menu skips
    ASSERT_TRUE(trainer.waits_for_input());
    EXPECT_EQ(trainer.rest(), "\n");
    trainer.type("4\r");
    EXPECT_EQ(trainer.exit_status(), 0);
    EXPECT_EQ(trainer.rest(), "\n4\n" + sign_off);
    EXPECT_EQ(read_file(dir / "data.d"), words_table({{"APPLE", "FRUIT"}, {"PEAR", "FRUIT"}}));
}

// Whatever key ends the list, of one byte or several, or a line typed while
// the list still showed: it is dropped, and the menu's choice typed after it
// is kept whole.
struct KeyCase {
    const char *name;
    std::string ahead;  // typed with the choice of the list
    std::string key;    // typed at the wait
};

class ListKey : public OneWordOnTerminal, public testing::WithParamInterface<KeyCase> {};

TEST_P(ListKey, IsNeverInput) {
    trainer.type("3\r" + GetParam().ahead);
    ASSERT_TRUE(trainer.expect("Press a Key..."));
    if (!GetParam().key.empty()) {
        ASSERT_TRUE(trainer.waits_for_input());
        trainer.type(GetParam().key);
    }
    ASSERT_TRUE(trainer.expect(menu)) << trainer.rest();
    ASSERT_TRUE(trainer.waits_for_input());
    EXPECT_EQ(trainer.rest(), "");
    trainer.type("1\r");
    EXPECT_TRUE(trainer.expect("1\n" + clear + "\n\t\t\tEnter a Word : ")) << trainer.rest();
}

INSTANTIATE_TEST_SUITE_P(OnTerminal, ListKey,
                         testing::Values(KeyCase{"Letter", "", "x"}, KeyCase{"Digit", "", "2"},
                                         KeyCase{"Enter", "", "\r"}, KeyCase{"TwoByteCharacter", "", "\xC3\xBC"},
                                         KeyCase{"ArrowKey", "", "\x1b[A"},
                                         KeyCase{"LineTypedDuringTheList", "4\r", ""}),
                         [](const testing::TestParamInfo<KeyCase> &param) { return std::string(param.param.name); });

// The list's wait switches the terminal out of line mode; Ctrl-C there ends
// the program with the terminal's line mode and echo back as they were.
TEST_F(OneWordOnTerminal, InterruptDuringTheListWaitLeavesTheTerminalInLineMode) {
    trainer.type("3\r");
    ASSERT_TRUE(trainer.expect("Press a Key..."));
    const auto line_mode = [&] {
        termios mode{};
        return tcgetattr(trainer.terminal(), &mode) == 0 && (mode.c_lflag & ICANON) != 0 && (mode.c_lflag & ECHO) != 0;
    };
    const auto until = Clock::now() + deadline;
    while (line_mode() && Clock::now() < until) std::this_thread::sleep_for(1ms);
    ASSERT_FALSE(line_mode()) << "the wait never left line mode";

    trainer.type("\x03");
    EXPECT_EQ(trainer.exit_status(), -1);  // ended by the signal
    EXPECT_TRUE(line_mode());
}

TEST(OnTerminal, ANewUserEntersAWordAndTakesATestOnIt) {
    ScratchDir dir;
    std::filesystem::copy_file(EMPTY_TABLE, dir / "data.d");
    ConsoleProgram trainer(dir.path(), Console::terminal);
    ASSERT_TRUE(trainer.expect(menu));
    trainer.type("2\r");
    ASSERT_TRUE(trainer.expect("\t\t\tThere are no words yet: choose 1 to enter one.\n" + menu));
    trainer.type("1\rsun\rstar\r");
    ASSERT_TRUE(trainer.expect(menu));
    trainer.type("2\r");
    ASSERT_TRUE(trainer.expect("\t\t\tHow many words : "));
    trainer.type("1\r");
    std::string choices;
    for (int i = 0; i < 5; ++i) choices += std::to_string(i) + "] STAR                     \n\t\t\t";
    ASSERT_TRUE(trainer.expect("1\n" + clear + "\n\n\t\t\tSUN                     \n\n\t\t\t" + choices +
                               "\n\n\t\t\tEnter Answer 0,1,2,3,4 : "));
    trainer.type("3\r");
    ASSERT_TRUE(trainer.expect("3\n\t\t\tWait...  " + clear + "\n\t\tYour overall score is 1 out of 1\n\t\t\tWait...  " + menu));
    trainer.type("4\r");
    EXPECT_EQ(trainer.exit_status(), 0);
}

// Keys that send escape sequences, typed while entering a word, never reach
// the table; a line of nothing else is skipped as an empty one.
TEST(OnTerminal, AnArrowKeyTypedAtAPromptIsNotStored) {
    ScratchDir dir;
    write_file(dir / "data.d", words_table({{"APPLE", "FRUIT"}}));
    ConsoleProgram trainer(dir.path(), Console::terminal);
    ASSERT_TRUE(trainer.expect(menu));
    trainer.type("1\r");
    ASSERT_TRUE(trainer.expect("Enter a Word : "));
    trainer.type("\x1b[A\r");  // Up alone
    ASSERT_TRUE(trainer.waits_for_input());
    EXPECT_EQ(trainer.rest().find("Enter Meaning"), std::string::npos) << "a line of an arrow key was taken as the word";
    trainer.type("sun\r");
    ASSERT_TRUE(trainer.expect("Enter Meaning : "));
    trainer.type("gre\x1b[Dx\r");  // gre, Left, x
    ASSERT_TRUE(trainer.expect(menu));
    trainer.type("4\r");
    EXPECT_EQ(trainer.exit_status(), 0);
    EXPECT_EQ(read_file(dir / "data.d"), words_table({{"APPLE", "FRUIT"}, {"SUN", "GREX"}}));
}

// A table whose texts hold an escape sequence, a bell and a C1 control
// (CSI, U+009B) is listed and tested with each of them shown as "?": the
// terminal gets no control from the table, and the file stays as it was.
TEST(OnTerminal, ControlCharactersOfATableShowAsQuestionMarks) {
    ScratchDir dir;
    write_file(dir / "data.d", words_table({{"A\x1b[2JB", "M\xC2\x9BN\x07"}}));
    const std::string before = read_file(dir / "data.d");
    ConsoleProgram trainer(dir.path(), Console::terminal);
    ASSERT_TRUE(trainer.expect(menu));
    trainer.type("3\r");
    ASSERT_TRUE(trainer.expect(list_heading + "A?[2JB" + std::string(18, ' ') + "  M?N?" + std::string(20, ' ') + "  \n" +
                               "Press a Key..."))
        << trainer.rest();
    trainer.type("x");
    ASSERT_TRUE(trainer.expect(menu));
    trainer.type("2\r1\r");
    ASSERT_TRUE(trainer.expect("\n\n\t\t\tA?[2JB" + std::string(18, ' ') + "\n"));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(trainer.expect(std::to_string(i) + "] M?N?" + std::string(19, ' ') + " \n"));
    trainer.type("0\r");
    ASSERT_TRUE(trainer.expect("Your overall score is 1 out of 1"));
    trainer.type("4\r");
    EXPECT_EQ(trainer.exit_status(), 0);

    std::string shown = trainer.output();
    for (size_t at; (at = shown.find(clear)) != std::string::npos;) shown.erase(at, clear.size());
    EXPECT_EQ(shown.find('\x1b'), std::string::npos);
    EXPECT_EQ(shown.find('\x07'), std::string::npos);
    EXPECT_EQ(shown.find("\xC2\x9B"), std::string::npos);
    EXPECT_EQ(read_file(dir / "data.d"), before);
}

// The terminal's end-of-input key at the start of a line, at each prompt,
// and typed ahead while the list is still showing.
struct Step {
    std::string keys;
    std::string shown;
};

struct EndCase {
    const char *name;
    std::vector<Step> steps;
};

class EndOfInput : public OneWordOnTerminal, public testing::WithParamInterface<EndCase> {};

TEST_P(EndOfInput, EndsTheProgramAsQuitting) {
    for (const Step &step : GetParam().steps) {
        trainer.type(step.keys);
        ASSERT_TRUE(trainer.expect(step.shown)) << trainer.rest();
    }
    EXPECT_EQ(trainer.exit_status(), 0);
    EXPECT_EQ(trainer.rest(), "");
    EXPECT_EQ(read_file(dir / "data.d"), table);
}

const std::string end_key = "\x04";

INSTANTIATE_TEST_SUITE_P(
    OnTerminal, EndOfInput,
    testing::Values(
        EndCase{"AtTheMenu", {{end_key, sign_off}}},
        EndCase{"AtTheWord", {{"1\r", "Enter a Word : "}, {end_key, sign_off}}},
        EndCase{"AtTheMeaning", {{"1\r", "Enter a Word : "}, {"pear\r", "Enter Meaning : "}, {end_key, sign_off}}},
        EndCase{"AtTheCount", {{"2\r", "How many words : "}, {end_key, sign_off}}},
        EndCase{"AtTheAnswer",
                {{"2\r", "How many words : "}, {"1\r", "Enter Answer 0,1,2,3,4 : "}, {end_key, sign_off}}},
        EndCase{"AfterTheList", {{"3\r", "Press a Key..."}, {"\r", menu}, {end_key, sign_off}}},
        EndCase{"TypedAheadDuringTheList",
                {{"3\r\r" + end_key,
                  "3\n\n" + list_heading + list_row("APPLE", "FRUIT") + "Press a Key..." + menu + sign_off}}},
        EndCase{"TypedAsTheKeyDuringTheList",
                {{"3\r" + end_key, "3\n" + list_heading + list_row("APPLE", "FRUIT") + "Press a Key..." + sign_off}}}),
    [](const testing::TestParamInfo<EndCase> &param) { return std::string(param.param.name); });

// --- On pipes ---------------------------------------------------------------

// Input the C library has already taken from the pipe ends the wait, even
// though the pipe itself stays open and empty.
TEST_F(OneWordOnPipes, BufferedInputEndsTheListWait) {
    trainer.type("3\n4\n");
    EXPECT_TRUE(trainer.expect(menu + list_heading + list_row("APPLE", "FRUIT") + "Press a Key..." + menu + sign_off))
        << trainer.output();
    EXPECT_EQ(trainer.exit_status(), 0);
}

// With nothing buffered, the end of input ends the wait, and the program.
TEST_F(OneWordOnPipes, EndOfInputEndsTheListWaitAndTheProgram) {
    trainer.type("3");  // the number ends only with the input: nothing is left buffered
    ASSERT_TRUE(trainer.expect(menu));
    trainer.end_input();
    EXPECT_EQ(trainer.exit_status(), 0);
    EXPECT_EQ(trainer.rest(), list_heading + list_row("APPLE", "FRUIT") + "Press a Key..." + sign_off);
}

// Standard output a socket that keeps every write apart: each row of the
// list must come as one write of its own, and the rows keep their pause.
TEST(OnPipes, TheListWritesEachRowInOneWrite) {
    ScratchDir dir;
    write_file(dir / "data.d", words_table({{"APPLE", "FRUIT"}, {"GR\xC3\x9CN", "GREEN"}, {"SUN", "STAR"}}));
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets), 0);
    ConsoleProgram trainer(dir.path(), Console::pipes,
                           {.before_exec = [&] {
                                if (dup2(sockets[1], STDOUT_FILENO) < 0) _exit(127);
                            }});
    close(sockets[1]);
    trainer.type("3\n4\n");
    struct Write {
        std::string bytes;
        Clock::time_point at;
    };
    std::vector<Write> writes;
    for (const auto until = Clock::now() + deadline; Clock::now() < until;) {
        pollfd ready{sockets[0], POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        char bytes[65536];
        const ssize_t got = recv(sockets[0], bytes, sizeof bytes, 0);
        if (got <= 0) break;  // the trainer has ended
        writes.push_back({std::string(bytes, static_cast<size_t>(got)), Clock::now()});
    }
    close(sockets[0]);
    EXPECT_EQ(trainer.exit_status(), 0);

    std::vector<Clock::time_point> shown_at;
    const std::string green = "GR\xC3\x9CN" + std::string(20, ' ') + "  " + pad24("GREEN") + "  \n";  // Ü: two bytes, one column
    for (const std::string &row : {list_row("APPLE", "FRUIT"), green, list_row("SUN", "STAR")}) {
        const auto found = std::find_if(writes.begin(), writes.end(), [&](const Write &w) { return w.bytes == row; });
        ASSERT_TRUE(found != writes.end()) << "no write holds the row " << row << " whole";
        shown_at.push_back(found->at);
    }
    for (size_t k = 1; k < shown_at.size(); ++k) EXPECT_GE(shown_at[k] - shown_at[k - 1], 250ms);
}

// --- Either console -----------------------------------------------------------

// Word entries typed all at once, before a prompt shows: each line goes to
// its own prompt, phrases and accented letters whole.
class TypedAhead : public testing::TestWithParam<Console> {};

TEST_P(TypedAhead, EachLineGoesToItsPrompt) {
    ScratchDir dir;
    write_file(dir / "data.d", words_table({}));
    ConsoleProgram trainer(dir.path(), GetParam());
    const std::string enter = GetParam() == Console::terminal ? "\r" : "\n";
    std::string keys;
    for (const std::string line : {"1", "sun", "star", "1", "  ice cream ", "to run", "1 x", "gr\xC3\xBCn",
                                   "caf\xC3\xA9 au lait", "4"})
        keys += line + enter;
    trainer.type(keys);
    EXPECT_EQ(trainer.exit_status(), 0) << trainer.output();
    EXPECT_EQ(read_file(dir / "data.d"),
              words_table({{"SUN", "STAR"}, {"ICE CREAM", "TO RUN"}, {"GR\xC3\x9CN", "CAF\xC3\x89 AU LAIT"}}));
}

INSTANTIATE_TEST_SUITE_P(Consoles, TypedAhead, testing::Values(Console::terminal, Console::pipes),
                         [](const testing::TestParamInfo<Console> &param) {
                             return param.param == Console::terminal ? "terminal" : "pipes";
                         });

// --- Arguments ----------------------------------------------------------------

// Runs the trainer with `arguments` in `folder`, input from /dev/null,
// standard output collected or, if named, into the file `output`.
interop::RunResult run_with_arguments(const std::filesystem::path &folder, const std::vector<std::string> &arguments,
                                      const char *output = nullptr) {
    std::vector<std::string> argv{"/bin/sh", "-c",
                                  "dir=$1; out=$2; shift 2; cd \"$dir\" || exit 127\n"
                                  "if [ -n \"$out\" ]; then exec \"$@\" >\"$out\"; else exec \"$@\"; fi",
                                  "sh", folder.string(), output == nullptr ? "" : output, TRAINER_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return interop::run(argv);
}

TEST(Arguments, VersionAndHelpPrintAndEndWithoutTouchingTheTable) {
    ScratchDir dir;  // no data.d: the trainer itself would say it cannot open it
    const interop::RunResult version = run_with_arguments(dir.path(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "trainer " PROJECT_VERSION "\n");
    EXPECT_EQ(version.err, "");
    const interop::RunResult help = run_with_arguments(dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(usage, 0), 0U) << help.out;
    for (const char *told : {"data.d", "--review", "--reverse", "data.log.d", "TRAINER_TODAY", "--encoding", "data.cpg"})
        EXPECT_NE(help.out.find(told), std::string::npos) << told << " not in " << help.out;
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Arguments, AnythingElseIsAUsageErrorWithStatus2) {
    ScratchDir dir;
    write_file(dir / "data.d", words_table({{"APPLE", "FRUIT"}}));
    const std::string unexpected = "trainer: unexpected argument ";
    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"-x"}, unexpected + "'-x'"},
        {{"data.d"}, unexpected + "'data.d'"},
        {{"--version", "--help"}, unexpected + "'--help'"},
        {{""}, unexpected + "''"},
        {{"--reverse"}, "trainer: --reverse needs --review"},
        {{"--review", "--review"}, unexpected + "'--review'"},
        {{"--reverse", "--review", "data.d"}, unexpected + "'data.d'"},
        {{"--review", "--help"}, unexpected + "'--help'"},
        {{"--encoding"}, "trainer: --encoding needs the name of an encoding"},
        {{"--encoding", "klingon"}, "trainer: unknown encoding 'klingon' (iconv -l lists the names it knows)"},
        {{"--review", "--encoding="}, "trainer: unknown encoding '' (iconv -l lists the names it knows)"},
        // iconv would take these as conversions with side effects, not as encodings
        {{"--encoding", "UTF-8//TRANSLIT"}, "trainer: unknown encoding 'UTF-8//TRANSLIT' (iconv -l lists the names it knows)"},
        {{"--encoding", "cp850", "--encoding=cp850"}, unexpected + "'--encoding=cp850'"},
        {{"--encoding=cp850", "--reverse"}, "trainer: --reverse needs --review"},
        {{"--typed"}, "trainer: --typed needs --review"},
        {{"--new", "3"}, "trainer: --new needs --review"},
        {{"--review", "--choices", "1"}, "trainer: --choices needs a whole number from 2 to 10"},
        {{"--review", "--choices=11"}, "trainer: --choices needs a whole number from 2 to 10"},
        {{"--review", "--choices"}, "trainer: --choices needs a whole number from 2 to 10"},
        {{"--review", "--typed", "--choices", "3"}, "trainer: --choices is for multiple choice, not with --typed"},
        {{"--review", "--choices", "3", "--choices", "4"}, unexpected + "'--choices'"},
        {{"--review", "--new", "-1"}, "trainer: --new needs a whole number of new words a day, 0 or more"},
        {{"--review", "--new", "2x"}, "trainer: --new needs a whole number of new words a day, 0 or more"},
        {{"--review", "--retention", "0.98"}, "trainer: --retention needs a share of recall from 0.70 to 0.97"},
        {{"--review", "--retention=nan"}, "trainer: --retention needs a share of recall from 0.70 to 0.97"},
        {{"--review", "--retention", "0.9,5"}, "trainer: --retention needs a share of recall from 0.70 to 0.97"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        const interop::RunResult run = run_with_arguments(dir.path(), c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.error + "\n" + usage);
    }
    EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path().filename(), "data.d") << "no log was made";
}

// iconv failing on an encoding it knows (GCONV_PATH names a cp1252 module
// that cannot start) is said with its reason, not as an unknown name, and
// is no usage error: for --encoding and for the encoding data.cpg names.
TEST(Arguments, AnEncodingIconvFailsOnIsSaidWithItsReason) {
    ScratchDir dir;
    write_file(dir / "data.d", words_table({{"APPLE", "FRUIT"}}));
    const std::string reason = ": iconv cannot open the conversion from UTF-8 to cp1252 (Cannot allocate memory)\n";
    ASSERT_EQ(setenv("GCONV_PATH", STARVING_GCONV_PATH, 1), 0);
    const interop::RunResult option = run_with_arguments(dir.path(), {"--encoding", "windows-1252"});
    write_file(dir / "data.cpg", "cp1252");
    const interop::RunResult cpg = run_with_arguments(dir.path(), {});
    unsetenv("GCONV_PATH");
    EXPECT_EQ(option.status, 1);
    EXPECT_EQ(option.out, "");
    EXPECT_EQ(option.err, "trainer: --encoding" + reason);
    EXPECT_EQ(cpg.status, 1);
    EXPECT_EQ(cpg.err, "trainer: data.cpg" + reason);
    EXPECT_FALSE(std::filesystem::exists(dir / "data.log.d"));
}

// A clock for tests that holds no date is refused as an argument would be.
TEST(Arguments, ReviewModeRefusesATrainerTodayThatIsNoDate) {
    ScratchDir dir;
    write_file(dir / "data.d", words_table({{"APPLE", "FRUIT"}}));
    ASSERT_EQ(setenv("TRAINER_TODAY", "2026-02-30", 1), 0);
    const interop::RunResult run = run_with_arguments(dir.path(), {"--review"});
    unsetenv("TRAINER_TODAY");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "trainer: TRAINER_TODAY='2026-02-30' is no date (give YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "data.log.d"));
}

// A version that cannot be written is no success.
TEST(Arguments, AFailedWriteOfTheVersionFails) {
    ScratchDir dir;
    const interop::RunResult run = run_with_arguments(dir.path(), {"--version"}, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
}

}  // namespace
