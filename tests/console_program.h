// One of our programs (the trainer unless told otherwise) started in a folder
// of its own, its standard input and output a pseudo-terminal or two pipes,
// typed at as a person would. Output is collected as it comes and
// expectations consume it in order; every wait has a generous deadline and
// ends as soon as the text is there, so nothing sleeps a fixed time.
#ifndef TESTS_CONSOLE_PROGRAM_H
#define TESTS_CONSOLE_PROGRAM_H

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace console_program {

using Clock = std::chrono::steady_clock;

// Far beyond any step's time, even under the sanitizers on a loaded machine.
constexpr auto deadline = std::chrono::seconds(20);

enum class Console { terminal, pipes };

struct Launch {
    std::filesystem::path program;     // empty: the trainer
    std::function<void()> before_exec;  // runs in the child once its console is in place, LC_ALL=C.UTF-8 set
    std::vector<std::string> arguments;  // after the program's name
};

class ConsoleProgram {
public:
    // Throws when the program cannot be started.
    ConsoleProgram(const std::filesystem::path &folder, Console console, Launch launch = {});
    ~ConsoleProgram();
    ConsoleProgram(const ConsoleProgram &) = delete;
    ConsoleProgram &operator=(const ConsoleProgram &) = delete;

    // True once `text` shows after what earlier expectations consumed; false
    // at the deadline or as soon as the program's side has closed.
    bool expect(const std::string &text);

    // Waits for the first of `texts` to show and consumes it: its index, or
    // -1 at the deadline or once the program's side has closed.
    int expect_any(const std::vector<std::string> &texts);

    // True once the program is seen asleep in a read of its standard input,
    // or a poll on it, with every byte typed so far taken: it has done all it
    // does before the next key, however loaded the machine is. Everything it
    // wrote until then is collected, so rest() then holds what those keys
    // made it show. False at the deadline or once the program has ended.
    bool waits_for_input();

    void type(const std::string &keys);

    // Closes standard input of a program on pipes.
    void end_input();

    // Collects the rest of the output and the exit status; -1 when the
    // program does not end in time or ends by a signal.
    int exit_status();

    // Ends the program at once with SIGKILL, if it still runs, and collects
    // everything it wrote before it died.
    void kill_now();

    // Reads what output has arrived, without waiting.
    void take_output();

    pid_t pid() const { return pid_; }
    // The pseudo-terminal's side of the test, for asking its mode.
    int terminal() const { return from_; }
    const std::string &output() const { return output_; }
    std::string rest() const { return output_.substr(consumed_); }

private:
    pid_t start_on_terminal(const std::filesystem::path &folder, const Launch &launch);
    pid_t start_on_pipes(const std::filesystem::path &folder, const Launch &launch);
    bool read_some(Clock::time_point until);
    bool typed_all_taken() const;
    void drain();

    pid_t pid_ = -1;
    int from_ = -1;
    int to_ = -1;
    bool closed_ = false;
    std::string output_;
    size_t consumed_ = 0;
};

}  // namespace console_program

#endif
