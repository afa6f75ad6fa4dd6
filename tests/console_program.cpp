// Starts a program on a pseudo-terminal (forkpty) or on pipes, and reads its
// output with poll so that a wait ends the moment the awaited text arrives.
#include "console_program.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace console_program {

namespace {

// The program runs in a UTF-8 locale unless the test's before_exec sets
// another: what it shows must not depend on the locale of whoever runs the
// tests.
[[noreturn]] void run_in(const std::filesystem::path &folder, const Launch &launch) {
    if (setenv("LC_ALL", "C.UTF-8", 1) != 0) _exit(127);
    if (launch.before_exec) launch.before_exec();
    const std::string program = launch.program.empty() ? TRAINER_PROGRAM : launch.program.string();
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &argument : launch.arguments) argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    if (chdir(folder.c_str()) == 0) execv(program.c_str(), argv.data());
    _exit(127);
}

// The words of the first line of /proc/PID/FILE, for "stat" those after the
// command name in parentheses; none when the process is gone.
std::vector<std::string> proc_words(pid_t pid, const char *file) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    std::getline(in, line);
    if (std::string_view(file) == "stat") line.erase(0, line.rfind(')') + 1);
    std::istringstream words(line);
    return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
}

// Whether the process sleeps in read(0, ...) or in a poll of one descriptor
// (the only poll our programs make is of standard input), as /proc shows the
// system call a sleeping process is in.
bool asleep_reading_input(pid_t pid) {
    const std::vector<std::string> state = proc_words(pid, "stat");
    const std::vector<std::string> call = proc_words(pid, "syscall");
    if (state.empty() || state[0] != "S" || call.size() < 3 || call[0] == "running") return false;
    const long number = std::stol(call[0]);
    if (number == SYS_read) return call[1] == "0x0";
    bool polls = false;
#ifdef SYS_poll
    polls = polls || number == SYS_poll;
#endif
#ifdef SYS_ppoll
    polls = polls || number == SYS_ppoll;
#endif
    return polls && call[2] == "0x1";
}

// Bytes waiting to be read at `fd`, or -1 when that cannot be asked.
int unread_bytes(int fd) {
    int count = 0;
    return ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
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

bool ConsoleProgram::waits_for_input() {
    const auto until = Clock::now() + deadline;
    while (!closed_ && Clock::now() < until) {
        // Taken first, asleep after: a read that took the last key has
        // returned by the time the program is asleep again.
        if (typed_all_taken() && asleep_reading_input(pid_)) {
            take_output();
            return true;
        }
        read_some(Clock::now() + std::chrono::milliseconds(1));
    }
    return false;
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

// Whether every byte typed has been read by the program (on a terminal in
// line mode: every whole line; the driver keeps an unfinished one). A
// terminal's typed bytes reach its line discipline through a queue that a
// poll of the program's side flushes, so that side is polled first.
bool ConsoleProgram::typed_all_taken() const {
    if (to_ < 0) return true;
    if (to_ != from_) return unread_bytes(to_) == 0;
    char name[64];
    const int program_side = ptsname_r(from_, name, sizeof name) != 0 ? -1 : open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (program_side < 0) return false;
    pollfd flush{program_side, POLLIN, 0};
    const bool polled = poll(&flush, 1, 0) >= 0;
    const bool all_taken = polled && unread_bytes(program_side) == 0;
    close(program_side);
    return all_taken;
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
