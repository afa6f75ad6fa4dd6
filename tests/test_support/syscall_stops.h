// Runs a piece of the test in a child process that the test traces, stopped
// at the entry of every system call it makes: the test counts the calls, and
// may kill the child at any one of them, before the call takes effect. A
// kill there is a kill between two steps of what the child does; or a call
// may be made to fail with an errno of the test's choosing. Header
// only and free of GoogleTest.
#ifndef TESTS_TEST_SUPPORT_SYSCALL_STOPS_H
#define TESTS_TEST_SUPPORT_SYSCALL_STOPS_H

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/user.h>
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
// Forks a child that runs `body` under this process's trace, stopped before
// its first call; its id, or -1 when it could not be started or traced.
inline pid_t start_traced(const std::function<int()> &body) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || raise(SIGSTOP) != 0) _exit(126);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status) ||
        ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    return child;
}

inline TracedRun run_traced(const std::function<int()> &body, const std::function<bool(long n, long nr)> &kill_at) {
    TracedRun run;
    const pid_t child = start_traced(body);
    if (child < 0) {
        run.status = -1;
        return run;
    }
    int status = 0;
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

// Reads the zero-ended text at `address` in the traced child `child`.
inline std::string child_text(pid_t child, unsigned long long address) {
    std::string text;
    char c = 0;
    for (int k = 0; k < 4096; ++k) {
        const iovec local{&c, 1};
        const iovec remote{reinterpret_cast<void *>(address + static_cast<unsigned long long>(k)), 1};
        if (process_vm_readv(child, &local, 1, &remote, 1, 0) != 1 || c == '\0') break;
        text += c;
    }
    return text;
}

#if defined(__x86_64__)
// As run_traced, but makes system calls fail rather than killing the child:
// `fail(nr, args, text)` is asked at the entry of every call, number `nr`
// with its arguments `args` (`text(address)` reads a path among them), and
// an errno it returns (0: none) makes that call do nothing and fail with it.
// `calls` counts the calls made to fail. x86-64 only, where the call's
// number and result are registers the tracer may set.
using TextReader = std::function<std::string(unsigned long long address)>;
inline TracedRun run_failing(const std::function<int()> &body,
                             const std::function<int(long nr, const uint64_t *args, const TextReader &text)> &fail) {
    TracedRun run;
    int failing = 0;  // the errno of the call being skipped, at its exit stop
    const pid_t child = start_traced(body);
    if (child < 0) {
        run.status = -1;
        return run;
    }
    int status = 0;
    const auto give_up = [&] {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        run.status = -1;
        return run;
    };
    const TextReader text = [&](unsigned long long address) { return child_text(child, address); };
    int deliver = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, child, nullptr, deliver) != 0 || waitpid(child, &status, 0) != child) return give_up();
        deliver = 0;
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            deliver = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) return give_up();
        user_regs_struct regs{};
        if (info.op == PTRACE_SYSCALL_INFO_EXIT && failing != 0) {
            if (ptrace(PTRACE_GETREGS, child, nullptr, &regs) != 0) return give_up();
            regs.rax = static_cast<unsigned long long>(-static_cast<long long>(failing));
            if (ptrace(PTRACE_SETREGS, child, nullptr, &regs) != 0) return give_up();
            failing = 0;
            continue;
        }
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
        const uint64_t *args = info.entry.args;
        failing = fail(static_cast<long>(info.entry.nr), args, text);
        if (failing == 0) continue;
        ++run.calls;
        if (ptrace(PTRACE_GETREGS, child, nullptr, &regs) != 0) return give_up();
        regs.orig_rax = static_cast<unsigned long long>(-1);  // no such call: the kernel skips it
        if (ptrace(PTRACE_SETREGS, child, nullptr, &regs) != 0) return give_up();
    }
    run.status = status;
    return run;
}
#endif

}  // namespace test_support

#endif
