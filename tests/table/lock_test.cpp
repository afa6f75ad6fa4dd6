// Tests of the lock an open table holds on its file, which a program that
// replaces a table by renaming a new file over it relies on: it may do so
// only while no one has the old file open, and an open that comes while it
// does gets the new file.
#include "table_fixture.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace table_tests;

namespace {

using LockTest = TableTest;

// A second open of the table file, as another program would have it.
class OtherOpen {
public:
    explicit OtherOpen(const std::filesystem::path &path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {}
    ~OtherOpen() {
        if (fd_ >= 0) close(fd_);
    }
    OtherOpen(const OtherOpen &) = delete;
    OtherOpen &operator=(const OtherOpen &) = delete;
    int fd() const { return fd_; }
    // Whether this open could have the file alone, as a replacing program needs.
    bool could_replace() const {
        if (flock(fd_, LOCK_EX | LOCK_NB) != 0) return false;
        return flock(fd_, LOCK_UN) == 0;
    }

private:
    int fd_;
};

// Whether process `pid` is seen asleep in flock within a few seconds; false
// as soon as it has ended or when it never gets there.
bool waits_in_flock(pid_t pid) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const std::string call_file = "/proc/" + std::to_string(pid) + "/syscall";
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream in(call_file);
        std::string call;
        if (!(in >> call)) return false;  // ended and reaped: nothing to read
        if (call == std::to_string(SYS_flock)) return true;
        if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST_F(LockTest, ATableOpenedOrCreatedIsSharedUntilItIsClosed) {
    const DBF_FIELD word{"WORD", 'C', 24, 0};
    const std::pair<const char *, std::function<DBF *()>> ways[] = {
        {"opened", [&] { write_table(path, word_table(1)); return db_open(path.c_str(), &d); }},
        {"created", [&] { std::filesystem::remove(path); return db_create(path.c_str(), &word, 1, &d); }},
    };
    for (const auto &[way, start] : ways) {
        SCOPED_TRACE(way);
        ASSERT_EQ(start(), &d);
        const OtherOpen other(path);
        ASSERT_GE(other.fd(), 0);
        EXPECT_FALSE(other.could_replace());
        EXPECT_EQ(flock(other.fd(), LOCK_SH | LOCK_NB), 0) << "other readers share the file";
        EXPECT_EQ(flock(other.fd(), LOCK_UN), 0);
        ASSERT_EQ(db_close(&d), 0);
        EXPECT_TRUE(other.could_replace());
    }
}

TEST_F(LockTest, AnOpenWhileTheTableIsReplacedGetsTheNewFile) {
    write_table(path, word_table(1));
    const std::filesystem::path replacement = dir / "new.d";
    write_table(replacement, word_table(2));
    const OtherOpen replacing(path);
    ASSERT_EQ(flock(replacing.fd(), LOCK_EX), 0);

    int result[2];
    ASSERT_EQ(pipe(result), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DBF other{};
        const int32_t count = db_open(path.c_str(), &other) == &other ? db_lastrec(&other) : -1;
        _exit(write(result[1], &count, sizeof count) == sizeof count ? 0 : 1);
    }
    close(result[1]);
    const bool waited = waits_in_flock(child);
    // The replacement goes into place before the old file's lock is let go.
    EXPECT_EQ(rename(replacement.c_str(), path.c_str()), 0);
    EXPECT_EQ(flock(replacing.fd(), LOCK_UN), 0);
    int32_t count = 0;
    pollfd answer{result[0], POLLIN, 0};
    if (poll(&answer, 1, 10000) == 1) {
        EXPECT_EQ(read(result[0], &count, sizeof count), static_cast<ssize_t>(sizeof count));
    } else {
        ADD_FAILURE() << "the open did not return once the new table was in place";
        kill(child, SIGKILL);
    }
    close(result[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(waited) << "the open did not wait for the replacement";
    EXPECT_EQ(count, 2) << "the open took the replaced file";
}

}  // namespace
