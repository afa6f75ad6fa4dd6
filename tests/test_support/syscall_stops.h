// Runs a piece of the test in a child process that the test traces, stopped
// at the entry of every system call it makes: the test counts the calls, and
// may kill the child at any one of them, before the call takes effect. A
// kill there is a kill between two steps of what the child does. Header
// only and free of GoogleTest.
#ifndef TESTS_TEST_SUPPORT_SYSCALL_STOPS_H
#define TESTS_TEST_SUPPORT_SYSCALL_STOPS_H

#include <csignal>
#include <functional>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

// What a traced run came to.
struct TracedRun {
    long calls = 0;       // system calls the child entered
    bool killed = false;  // killed at the entry of call number `calls`
    int status = 0;       // its wait status
};

// Forks; the child runs `body` and exits with what it returns (0 for done).
// `kill_at(n, nr)` is asked at the entry of the child's n-th system call
// (from 1), number `nr`, whether to kill it there with SIGKILL. A status of
// -1 in the result says the child could not be traced.
inline TracedRun run_traced(const std::function<int()> &body, const std::function<bool(long n, long nr)> &kill_at) {
    TracedRun run;
    const pid_t child = fork();
    if (child < 0) {
        run.status = -1;
        return run;
    }
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || raise(SIGSTOP) != 0) _exit(126);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status) ||
        ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        run.status = -1;
        return run;
    }
    int deliver = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, child, nullptr, deliver) != 0 || waitpid(child, &status, 0) != child) {
            run.status = -1;
            return run;
        }
        deliver = 0;
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            deliver = WSTOPSIG(status);  // a signal for the child: passed on
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) {
            run.status = -1;
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return run;
        }
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
        ++run.calls;
        if (kill_at(run.calls, static_cast<long>(info.entry.nr))) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            run.killed = true;
            break;
        }
    }
    run.status = status;
    return run;
}

}  // namespace test_support

#endif
