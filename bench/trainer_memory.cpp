// Runs the trainer on a pseudo-terminal: started under GNU time in a folder
// that holds its table as "data.d", it is timed until its menu's prompt
// shows, then chooses 4 (quit), and GNU time reports its peak resident size.
// GNU time stands between the two processes because a child forked from this
// one would count this process's own pages too.
#include "trainer_runs.h"

#include "files.h"
#include "workloads.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {
namespace {

using clock_type = std::chrono::steady_clock;

constexpr int limit_ms = 20000;  // a trainer that has not quit by then is stopped
constexpr const char *menu_prompt = "Choose Option : ";

// Reads what the trainer prints within `wait_ms` into `shown`. Sets
// `closed` once the terminal has no process left on it (EIO).
void drain(int master, int wait_ms, std::string &shown, bool &closed) {
    pollfd p{master, POLLIN, 0};
    const int ready = poll(&p, 1, wait_ms);
    if (ready < 0 && errno != EINTR) fail("poll failed");
    if (ready <= 0) return;
    char buffer[4096];
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0)
        closed = true;
    else
        shown.append(buffer, static_cast<size_t>(got));
}

[[noreturn]] void exec_trainer(const std::filesystem::path &dir, const std::string &trainer, const std::string &report,
                               const std::vector<std::string> &arguments, const std::vector<std::string> &environment) {
    for (const std::string &variable : environment) putenv(const_cast<char *>(variable.c_str()));
    std::vector<const char *> argv{"time", "-q", "-f", "%M", "-o", report.c_str(), trainer.c_str()};
    for (const std::string &argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    if (chdir(dir.c_str()) == 0) execv("/usr/bin/time", const_cast<char *const *>(argv.data()));
    _exit(127);
}

}  // namespace

TrainerRun run_trainer_to_menu(const std::string &trainer, const std::filesystem::path &folder,
                               const std::vector<std::string> &arguments, const std::vector<std::string> &environment) {
    const std::string program = std::filesystem::absolute(trainer).string();
    const std::string report = (std::filesystem::absolute(folder) / ".peak").string();

    const auto started = clock_type::now();
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) fail("forkpty failed");
    if (pid == 0) exec_trainer(folder, program, report, arguments, environment);

    const auto deadline = started + std::chrono::milliseconds(limit_ms);
    std::string shown;
    bool closed = false;
    double menu_ms = -1;
    while (!closed && clock_type::now() < deadline) {
        drain(master, 100, shown, closed);
        if (menu_ms < 0 && shown.find(menu_prompt) != std::string::npos) {
            menu_ms = std::chrono::duration<double, std::milli>(clock_type::now() - started).count();
            if (write(master, "4\n", 2) != 2) fail("cannot type into the trainer");
        }
    }
    if (!closed) kill(pid, SIGKILL);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) fail("waitpid failed");
    if (close(master) != 0) fail("close failed");
    if (menu_ms < 0 || !closed || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("the trainer did not quit through choice 4; it showed: " + shown);

    const long kb = std::stol(read_file(report));  // GNU time writes the kilobytes alone
    std::filesystem::remove(report);
    return {menu_ms, kb};
}

long trainer_peak_kb(const std::string &trainer, const std::filesystem::path &table) {
    const std::filesystem::path dir = make_scratch_dir();
    std::filesystem::copy_file(table, dir / "data.d");
    const long kb = run_trainer_to_menu(trainer, dir).peak_kb;
    remove_scratch_dir(dir);
    return kb;
}

}  // namespace bench
