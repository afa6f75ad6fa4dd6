// Starts a program on a pseudo-terminal (forkpty) or on pipes, and reads its
// output with poll so that a wait ends the moment the awaited text arrives.
#include "console_program.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace console_program {

namespace {

[[noreturn]] void run_in(const std::filesystem::path &folder, const Launch &launch) {
    if (launch.before_exec) launch.before_exec();
    const std::string program = launch.program.empty() ? TRAINER_PROGRAM : launch.program.string();
    if (chdir(folder.c_str()) == 0) execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
    _exit(127);
}

// Programs started later must not hold this one's console open.
bool keep_from_children(int fd) {
    return fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

ConsoleProgram::ConsoleProgram(const std::filesystem::path &folder, Console console, Launch launch) {
    std::signal(SIGPIPE, SIG_IGN);  // a write after the program ended must fail, not end the test
    pid_ = console == Console::terminal ? start_on_terminal(folder, launch) : start_on_pipes(folder, launch);
    if (pid_ < 0) throw std::runtime_error("cannot start " + launch.program.string());
}

ConsoleProgram::~ConsoleProgram() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(from_);
    if (to_ != from_) close(to_);
}

bool ConsoleProgram::expect(const std::string &text) {
    return expect_any({text}) == 0;
}

int ConsoleProgram::expect_any(const std::vector<std::string> &texts) {
    const auto until = Clock::now() + deadline;
    for (;;) {
        size_t first = std::string::npos;
        int which = -1;
        for (size_t i = 0; i < texts.size(); ++i) {
            const size_t at = output_.find(texts[i], consumed_);
            if (at < first) {
                first = at;
                which = static_cast<int>(i);
            }
        }
        if (which >= 0) {
            consumed_ = first + texts[static_cast<size_t>(which)].size();
            return which;
        }
        if (!read_some(until)) return -1;
    }
}

bool ConsoleProgram::stays_quiet(std::chrono::milliseconds quiet) {
    const size_t before = output_.size();
    read_some(Clock::now() + quiet);
    return output_.size() == before;
}

void ConsoleProgram::type(const std::string &keys) {
    if (write(to_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        throw std::runtime_error("could not type " + keys);
}

void ConsoleProgram::end_input() {
    close(to_);
    to_ = -1;
}

int ConsoleProgram::exit_status() {
    drain();
    const auto until = Clock::now() + deadline;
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

void ConsoleProgram::kill_now() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    drain();
}

void ConsoleProgram::take_output() {
    while (read_some(Clock::now())) {
    }
}

pid_t ConsoleProgram::start_on_terminal(const std::filesystem::path &folder, const Launch &launch) {
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        // Output exactly as the program writes it: no newline translation.
        termios mode;
        if (tcgetattr(STDIN_FILENO, &mode) == 0) {
            mode.c_oflag &= static_cast<tcflag_t>(~OPOST);
            tcsetattr(STDIN_FILENO, TCSANOW, &mode);
        }
        run_in(folder, launch);
    }
    if (pid < 0 || !keep_from_children(master)) return -1;
    from_ = to_ = master;
    return pid;
}

pid_t ConsoleProgram::start_on_pipes(const std::filesystem::path &folder, const Launch &launch) {
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0) return -1;
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // dup2 clears close-on-exec on the copies the program keeps.
        if (dup2(input[0], STDIN_FILENO) < 0 || dup2(output[1], STDOUT_FILENO) < 0) _exit(127);
        run_in(folder, launch);
    }
    close(input[0]);
    close(output[1]);
    to_ = input[1];
    from_ = output[0];
    return pid;
}

// Reads what is there, waiting until `until` at most; false when nothing
// more came (time up or the program's side closed).
bool ConsoleProgram::read_some(Clock::time_point until) {
    if (closed_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    pollfd ready{from_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(std::max<decltype(left)>(left, 0))) <= 0) return false;
    char bytes[4096];
    const ssize_t got = read(from_, bytes, sizeof bytes);
    if (got <= 0) {  // a terminal whose program ended reads as an error, a pipe as its end
        closed_ = true;
        return false;
    }
    output_.append(bytes, static_cast<size_t>(got));
    return true;
}

// Reads until the program's side closes, or the deadline.
void ConsoleProgram::drain() {
    const auto until = Clock::now() + deadline;
    while (!closed_ && read_some(until)) {
    }
}

}  // namespace console_program
