// Processes let go at once: forked children that each get ready, say so
// through a pipe, and start their work together when the test closes the
// other pipe, which every one of them reads the end of at the same moment.
// For the tests of programs sharing one table. Header only, free of
// GoogleTest.
#ifndef TESTS_TEST_SUPPORT_RACING_PROCESSES_H
#define TESTS_TEST_SUPPORT_RACING_PROCESSES_H

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace test_support {

// Forks `processes` children; child p runs `ready(p)`, waits for the others,
// then runs `work(p)` and exits 0 when it gave true (1 when not, 2 when it
// was not ready). Returns the children's ids once they are all let go, or
// an empty list (every child started killed) when a pipe or fork failed.
inline std::vector<pid_t> start_racing(int processes, const std::function<bool(int)> &ready,
                                       const std::function<bool(int)> &work) {
    int said[2], go[2];
    if (pipe(said) != 0) return {};
    if (pipe(go) != 0) {
        close(said[0]);
        close(said[1]);
        return {};
    }
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t child = fork();
        if (child == 0) {
            close(said[0]);
            close(go[1]);
            char byte = 0;
            if (!ready(p) || write(said[1], "r", 1) != 1 || read(go[0], &byte, 1) != 0) std::_Exit(2);
            std::_Exit(work(p) ? 0 : 1);
        }
        if (child < 0) break;
        children.push_back(child);
    }
    close(said[1]);
    close(go[0]);
    char byte = 0;
    size_t waiting = 0;
    while (waiting < children.size() && read(said[0], &byte, 1) == 1) ++waiting;
    close(said[0]);
    close(go[1]);  // the start: every child reads the end of the pipe at once
    if (children.size() == static_cast<size_t>(processes)) return children;
    for (const pid_t child : children) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return {};
}

// Waits up to `limit` for every child and gives their wait statuses; a
// child still running then is killed and reported as -1.
inline std::vector<int> statuses_of(const std::vector<pid_t> &children,
                                    std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    std::vector<int> statuses(children.size(), -1);
    for (size_t k = 0; k < children.size(); ++k) {
        for (;;) {
            int status = 0;
            const pid_t ended = waitpid(children[k], &status, WNOHANG);
            if (ended == children[k]) {
                statuses[k] = status;
                break;
            }
            if (ended < 0) break;
            if (std::chrono::steady_clock::now() > until) {
                kill(children[k], SIGKILL);
                waitpid(children[k], nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return statuses;
}

// Whether a wait status is an exit with status 0.
inline bool exited_well(int status) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Starts the racing children and gives whether every one succeeded in time.
inline bool race(int processes, const std::function<bool(int)> &ready, const std::function<bool(int)> &work) {
    const std::vector<pid_t> children = start_racing(processes, ready, work);
    if (children.empty()) return false;
    bool all = true;
    for (const int status : statuses_of(children)) all = exited_well(status) && all;
    return all;
}

}  // namespace test_support

#endif
