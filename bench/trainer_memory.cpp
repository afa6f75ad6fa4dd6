// Measures the peak memory of the trainer process: starts it on a pseudo-
// terminal in a scratch folder holding the given table as "data.d", chooses
// 4 (quit) once its menu is shown, and takes the peak resident size that GNU
// time reports for it. GNU time stands between the two processes because a
// child forked from this one would count this process's own pages too.
#include "workloads.h"

#include "files.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {
namespace {

using clock_type = std::chrono::steady_clock;

constexpr int quiet_ms = 300;   // no output for this long: the menu waits for a key
constexpr int limit_ms = 20000; // a trainer that has not quit by then is stopped

// Reads what the trainer prints within `wait_ms`: true if something came.
// Sets `closed` once the terminal has no process left on it (EIO).
bool drain(int master, int wait_ms, bool &closed) {
    pollfd p{master, POLLIN, 0};
    const int ready = poll(&p, 1, wait_ms);
    if (ready < 0 && errno != EINTR) fail("poll failed");
    if (ready <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) closed = true;
    return got > 0;
}

[[noreturn]] void run_trainer(const std::filesystem::path &dir, const std::string &trainer, const std::string &report) {
    if (chdir(dir.c_str()) == 0)
        execl("/usr/bin/time", "time", "-q", "-f", "%M", "-o", report.c_str(), trainer.c_str(), static_cast<char *>(nullptr));
    _exit(127);
}

}  // namespace

long trainer_peak_kb(const std::string &trainer, const std::filesystem::path &table) {
    const std::string program = std::filesystem::absolute(trainer).string();
    const std::filesystem::path dir = make_scratch_dir();
    std::filesystem::copy_file(table, dir / "data.d");
    const std::string report = (dir / "peak").string();

    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) fail("forkpty failed");
    if (pid == 0) run_trainer(dir, program, report);

    const auto deadline = clock_type::now() + std::chrono::milliseconds(limit_ms);
    bool closed = false, shown = false, chosen = false;
    while (!closed && clock_type::now() < deadline) {
        const bool printed = drain(master, quiet_ms, closed);
        shown = shown || printed;
        if (shown && !printed && !chosen) {
            if (write(master, "4\n", 2) != 2) fail("cannot type into the trainer");
            chosen = true;
        }
    }
    if (!closed) kill(pid, SIGKILL);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) fail("waitpid failed");
    if (close(master) != 0) fail("close failed");
    if (!closed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("the trainer did not quit through choice 4");

    const long kb = std::stol(read_file(report));  // GNU time writes the kilobytes alone
    remove_scratch_dir(dir);
    return kb;
}

}  // namespace bench
