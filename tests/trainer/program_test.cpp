// The real trainer program, started in a folder of its own: in a
// pseudo-terminal, typed at as a person would, and with pipes for standard
// input and output. Every wait for output has a generous deadline and ends
// as soon as the text is there; nothing sleeps a fixed time.
#include "table_file.h"
#include "trainer_texts.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace testing_tables;
using namespace trainer_texts;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const std::string clear = "\x1b[2J\x1b[H";
const std::string menu = menu_screen(clear);
const std::string sign_off = sign_off_screen(clear);
const std::string list_heading = list_heading_screen(clear);
constexpr auto deadline = 20s;  // far beyond any step's time, even under the sanitizers

std::string words_table(const Words &words) {
    return table_bytes(word_table(words));
}

// The trainer running in `folder`, its standard input and output either a
// pseudo-terminal or two pipes. Output is collected as it comes; expectations
// consume it in order.
class Trainer {
public:
    enum class Console { terminal, pipes };

    Trainer(const std::filesystem::path &folder, Console console) {
        std::signal(SIGPIPE, SIG_IGN);  // a write after the program ended must fail, not end the test
        pid_ = console == Console::terminal ? start_on_terminal(folder) : start_on_pipes(folder);
        if (pid_ < 0) throw std::runtime_error("cannot start the trainer");
    }

    ~Trainer() {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(from_);
        if (to_ != from_) close(to_);
    }

    // True once `text` shows after what earlier expectations consumed.
    bool expect(const std::string &text) {
        const auto until = Clock::now() + deadline;
        for (;;) {
            const size_t at = output_.find(text, consumed_);
            if (at != std::string::npos) {
                consumed_ = at + text.size();
                return true;
            }
            if (!read_some(until)) return false;
        }
    }

    // True when nothing new shows for `quiet`. Used only where the program
    // must be waiting: a correct program passes however loaded the machine is.
    bool stays_quiet(std::chrono::milliseconds quiet) {
        const size_t before = output_.size();
        read_some(Clock::now() + quiet);
        return output_.size() == before;
    }

    void type(const std::string &keys) {
        if (write(to_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
            ADD_FAILURE() << "could not type " << keys;
    }

    // Closes standard input of a program on pipes.
    void end_input() {
        close(to_);
        to_ = -1;
    }

    // Collects the rest of the output and the exit status; -1 when the
    // program does not end in time.
    int exit_status() {
        const auto until = Clock::now() + deadline;
        while (!closed_ && read_some(until)) {
        }
        int status = 0;
        while (Clock::now() < until) {
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            poll(nullptr, 0, 10);
        }
        return -1;
    }

    const std::string &output() const { return output_; }
    std::string rest() const { return output_.substr(consumed_); }

private:
    pid_t start_on_terminal(const std::filesystem::path &folder) {
        int master = -1;
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            // Output exactly as the program writes it: no newline translation.
            termios mode;
            if (tcgetattr(STDIN_FILENO, &mode) == 0) {
                mode.c_oflag &= static_cast<tcflag_t>(~OPOST);
                tcsetattr(STDIN_FILENO, TCSANOW, &mode);
            }
            run_in(folder);
        }
        from_ = to_ = master;
        return pid;
    }

    pid_t start_on_pipes(const std::filesystem::path &folder) {
        int input[2], output[2];
        if (pipe(input) != 0 || pipe(output) != 0) return -1;
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(input[0], STDIN_FILENO);
            dup2(output[1], STDOUT_FILENO);
            for (int fd : {input[0], input[1], output[0], output[1]}) close(fd);
            run_in(folder);
        }
        close(input[0]);
        close(output[1]);
        to_ = input[1];
        from_ = output[0];
        return pid;
    }

    [[noreturn]] static void run_in(const std::filesystem::path &folder) {
        if (chdir(folder.c_str()) == 0) execl(TRAINER_PROGRAM, "trainer", static_cast<char *>(nullptr));
        _exit(127);
    }

    // Reads what is there, waiting until `until` at most; false when nothing
    // more came (time up or the program's side closed).
    bool read_some(Clock::time_point until) {
        if (closed_) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd ready{from_, POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) return false;
        char bytes[4096];
        const ssize_t got = read(from_, bytes, sizeof bytes);
        if (got <= 0) {  // a terminal whose program ended reads as an error, a pipe as its end
            closed_ = true;
            return false;
        }
        output_.append(bytes, static_cast<size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int from_ = -1;
    int to_ = -1;
    bool closed_ = false;
    std::string output_;
    size_t consumed_ = 0;
};

// --- On a terminal ----------------------------------------------------------

TEST(OnTerminal, WithoutATableTheOnlyOutputIsTheMessage) {
    ScratchDir dir;
    Trainer trainer(dir.path(), Trainer::Console::terminal);
    EXPECT_EQ(trainer.exit_status(), EXIT_FAILURE);
    EXPECT_EQ(trainer.output(), "Can't Open Database file \n");
}

TEST(OnTerminal, QuitShowsTheSignOffForTwoSecondsAndLeavesTheTable) {
    ScratchDir dir;
    write_file(dir / "data.d", words_table({{"APPLE", "FRUIT"}}));
    const std::string before = read_file(dir / "data.d");
    Trainer trainer(dir.path(), Trainer::Console::terminal);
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
    Trainer trainer(dir.path(), Trainer::Console::terminal);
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

TEST(OnTerminal, ANewUserEntersAWordAndTakesATestOnIt) {
    ScratchDir dir;
    std::filesystem::copy_file(EMPTY_TABLE, dir / "data.d");
    Trainer trainer(dir.path(), Trainer::Console::terminal);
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
        Trainer trainer(dir.path(), Trainer::Console::terminal);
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
    Trainer trainer(dir.path(), Trainer::Console::pipes);
    trainer.type("3\n4\n");
    EXPECT_TRUE(trainer.expect(menu + list_heading + list_row("APPLE", "FRUIT") + "Press a Key..." + menu + sign_off))
        << trainer.output();
    EXPECT_EQ(trainer.exit_status(), 0);
}

// With nothing buffered, the end of input ends the wait, and the program.
TEST(OnPipes, EndOfInputEndsTheListWaitAndTheProgram) {
    ScratchDir dir;
    write_file(dir / "data.d", words_table({{"APPLE", "FRUIT"}}));
    Trainer trainer(dir.path(), Trainer::Console::pipes);
    trainer.type("3");  // the number ends only with the input: nothing is left buffered
    ASSERT_TRUE(trainer.expect(menu));
    trainer.end_input();
    EXPECT_EQ(trainer.exit_status(), 0);
    EXPECT_EQ(trainer.rest(), list_heading + list_row("APPLE", "FRUIT") + "Press a Key..." + sign_off);
}

}  // namespace
