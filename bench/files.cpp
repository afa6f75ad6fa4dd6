// The benchmark's tables, written by the library under test: the walk and
// draw tables are built in batches through db_append_records, so that a
// table of a million records takes a few calls of it.
#include "files.h"

#include "workloads.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Builds the benchmark's tables, runs its child programs and looks after its scratch files. A word
// table goes from creation through batched appends to close_table, all on one DBF owned by
// write_word_table. run_program sends a child's output to files, waits for it and returns its exit
// result with its processor time. Failures go to fail with a message, mostly naming the path or
// the system's reason.
extern char **environ;

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr int64_t batch_records = 10000;  // records per db_append_records call

const DBF_FIELD word_fields[] = {{"WORD", 'C', text_width, 0}, {"MEANING", 'C', text_width, 0}};

void append_batch(DBF &d, int64_t first, int64_t last) {
    // All texts must be in place before the pointers are taken: a short string may keep its bytes
    // inside the object, so a later reallocation of the vector would leave c_str() dangling.
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(2 * (last - first + 1)));
    for (int64_t n = first; n <= last; ++n) {
        texts.push_back(word_of(n));
        texts.push_back(meaning_of(n));
    }
    std::vector<const char *> pointers;
    pointers.reserve(texts.size());
    for (const std::string &t : texts) pointers.push_back(t.c_str());
    if (db_append_records(&d, pointers.data(), static_cast<int32_t>(last - first + 1), 2) != 0)
        fail(std::string("db_append_records failed: ") + std::strerror(errno));
}

double seconds_of(const timeval &t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

}  // namespace

void write_word_table(const fs::path &path, int64_t records) {
    fs::remove(path);
    DBF d{};
    if (db_create(path.c_str(), word_fields, 2, &d) == nullptr)
        fail("db_create refused " + path.string() + ": " + std::strerror(errno));
    // Both bounds are inclusive: 25000 records give 1-10000, 10001-20000 and 20001-25000. With 0
    // records no batch runs and the table stays empty.
    for (int64_t first = 1; first <= records; first += batch_records)
        append_batch(d, first, std::min(records, first + batch_records - 1));
    close_table(d);
}

void drop_end_mark(const fs::path &path) {
    const std::string bytes = read_file(path);
    if (bytes.empty() || bytes.back() != '\x1a') fail(path.string() + " does not end with the end mark");
    fs::resize_file(path, bytes.size() - 1);
}

std::string record_bytes(const std::string &word, const std::string &meaning) {
    std::string out(1, ' ');
    for (const std::string *text : {&word, &meaning}) {
        std::string field = text->substr(0, text_width);
        field.resize(text_width, ' ');
        out += field;
    }
    return out;
}

void close_table(DBF &d) {
    if (db_close(&d) != 0) fail(std::string("db_close failed: ") + std::strerror(errno));
}

std::string read_file(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Ended run_program(const std::vector<std::string> &command, const fs::path &log, const fs::path &output) {
    posix_spawn_file_actions_t actions;
    // With no output named, standard output becomes a duplicate of standard error, so the two
    // share one file offset; opening the log twice would let them overwrite each other. The log
    // must therefore be opened first.
    constexpr int flags = O_WRONLY | O_CREAT | O_TRUNC;
    const bool prepared =
        posix_spawn_file_actions_init(&actions) == 0 &&
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), flags, 0644) == 0 &&
        (output.empty() ? posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO)
                        : posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), flags, 0644)) == 0;
    if (!prepared) fail("cannot prepare the start of " + command.front());
    std::vector<char *> argv;
    for (const std::string &arg : command) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns its error number instead of setting errno, hence strerror(error) below.
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) fail("cannot start " + command.front() + ": " + std::strerror(error));
    int status = 0;
    rusage usage{};
    // A signal can interrupt the wait, so EINTR retries. The usage is that of this child, not of
    // the benchmark.
    while (wait4(pid, &status, 0, &usage) != pid)
        if (errno != EINTR) fail("wait4 failed");
    // A child killed by a signal counts as failed, as does a nonzero exit status.
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, seconds_of(usage.ru_utime), seconds_of(usage.ru_stime)};
}

fs::path make_scratch_dir() {
    // mkdtemp replaces the six X in place, so it needs a writable buffer, which then holds the
    // real path.
    std::string pattern = (fs::temp_directory_path() / "table_bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) fail("cannot make a scratch folder: " + std::string(std::strerror(errno)));
    return pattern;
}

void remove_scratch_dir(const fs::path &dir) {
    std::error_code error;
    fs::remove_all(dir, error);
    if (error) fail("cannot remove " + dir.string() + ": " + error.message());
}

}  // namespace bench
