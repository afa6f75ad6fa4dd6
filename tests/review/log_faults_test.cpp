// The review log when things go wrong: a process killed with SIGKILL
// between two answers (or inside one), a full file system (a small tmpfs),
// and a read-only folder and file for a user without root's rights. Each
// time every answer completed before stays in the log, readable, and the
// failing call says why.
#include "log.h"

#include "table_file.h"
#include "review_seed.h"
#include "test_support/review_failure.h"
#include "test_support/small_disk.h"
#include "test_support/syscall_stops.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace review;
using testing_tables::ScratchDir;

namespace {

// The i-th answer of a long session: distinct texts, moments that move on,
// both directions, right and wrong.
struct Numbered {
    std::string word, meaning;
    Answer answer;
    explicit Numbered(int32_t i)
        : word("WORD " + std::to_string(i)), meaning("MEANING " + std::to_string(i)),
          answer{word, meaning, {20812 + i / 1000, i % 1000 * 60}, i % 2 == 0 ? Direction::word_to_meaning : Direction::meaning_to_word,
                 i % 3 != 0} {}
};

// Fails the test unless the log holds answers 0 to count - 1, in order.
void expect_numbered_answers(ReviewLog &log, int32_t count) {
    EXPECT_EQ(log.count(), count);
    int32_t i = 0;
    std::vector<SkippedRecord> skipped;
    ASSERT_NO_THROW(log.read([&](const Answer &a) {
        const Numbered want(i++);
        EXPECT_EQ(a.word, want.word);
        EXPECT_EQ(a.meaning, want.meaning);
        EXPECT_EQ(a.moment.day, want.answer.moment.day);
        EXPECT_EQ(a.moment.second, want.answer.moment.second);
        EXPECT_EQ(a.direction, want.answer.direction);
        EXPECT_EQ(a.right, want.answer.right);
    }, &skipped));
    EXPECT_EQ(i, count);
    EXPECT_TRUE(skipped.empty()) << skipped.front().record << ": " << skipped.front().reason;
}

// In a child: appends answers from 0 on, writing each one's number to `report`
// once its append has returned, until killed.
[[noreturn]] void answer_until_killed(const std::string &path, int report) {
    try {
        auto log = ReviewLog::open_or_create(path, 24, 24);
        for (int32_t i = 0;; ++i) {
            log->append(Numbered(i).answer);
            if (write(report, &i, sizeof i) != sizeof i) _exit(4);
        }
    } catch (const ReviewError &) {
        _exit(3);
    }
}

TEST(LogKill, KeepsEveryAnswerCompletedBeforeIt) {
    const uint64_t seed = review_seed();
    std::cout << "seed " << seed << " (REVIEW_SEED=" << seed << " draws the same waits before each kill)\n";
    std::mt19937_64 random(seed);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + " of seed " + std::to_string(seed));
        ScratchDir dir;
        const std::string path = (dir / "data.log.d").string();
        int pipe_ends[2];
        ASSERT_EQ(pipe(pipe_ends), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipe_ends[0]);
            answer_until_killed(path, pipe_ends[1]);
        }
        close(pipe_ends[1]);

        // Waits for a few answers, then kills at a moment of its own between
        // or inside the appends that follow.
        const int32_t wait_for = std::uniform_int_distribution<int32_t>(0, 20)(random);
        int32_t reported = 0, number = 0;
        while (reported < wait_for && read(pipe_ends[0], &number, sizeof number) == sizeof number) ++reported;
        usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);
        while (read(pipe_ends[0], &number, sizeof number) == sizeof number) ++reported;
        close(pipe_ends[0]);

        auto log = ReviewLog::open(path);
        if (reported == 0 && log == nullptr) continue;  // killed before the log was made
        ASSERT_NE(log, nullptr);
        // The answer being appended at the kill may have been completed
        // without its report.
        const int32_t kept = log->count();
        EXPECT_TRUE(kept == reported || kept == reported + 1) << kept << " kept, " << reported << " reported";
        expect_numbered_answers(*log, kept);
        // The log goes on where it stopped, whatever the kill left after it.
        ASSERT_NO_THROW(log->append(Numbered(kept).answer));
        expect_numbered_answers(*log, kept + 1);
    }
}

// The first session's log, its making killed at the entry of each of its
// system calls in turn: afterwards there is no log, or a whole empty one
// that takes answers, never a file too short to be one (which would stop
// every later session). The kill points and what each left are printed.
TEST(LogKill, ItsMakingLeavesNoLogOrAWholeOne) {
    long kills = 0, none = 0, whole = 0;
    for (long at = 1;; ++at) {
        ScratchDir dir;
        const std::string path = (dir / "data.log.d").string();
        const test_support::TracedRun run = test_support::run_traced(
            [&] { return review_failure::thrown_by([&] { ReviewLog::open_or_create(path, 24, 24); }) ? 1 : 0; },
            [at](long n, long) { return n == at; });
        ASSERT_NE(run.status, -1) << "the child could not be traced";
        if (!run.killed) {
            ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0);
            break;
        }
        ++kills;
        EXPECT_FALSE(left_unfinished(path)) << "killed at call " << at;
        if (!std::filesystem::exists(path)) {
            ++none;
        } else {
            ++whole;
            std::unique_ptr<ReviewLog> log;
            ASSERT_NO_THROW(log = ReviewLog::open(path)) << "killed at call " << at;
            ASSERT_NE(log, nullptr) << "killed at call " << at;
            EXPECT_EQ(log->count(), 0);
        }
        std::unique_ptr<ReviewLog> log;
        ASSERT_NO_THROW(log = ReviewLog::open_or_create(path, 24, 24)) << "killed at call " << at;
        EXPECT_NO_THROW(log->append({"SUN", "SOLEIL", {20812, 10}, Direction::word_to_meaning, true}));
    }
    std::cout << kills << " kill points: no log " << none << ", a whole empty log " << whole << "\n";
    EXPECT_GT(kills, 5);
    EXPECT_GT(none, 0);
}

TEST(LogFullDisk, RefusesTheAnswerThatDoesNotFitAndKeepsTheOthers) {
    ScratchDir dir;
    SmallDisk disk(dir / "disk", "64k");
    REQUIRE_SMALL_DISK(disk);
    const std::string path = (dir / "disk" / "data.log.d").string();
    auto log = ReviewLog::open_or_create(path, 24, 24);

    int32_t appended = 0;
    std::optional<ReviewError> full;
    while (appended < 100000 && !(full = review_failure::thrown_by([&] { log->append(Numbered(appended).answer); })))
        ++appended;
    ASSERT_TRUE(full) << "the disk never filled";
    EXPECT_EQ(full->error(), ENOSPC);
    EXPECT_STREQ(full->what(), (path + ": cannot record the answer: No space left on device").c_str());
    EXPECT_GT(appended, 100);
    expect_numbered_answers(*log, appended);

    const auto still = review_failure::thrown_by([&] { log->append(Numbered(appended).answer); });
    ASSERT_TRUE(still) << "the disk is still full";
    EXPECT_EQ(still->error(), ENOSPC);
    log->close();
    auto again = ReviewLog::open(path);
    ASSERT_NE(again, nullptr);
    expect_numbered_answers(*again, appended);
}

TEST(LogFullDisk, MakesNoLogWhereNoneFits) {
    ScratchDir dir;
    SmallDisk disk(dir / "disk", "16k");
    REQUIRE_SMALL_DISK(disk);
    {
        const std::string filler = (dir / "disk" / "filler").string();
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    }
    const std::filesystem::path path = dir / "disk" / "data.log.d";
    const auto e = review_failure::thrown_by([&] { ReviewLog::open_or_create(path.string(), 24, 24); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->error(), ENOSPC);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Runs `check` as a user without root's right to write anywhere (user
// 65534 when this process is root): exits 0 when it passes.
void as_unprivileged_user(const std::function<void()> &check) {
    if (geteuid() != 0) return check();
    EXPECT_EXIT(
        {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            check();
            _exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

class ReadOnly : public testing::Test {
protected:
    void SetUp() override {
        using std::filesystem::perms;
        std::filesystem::permissions(dir.path(), perms::others_exec, std::filesystem::perm_options::add);
        std::filesystem::create_directory(folder);
    }
    void TearDown() override {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    }
    ScratchDir dir;
    std::filesystem::path folder = dir / "words";
    std::string path = (folder / "data.log.d").string();
};

TEST_F(ReadOnly, FolderGetsNoLogAndSaysSo) {
    std::filesystem::permissions(folder, std::filesystem::perms(0555));
    as_unprivileged_user([&] {
        const auto e = review_failure::thrown_by([&] { ReviewLog::open_or_create(path, 24, 24); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->error(), EACCES);
        EXPECT_STREQ(e->what(), (path + ": cannot open or make it: Permission denied").c_str());
    });
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ReadOnly, LogIsRefusedForAnswersButReadAndKeepsThem) {
    {
        auto log = ReviewLog::open_or_create(path, 24, 24);
        for (int32_t i = 0; i < 3; ++i) log->append(Numbered(i).answer);
    }
    const std::string before = testing_tables::read_file(path);
    std::filesystem::permissions(path, std::filesystem::perms(0444));
    std::filesystem::permissions(folder, std::filesystem::perms(0555));
    as_unprivileged_user([&] {
        const auto refused = review_failure::thrown_by([&] { ReviewLog::open_or_create(path, 24, 24); });
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->error(), EACCES);
        // Opened to be read, it is read, and takes no answer.
        auto log = ReviewLog::open_to_read(path);
        ASSERT_NE(log, nullptr);
        expect_numbered_answers(*log, 3);
        const auto unwritten = review_failure::thrown_by([&] { log->append(Numbered(3).answer); });
        ASSERT_TRUE(unwritten);
        EXPECT_EQ(unwritten->error(), EBADF);
    });
    EXPECT_EQ(testing_tables::read_file(path), before);
}

}  // namespace
