// A fault injector preloaded (LD_PRELOAD) into one of our programs: it counts
// the system calls the table library makes on the one table file named by
// FAULT_TABLE, and at the FAULT_AT-th one does what FAULT_MODE names:
//   fail        the pwrite fails with EIO and stores nothing
//   short       the pwrite stores only the first half of its bytes (at least
//               one), and says so
//   short-fail  the same, and the next pwrite fails with ENOSPC, as a device
//               that fills up halfway through a write
//   kill        the process is killed with SIGKILL before the pwrite
//   kill-call   the process is killed with SIGKILL before the call, whichever
//               of the four it is
//   tear        the pwrite stores its bytes up to the first page boundary they
//               cross (all of them if they cross none), then the process is
//               killed, as the kernel leaves a write that SIGKILL interrupts
//   read-only   before the call a read-only descriptor of the file takes the
//               table's descriptor number, so every later write fails
//   pipe        before the call a pipe takes the table's descriptor number, so
//               every later seek, read and write fails
//   count       nothing fails: every call appends its name as a line to
//               FAULT_REPORT, so that a test learns how many calls a run makes
// fail, short, short-fail, kill and tear count pwrite calls only; the others
// count every pread, pwrite, lseek and ftruncate. On striking, the injector
// appends one line to the file FAULT_REPORT: a test that finds no line knows
// its program made fewer calls than FAULT_AT.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Mode { none, fail, short_write, short_then_full, kill, kill_call, tear, read_only, pipe, count };

struct Plan {
    Mode mode = Mode::none;
    long at = 0;
    const char *table = nullptr;
    const char *report = nullptr;
};

Mode mode_named(const char *name) {
    const std::pair<const char *, Mode> modes[] = {
        {"fail", Mode::fail}, {"short", Mode::short_write}, {"short-fail", Mode::short_then_full},
        {"kill", Mode::kill}, {"kill-call", Mode::kill_call}, {"tear", Mode::tear},
        {"read-only", Mode::read_only}, {"pipe", Mode::pipe}, {"count", Mode::count},
    };
    for (const auto &[known, mode] : modes)
        if (name != nullptr && std::strcmp(name, known) == 0) return mode;
    return Mode::none;
}

const Plan &plan() {
    static const Plan p = [] {
        Plan read;
        read.table = std::getenv("FAULT_TABLE");
        read.report = std::getenv("FAULT_REPORT");
        const char *at = std::getenv("FAULT_AT");
        read.at = at ? std::strtol(at, nullptr, 10) : 0;
        if (read.table != nullptr && read.report != nullptr && read.at > 0) read.mode = mode_named(std::getenv("FAULT_MODE"));
        return read;
    }();
    return p;
}

// The counts and what the injector has done so far in this process.
struct State {
    long calls = 0;
    long writes = 0;
    bool struck = false;
    bool fail_next_write = false;
};
State state;

// Whether `fd` is the table: the same file as FAULT_TABLE names. A
// descriptor replaced by a pipe no longer is.
bool is_table(int fd) {
    static struct stat table_file;
    static const bool known = stat(plan().table, &table_file) == 0;
    struct stat of_fd;
    return known && fstat(fd, &of_fd) == 0 && of_fd.st_dev == table_file.st_dev && of_fd.st_ino == table_file.st_ino;
}

// The function the name would call without this injector, looked up at its
// first use: a call may come before this library's initializers have run.
template <class Function>
Function next(const char *name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

ssize_t real_pread(int fd, void *buf, size_t n, off_t at) {
    static const auto call = next<ssize_t (*)(int, void *, size_t, off_t)>("pread");
    return call(fd, buf, n, at);
}

ssize_t real_pwrite(int fd, const void *buf, size_t n, off_t at) {
    static const auto call = next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    return call(fd, buf, n, at);
}

off_t real_lseek(int fd, off_t offset, int whence) {
    static const auto call = next<off_t (*)(int, off_t, int)>("lseek");
    return call(fd, offset, whence);
}

int real_ftruncate(int fd, off_t length) {
    static const auto call = next<int (*)(int, off_t)>("ftruncate");
    return call(fd, length);
}

void report(const std::string &line) {
    const int fd = open(plan().report, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;  // the test then sees no strike, or too few calls, and fails
    static_cast<void>(write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()));
    close(fd);
}

// Puts `replacement` in the place of descriptor `fd`.
void put_in_place(int fd, int replacement) {
    if (replacement < 0) return;
    dup2(replacement, fd);
    close(replacement);
}

void break_descriptor(int fd) {
    if (plan().mode == Mode::read_only) {
        const int read_only = open(plan().table, O_RDONLY | O_CLOEXEC);
        // Keep the file position, so that only the writes change.
        if (read_only >= 0) real_lseek(read_only, real_lseek(fd, 0, SEEK_CUR), SEEK_SET);
        put_in_place(fd, read_only);
        return;
    }
    int ends[2];
    if (pipe(ends) != 0) return;
    close(ends[1]);
    put_in_place(fd, ends[0]);
}

enum class Action { pass, fail, short_write, tear };

// Counts one call on the table and says what to do with it; breaks the
// descriptor first where the plan says so.
Action on_call(int fd, const char *call, bool is_write) {
    if (plan().mode == Mode::none || !is_table(fd)) return Action::pass;
    ++state.calls;
    if (is_write) ++state.writes;
    if (plan().mode == Mode::count) {
        report(std::string(call) + "\n");
        return Action::pass;
    }
    if (is_write && state.fail_next_write) {
        state.fail_next_write = false;
        errno = ENOSPC;
        return Action::fail;
    }
    const bool every_call = plan().mode == Mode::read_only || plan().mode == Mode::pipe || plan().mode == Mode::kill_call;
    if (state.struck || (every_call ? state.calls : is_write ? state.writes : 0) != plan().at) return Action::pass;
    state.struck = true;
    report(std::string(call) + " " + std::to_string(plan().at) + "\n");
    switch (plan().mode) {
    case Mode::fail: errno = EIO; return Action::fail;
    case Mode::short_then_full: state.fail_next_write = true; return Action::short_write;
    case Mode::short_write: return Action::short_write;
    case Mode::kill:
    case Mode::kill_call: kill(getpid(), SIGKILL); return Action::pass;
    case Mode::tear: return Action::tear;
    default: break_descriptor(fd); return Action::pass;
    }
}

}  // namespace

extern "C" ssize_t pread(int fd, void *buf, size_t n, off_t at) {
    on_call(fd, "pread", false);
    return real_pread(fd, buf, n, at);
}

extern "C" ssize_t pwrite(int fd, const void *buf, size_t n, off_t at) {
    switch (on_call(fd, "pwrite", true)) {
    case Action::fail: return -1;
    case Action::short_write: return real_pwrite(fd, buf, std::max<size_t>(n / 2, 1), at);
    case Action::tear: {
        const off_t page = sysconf(_SC_PAGESIZE);
        const off_t boundary = (at / page + 1) * page;
        const size_t kept = at + static_cast<off_t>(n) > boundary ? static_cast<size_t>(boundary - at) : n;
        static_cast<void>(real_pwrite(fd, buf, kept, at));
        kill(getpid(), SIGKILL);
        return -1;
    }
    case Action::pass: break;
    }
    return real_pwrite(fd, buf, n, at);
}

extern "C" off_t lseek(int fd, off_t offset, int whence) noexcept {
    on_call(fd, "lseek", false);
    return real_lseek(fd, offset, whence);
}

extern "C" int ftruncate(int fd, off_t length) noexcept {
    on_call(fd, "ftruncate", false);
    return real_ftruncate(fd, length);
}
