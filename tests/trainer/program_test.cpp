// The real trainer program, started in a folder of its own: in a
// pseudo-terminal, typed at as a person would, and with pipes for standard
// input and output.
#include "console_program.h"
#include "table_file.h"
#include "trainer_texts.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <termios.h>
#include <thread>

using namespace console_program;
using namespace testing_tables;
using namespace trainer_texts;
using namespace std::chrono_literals;

namespace {

const std::string clear = "\x1b[2J\x1b[H";
const std::string menu = menu_screen(clear);
const std::string sign_off = sign_off_screen(clear);
const std::string list_heading = list_heading_screen(clear);

std::string words_table(const Words &words) {
    return table_bytes(word_table(words));
}

// --- On a terminal ----------------------------------------------------------

TEST(OnTerminal, WithoutATableTheOnlyOutputIsTheMessage) {
    ScratchDir dir;
    ConsoleProgram trainer(dir.path(), Console::terminal);
    EXPECT_EQ(trainer.exit_status(), EXIT_FAILURE);
    EXPECT_EQ(trainer.output(), "Can't Open Database file \n");
}

TEST(OnTerminal, QuitShowsTheSignOffForTwoSecondsAndLeavesTheTable) {
    ScratchDir dir;
    write_file(dir / "data.d", words_table({{"APPLE", "FRUIT"}}));
    const std::string before = read_file(dir / "data.d");
    ConsoleProgram trainer(dir.path(), Console::terminal);
    ASSERT_TRUE(trainer.expect(menu));
    EXPECT_EQ(trainer.output(), menu);
    trainer.type("4\r");
    const auto typed = Clock::now();
    EXPECT_EQ(trainer.exit_status(), 0);
    // The program cannot end before its pause after the key arrived; only a
    // lower bound is measured.
    EXPECT_GE(Clock::now() - typed, 1950ms);
    EXPECT_EQ(trainer.output(), menu + "4\n" + sign_off);
    EXPECT_EQ(read_file(dir / "data.d"), before);
}

// A word typed in, listed, and the key that ends the list: one key without
// Enter, not shown, and the first character of the menu's next line.
TEST(OnTerminal, WordEnteredIsListedAndOneKeyEndsTheList) {
    ScratchDir dir;
    write_file(dir / "data.d", words_table({{"APPLE", "FRUIT"}}));
    ConsoleProgram trainer(dir.path(), Console::terminal);
    ASSERT_TRUE(trainer.expect(menu));
    trainer.type("1\r");
    ASSERT_TRUE(trainer.expect("1\n" + clear + "\n\t\t\tEnter a Word : "));
    trainer.type("pear\r");
    ASSERT_TRUE(trainer.expect("pear\n\n\t\t\tEnter Meaning : "));
    trainer.type("Fruit\r");
    ASSERT_TRUE(trainer.expect("Fruit\n" + menu));
    trainer.type("3\r");
    const std::string list = list_heading + list_row("APPLE", "FRUIT") + list_row("PEAR", "FRUIT") + "Press a Key...";
    ASSERT_TRUE(trainer.expect("3\n" + list));
    EXPECT_TRUE(trainer.stays_quiet(300ms)) << "the newline after 3 ended the wait: " << trainer.rest();

    trainer.type("3");
    ASSERT_TRUE(trainer.expect(menu));
    EXPECT_TRUE(trainer.stays_quiet(300ms)) << "the key alone chose an option: " << trainer.rest();
    trainer.type("\r");
    ASSERT_TRUE(trainer.expect("\n" + list));

    trainer.type("\r");  // Enter ends the list; the menu skips the empty line it leaves
    ASSERT_TRUE(trainer.expect(menu));
    EXPECT_TRUE(trainer.stays_quiet(300ms)) << trainer.rest();
    trainer.type("4\r");
    EXPECT_EQ(trainer.exit_status(), 0);
    EXPECT_EQ(trainer.rest(), "4\n" + sign_off);  // the key that ended the list was not echoed
    EXPECT_EQ(read_file(dir / "data.d"), words_table({{"APPLE", "FRUIT"}, {"PEAR", "FRUIT"}}));
}

// The list's wait switches the terminal out of line mode; Ctrl-C there ends
// the program with the terminal's line mode and echo back as they were.
TEST(OnTerminal, InterruptDuringTheListWaitLeavesTheTerminalInLineMode) {
    ScratchDir dir;
    write_file(dir / "data.d", words_table({{"APPLE", "FRUIT"}}));
    ConsoleProgram trainer(dir.path(), Console::terminal);
    ASSERT_TRUE(trainer.expect(menu));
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
    trainer.type("1\rsun star\r");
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

// The terminal's end-of-input key at the start of a line, at each prompt,
// and typed ahead while the list is still showing.
TEST(OnTerminal, EndOfInputEndsTheProgramAsQuitting) {
    struct Step {
        std::string keys;
        std::string shown;
    };
    const std::string end = "\x04";
    const std::vector<std::vector<Step>> cases = {
        {{end, sign_off}},
        {{"1\r", "Enter a Word : "}, {end, sign_off}},
        {{"1\r", "Enter a Word : "}, {"pear\r", "Enter Meaning : "}, {end, sign_off}},
        {{"2\r", "How many words : "}, {end, sign_off}},
        {{"2\r", "How many words : "}, {"1\r", "Enter Answer 0,1,2,3,4 : "}, {end, sign_off}},
        {{"3\r", "Press a Key..."}, {"\r", menu}, {end, sign_off}},
        {{"3\r\r" + end, "3\n\n" + list_heading + list_row("APPLE", "FRUIT") + "Press a Key..." + menu + sign_off}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        const std::vector<Step> &steps = cases[c];
        SCOPED_TRACE(testing::Message() << "case " << c);
        ScratchDir dir;
        write_file(dir / "data.d", words_table({{"APPLE", "FRUIT"}}));
        ConsoleProgram trainer(dir.path(), Console::terminal);
        ASSERT_TRUE(trainer.expect(menu));
        for (const Step &step : steps) {
            trainer.type(step.keys);
            ASSERT_TRUE(trainer.expect(step.shown)) << trainer.rest();
        }
        EXPECT_EQ(trainer.exit_status(), 0);
        EXPECT_EQ(trainer.rest(), "");
        EXPECT_EQ(read_file(dir / "data.d"), words_table({{"APPLE", "FRUIT"}}));
    }
}

// --- On pipes ---------------------------------------------------------------

// Input the C library has already taken from the pipe ends the wait, even
// though the pipe itself stays open and empty.
TEST(OnPipes, BufferedInputEndsTheListWait) {
    ScratchDir dir;
    write_file(dir / "data.d", words_table({{"APPLE", "FRUIT"}}));
    ConsoleProgram trainer(dir.path(), Console::pipes);
    trainer.type("3\n4\n");
    EXPECT_TRUE(trainer.expect(menu + list_heading + list_row("APPLE", "FRUIT") + "Press a Key..." + menu + sign_off))
        << trainer.output();
    EXPECT_EQ(trainer.exit_status(), 0);
}

// With nothing buffered, the end of input ends the wait, and the program.
TEST(OnPipes, EndOfInputEndsTheListWaitAndTheProgram) {
    ScratchDir dir;
    write_file(dir / "data.d", words_table({{"APPLE", "FRUIT"}}));
    ConsoleProgram trainer(dir.path(), Console::pipes);
    trainer.type("3");  // the number ends only with the input: nothing is left buffered
    ASSERT_TRUE(trainer.expect(menu));
    trainer.end_input();
    EXPECT_EQ(trainer.exit_status(), 0);
    EXPECT_EQ(trainer.rest(), list_heading + list_row("APPLE", "FRUIT") + "Press a Key..." + sign_off);
}

}  // namespace
