// An import that cannot finish leaves the table exactly as it was: killed
// with SIGKILL at random moments, and run out of room on a full file system
// (a small tmpfs, when the tests may mount one), under a file size limit or
// under a limit of its memory.
#include "console_program.h"
#include "table_file.h"
#include "words_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <random>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

using namespace words_run;
using testing_tables::read_file;
using testing_tables::ScratchDir;

namespace {

TEST(Import, KilledPartWayLeavesTheTableAsBeforeOrFullyImported) {
    ScratchDir dir;
    ASSERT_EQ(run_words(dir.path(), {"new", "--starter", "t.d"}).status, 0);
    write_list(dir.path(), "l.tsv", numbered_list(300000));
    const std::string before = read_file(dir / "t.d");

    // How long a whole import takes here; the kills land within that time.
    std::filesystem::copy_file(dir / "t.d", dir / "whole.d");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run_words(dir.path(), {"import", "l.tsv", "whole.d"}).status, 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    const std::string imported = read_file(dir / "whole.d");

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::cout << "seed " << seed << " (draws the kill moments; the import's own timing varies)\n";
    // A round whose import ended before its kill halves the span the next
    // kill lands in: the import timed may have run slower than the killed
    // ones (a machine whose load falls), and then every kill could come late.
    int64_t span = whole.count();
    int cut_short = 0;
    for (int round = 0; round < 8; ++round) {
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int64_t>(0, span)(random));
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) + ", kill after " +
                     std::to_string(delay.count()) + " us");
        auto words = start_words(dir.path(), console_program::Console::pipes, {"import", "l.tsv", "t.d"});
        std::this_thread::sleep_for(delay);
        words->kill_now();
        const std::string after = read_file(dir / "t.d");
        ASSERT_TRUE(after == before || after == imported) << "the table is neither as before nor fully imported";
        if (after == before) {
            ++cut_short;
        } else {
            testing_tables::write_file(dir / "t.d", before);  // the next round kills an import again
            span /= 2;
        }
    }
    EXPECT_GT(cut_short, 0) << "no kill landed before the import ended";
    // What a killed import left beside the table is no table: a new import goes on as usual.
    const interop::RunResult next = run_words(dir.path(), {"import", "l.tsv", "t.d"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(read_file(dir / "t.d"), imported);
}

// A failed import leaves the table and the folder as they were, and says why.
void expect_refused_for_room(console_program::ConsoleProgram &words, const std::filesystem::path &folder,
                             const std::string &before, const std::vector<std::string> &files, const char *reason) {
    EXPECT_EQ(words.exit_status(), 1);
    EXPECT_NE(words.output().find(reason), std::string::npos) << words.output();
    EXPECT_EQ(words.output().find("added"), std::string::npos) << words.output();
    EXPECT_EQ(read_file(folder / "t.d"), before);
    EXPECT_EQ(files_in(folder), files);
}

TEST(Import, UnderAFileSizeLimitFailsAndLeavesTheTable) {
    ScratchDir dir;
    ASSERT_EQ(run_words(dir.path(), {"new", "--starter", "t.d"}).status, 0);
    write_list(dir.path(), "l.tsv", numbered_list(20000));
    const std::string before = read_file(dir / "t.d");
    auto words = start_words(dir.path(), console_program::Console::pipes, {"import", "l.tsv", "t.d"}, 256 * 1024);
    expect_refused_for_room(*words, dir.path(), before, {"l.tsv", "t.d"}, "File too large");
}

TEST(Import, OnAFullFileSystemFailsAndLeavesTheTable) {
    ScratchDir dir;
    const std::filesystem::path disk = dir / "disk";
    std::filesystem::create_directory(disk);
    if (geteuid() != 0 || mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=192k") != 0)
        GTEST_SKIP() << "a small tmpfs needs root; the file size limit test stands in";
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};
    ASSERT_EQ(run_words(disk, {"new", "--starter", "t.d"}).status, 0);
    write_list(dir.path(), "l.tsv", numbered_list(20000));
    const std::string before = read_file(disk / "t.d");
    auto words = start_words(disk, console_program::Console::pipes, {"import", (dir / "l.tsv").string(), "t.d"});
    expect_refused_for_room(*words, disk, before, {"t.d"}, "No space left on device");
}

// 50 MB of empty lines holds no pair: the import needs room for the list,
// not for a pair per line. With less room than the list, the import says so
// and creates nothing.
TEST(Import, AListOfEmptyLinesTakesRoomForItsBytesOnly) {
#ifdef UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer's shadow memory cannot live under an address space limit";
#endif
    ScratchDir dir;
    write_list(dir.path(), "empty.txt", std::string(50'000'000, '\n'));
    const interop::RunResult roomy = run_words_within(dir.path(), 256u << 20, {"import", "empty.txt", "t.d"});
    EXPECT_EQ(roomy.status, 0) << roomy.err;
    EXPECT_EQ(roomy.out, "added 0 words to t.d (0 already there)\n");
    EXPECT_TRUE(read_records(dir / "t.d").empty());

    // The program's own libraries take some 45 MiB of it (libxml2 brings ICU's data).
    const interop::RunResult cramped = run_words_within(dir.path(), 64u << 20, {"import", "empty.txt", "u.d"});
    EXPECT_EQ(cramped.status, 1);
    EXPECT_EQ(cramped.err, "words: empty.txt: not enough memory\n");
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"empty.txt", "t.d"}));
}

}  // namespace
