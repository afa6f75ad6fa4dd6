// Fault tests: what the table library does when the system fails it. Writes
// fail through a read-only descriptor, a full device, a file size limit or a
// kernel filter on one file offset; seeks fail on a pipe. An append that
// fails leaves the file byte for byte as it was; a store that fails, and a
// seek that fails before an append, end the process with one line on
// standard error and a failure status, and the file keeps what it held.
#include "table_fixture.h"
#include "test_support/process_checks.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

using namespace table_tests;
using test_support::limit_file_size;

namespace {

// The call filter below names the machine's system call convention; on a
// machine not known here, the tests that need the filter skip.
#if defined(__x86_64__)
constexpr uint32_t native_arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t native_arch = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t native_arch = 0;
#endif
#define SKIP_WITHOUT_CALL_FILTER() \
    if (native_arch == 0) GTEST_SKIP() << "no seccomp architecture known for this machine"

// Argument number for fail_calls_at: every call of the system call fails.
constexpr size_t any_call = SIZE_MAX;

// Makes every call of system call `nr` whose argument `arg` is the file
// offset `at` (or every call, for `any_call`) fail with `error`, or, for an
// error of 0, return 0 (as a write that stores nothing does). The kernel
// keeps the filter for the rest of the process: call it in a child only.
bool fail_calls_at(uint32_t nr, size_t arg, int64_t at, int error) {
    const auto low = static_cast<uint32_t>(at);
    const auto high = static_cast<uint32_t>(static_cast<uint64_t>(at) >> 32);
    const auto offset_arg = static_cast<uint32_t>(offsetof(seccomp_data, args) + (arg == any_call ? 0 : arg) * sizeof(uint64_t));
    std::vector<sock_filter> filter{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(offsetof(seccomp_data, arch))),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, native_arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(offsetof(seccomp_data, nr))),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nr, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    if (arg != any_call)
        filter.insert(filter.end(), {
                                        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset_arg),  // the offset's low half on a little-endian machine
                                        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, low, 1, 0),
                                        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                                        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset_arg + 4),
                                        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, high, 1, 0),
                                        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                                    });
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA)));
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

bool fail_writes_at(int64_t at, int error) { return fail_calls_at(__NR_pwrite64, 3, at, error); }
bool fail_seeks_to(int64_t at, int error) { return fail_calls_at(__NR_lseek, 1, at, error); }

// The word table of ten records, with the record to reload (3) current.
class FaultTest : public TableTest {
protected:
    void start(const std::string &tail = "") {
        write_file(path, table_bytes(word_table(10)) + tail);
        ASSERT_EQ(db_open(path.c_str(), &d), &d);
        ASSERT_EQ(db_goto(&d, 3), word_offset(3));
        before = file();
    }
    // One line on the handle after an append: its result, the count, the
    // current record and whether the buffer holds it as stored or blank,
    // and the file position.
    std::string after_append(int16_t result) {
        const std::string buffer = current() == word_record(d.recnum) ? "as stored"
                                   : current() == blank()             ? "blank"
                                                                      : "other";
        return "result " + std::to_string(result) + ", count " + std::to_string(db_lastrec(&d)) + ", record " +
               std::to_string(d.recnum) + " " + buffer + " at " + std::to_string(position());
    }
    // Runs an append in a child, after `sabotage`, and has the child report
    // it: the sabotage stays in the child, the file is shared. The append is
    // db_append_blank unless `append` is given.
    void expect_append_in_child(const std::function<bool()> &sabotage, const std::string &report,
                                const std::function<int16_t()> &append = nullptr) {
        EXPECT_EXIT(
            {
                if (!sabotage()) std::_Exit(2);
                const int16_t result = append ? append() : db_append_blank(&d);
                std::fprintf(stderr, "%s\n", after_append(result).c_str());
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), ::testing::Eq(report + "\n"));
    }

    const std::string failed = "result -1, count 10, record 3 as stored at " + std::to_string(word_offset(3));
    const std::string appended = "result 0, count 11, record 11 blank at " + std::to_string(word_offset(11));
    std::string before;
};

const std::string ghost = record({20, 30, 5}, {"ghost", "left by a stopped process"});

// What may follow the counted records: nothing, the end mark, or an uncounted
// record that a process stopped between its two writes left.
struct TailCase {
    const char *name;
    std::string tail;
};

class TailFaultTest : public FaultTest, public ::testing::WithParamInterface<TailCase> {};

TEST_P(TailFaultTest, AnAppendThatCannotWriteChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(start(GetParam().tail));
    ASSERT_TRUE(make_handle_read_only());
    const int16_t result = db_append_blank(&d);
    EXPECT_EQ(after_append(result), failed);  // record 3 loaded again, though the append blanked the buffer
    EXPECT_EQ(file(), before);
}

TEST_P(TailFaultTest, AnAppendWhoseHeaderCannotBeWrittenIsUndone) {
    SKIP_WITHOUT_CALL_FILTER();
    ASSERT_NO_FATAL_FAILURE(start(GetParam().tail));
    expect_append_in_child([] { return fail_writes_at(0, EIO); }, failed);
    EXPECT_EQ(file(), before);
}

INSTANTIATE_TEST_SUITE_P(Tails, TailFaultTest,
                         ::testing::Values(TailCase{"Unmarked", ""}, TailCase{"Marked", "\x1a"},
                                           TailCase{"UncountedRecord", ghost}),
                         CaseName());

TEST_F(FaultTest, AFailedAppendToAnEmptyTableLeavesItEmpty) {
    ASSERT_TRUE(open_table(word_table(0)));
    const std::string empty = file();
    ASSERT_TRUE(make_handle_read_only());
    EXPECT_EQ(db_append_blank(&d), -1);
    EXPECT_EQ(db_lastrec(&d), 0);
    EXPECT_EQ(d.recnum, 1);
    EXPECT_EQ(db_bof(&d), 1);
    EXPECT_EQ(db_eof(&d), 1);
    EXPECT_EQ(current(), blank());  // there is no record to load again
    EXPECT_EQ(file(), empty);
}

TEST_F(FaultTest, AMoveThatCannotReadChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(db_skip(&d, 100), -1);  // sets eof
    ASSERT_TRUE(put_pipe_in_place(d.handle));
    EXPECT_EQ(db_goto(&d, 5), -1);
    EXPECT_EQ(db_skip(&d, 2), -1);
    EXPECT_EQ(d.recnum, 3);
    EXPECT_EQ(current(), word_record(3));
    EXPECT_EQ(db_bof(&d), 0);
    EXPECT_EQ(db_eof(&d), 1);
}

// A move whose seek fails after its read has succeeded: the handle keeps the
// record, number, flags and file position it had.
TEST_F(FaultTest, AMoveWhoseSeekFailsChangesNothing) {
    SKIP_WITHOUT_CALL_FILTER();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(db_skip(&d, 100), -1);  // sets eof
    const auto state = [this] {
        return "record " + std::to_string(d.recnum) + (current() == word_record(d.recnum) ? " as stored" : " other") +
               ", bof " + std::to_string(db_bof(&d)) + ", eof " + std::to_string(db_eof(&d)) + " at " +
               std::to_string(position());
    };
    const std::string unchanged = state();
    EXPECT_EXIT(
        {
            if (!fail_seeks_to(word_offset(5), EIO)) std::_Exit(2);
            const int64_t moved = db_goto(&d, 5);
            const int64_t skipped = db_skip(&d, 2);
            std::fprintf(stderr, "%lld %lld %s\n", static_cast<long long>(moved), static_cast<long long>(skipped), state().c_str());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Eq("-1 -1 " + unchanged + "\n"));
}

struct LimitCase {
    const char *name;
    std::string tail;  // after the ten counted records
    int room;          // bytes the limit lets past the new record's place
    bool appends;

    friend void PrintTo(const LimitCase &c, std::ostream *os) { *os << c.name; }
};

class FileSizeLimitTest : public FaultTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(FileSizeLimitTest, AnAppendIsWholeOrNotAtAll) {
    const LimitCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(c.tail));
    expect_append_in_child([&] { return limit_file_size(word_offset(11) + c.room); }, c.appends ? appended : failed);
    if (!c.appends) {
        EXPECT_EQ(file(), before);
        return;
    }
    TableSpec after = word_table(10);
    after.records.push_back(blank());
    after.end_mark = c.tail.find('\x1a') != std::string::npos;
    EXPECT_EQ(file(), table_bytes(after));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FileSizeLimitTest,
    ::testing::Values(LimitCase{"NothingFits", "", 0, false}, LimitCase{"OnlyTheFlagByteFits", "", 1, false},
                      LimitCase{"AllButTheLastByteFit", "", 55, false}, LimitCase{"TheRecordFits", "", 56, true},
                      LimitCase{"TheBlankFitsPartlyOverTheMark", "\x1a", 1, false},
                      LimitCase{"TheBlankFitsButNotTheMark", "\x1a", 56, false},
                      LimitCase{"TheBlankAndTheMarkFit", "\x1a", 57, true},
                      LimitCase{"TheBlankFitsPartlyOverAnUncountedPart", ghost.substr(0, 28), 28, false},
                      LimitCase{"TheBlankFitsOverAnUncountedRecord", ghost, 56, true}),
    CaseName());

TEST_F(FaultTest, AnAppendWhoseWriteMakesNoProgressIsUndone) {
    SKIP_WITHOUT_CALL_FILTER();
    ASSERT_NO_FATAL_FAILURE(start());
    expect_append_in_child([] { return fail_writes_at(word_offset(11), 0); }, failed);
    EXPECT_EQ(file(), before);
}

// A bulk append of three writes' worth of records that meets a full disk at
// its first byte, in its second write, at its last byte, or at the header.
TEST_F(FaultTest, ABulkAppendThatFailsAnywhereChangesNothing) {
    SKIP_WITHOUT_CALL_FILTER();
    constexpr int32_t count = 200000;
    const int64_t end = word_offset(11 + count);
    const std::vector<std::function<bool()>> sabotages{
        [] { return limit_file_size(word_offset(11)); }, [] { return limit_file_size(word_offset(11) + (5 << 20)); },
        [end] { return limit_file_size(end - 1); }, [] { return fail_writes_at(0, EIO); }};
    for (const char *tail : {"", "\x1a"}) {
        for (size_t k = 0; k < sabotages.size(); ++k) {
            SCOPED_TRACE(std::string(*tail ? "marked, " : "unmarked, ") + "sabotage " + std::to_string(k));
            ASSERT_EQ(db_close(&d), 0);
            ASSERT_NO_FATAL_FAILURE(start(tail));
            expect_append_in_child(sabotages[k], failed, [this] { return db_append_records(&d, nullptr, count, 0); });
            EXPECT_EQ(file(), before);
        }
    }
}

// A truncation meets a failure at each of its steps: the spaces completing
// a partly written record, the end mark, the header, the cut. Whatever it had
// written is undone: the file is as before, the handle too.
TEST_F(FaultTest, ATruncationThatFailsAnywhereIsUndone) {
    SKIP_WITHOUT_CALL_FILTER();
    struct Case {
        const char *name;
        std::string file;
        int32_t count;
        std::function<bool()> sabotage;
    };
    TableSpec cut_short = word_table(10), uncounted = word_table(10);
    cut_short.count = 12;
    uncounted.count = 8;
    const std::string partly = table_bytes(cut_short) + word_record(11).substr(0, 10) + "\x1a";
    const std::string tail = table_bytes(uncounted) + "\x1a";
    const int64_t partly_end = word_offset(12), tail_end = word_offset(9);
    const Case cases[] = {
        {"spaces of a partly written record", partly, 11, [] { return fail_writes_at(word_offset(11) + 10, EIO); }},
        {"mark after a partly written record", partly, 11, [=] { return fail_writes_at(partly_end, EIO); }},
        {"header after a partly written record", partly, 11, [] { return fail_writes_at(0, EIO); }},
        {"cut after a partly written record", partly, 11,
         [=] { return fail_calls_at(__NR_ftruncate, 1, partly_end + 1, EIO); }},
        {"mark over uncounted records", tail, 8, [=] { return fail_writes_at(tail_end, EIO); }},
        {"header before dropping uncounted records", tail, 8, [] { return fail_writes_at(0, EIO); }},
        {"cut of uncounted records", tail, 8, [=] { return fail_calls_at(__NR_ftruncate, 1, tail_end + 1, EIO); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path, c.file);
        ASSERT_EQ(db_open(path.c_str(), &d), &d);
        const int32_t count = db_lastrec(&d);
        EXPECT_EXIT(
            {
                if (!c.sabotage()) std::_Exit(2);
                const int16_t result = db_truncate(&d, c.count, 1);
                std::fprintf(stderr, "result %d, %s, count %d\n", result, std::strerror(errno), db_lastrec(&d));
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0),
            ::testing::Eq("result -1, " + std::string(std::strerror(EIO)) + ", count " + std::to_string(count) + "\n"));
        EXPECT_EQ(file(), c.file);
        ASSERT_EQ(db_close(&d), 0);
    }
}

// Breaks the table's descriptor `handle`, or the process, before the call.
using Sabotage = std::function<bool(int handle, const std::filesystem::path &table)>;

struct FatalCase {
    const char *name;
    Sabotage sabotage;
    bool append;  // else a store into record 3
    const char *line;
    bool filters_calls = false;  // the sabotage needs the call filter

    friend void PrintTo(const FatalCase &c, std::ostream *os) { *os << c.name; }
};

class FatalTest : public FaultTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FatalTest, EndsTheProcessWithOneLineAndKeepsTheFile) {
    const FatalCase &c = GetParam();
    if (c.filters_calls) {
        SKIP_WITHOUT_CALL_FILTER();
    }
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EXIT(
        {
            if (!c.sabotage(d.handle, path)) std::_Exit(2);
            if (c.append)
                db_append_blank(&d);
            else
                db_replace(&d, 1, "never stored");
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), ::testing::Eq(std::string(c.line)));
    EXPECT_EQ(file(), before);
}

const Sabotage read_only = [](int handle, const std::filesystem::path &table) {
    return replace_descriptor(handle, ::open(table.c_str(), O_RDONLY));
};
const Sabotage full_device = [](int handle, const std::filesystem::path &) {
    return replace_descriptor(handle, ::open("/dev/full", O_RDWR));
};
const Sabotage pipe_in_place = [](int handle, const std::filesystem::path &) { return put_pipe_in_place(handle); };
const Sabotage closed = [](int handle, const std::filesystem::path &) { return close(handle) == 0; };
// The bytes before the limit are the record's flag and the start of its
// first field, which the store does not change.
const Sabotage limit_inside_record_3 = [](int, const std::filesystem::path &) {
    return limit_file_size(word_offset(3) + 5);
};
const Sabotage no_progress_at_record_3 = [](int, const std::filesystem::path &) {
    return fail_writes_at(word_offset(3), 0);
};

INSTANTIATE_TEST_SUITE_P(
    FatalExits, FatalTest,
    ::testing::Values(
        FatalCase{"StoreOnAReadOnlyDescriptor", read_only, false, "DISK WRITE ERROR: Bad file descriptor\n"},
        FatalCase{"StoreOnAPipe", pipe_in_place, false, "DISK WRITE ERROR: Illegal seek\n"},
        FatalCase{"StoreOnAFullDevice", full_device, false, "DISK WRITE ERROR: No space left on device\n"},
        FatalCase{"StorePastTheFileSizeLimit", limit_inside_record_3, false, "DISK WRITE ERROR: File too large\n"},
        FatalCase{"StoreWhoseWriteMakesNoProgress", no_progress_at_record_3, false,
                  "DISK WRITE ERROR: No space left on device\n", true},
        FatalCase{"AppendOnAPipe", pipe_in_place, true, "KESTRA FATAL ERROR: Illegal seek\n"},
        FatalCase{"AppendOnAClosedDescriptor", closed, true, "KESTRA FATAL ERROR: Bad file descriptor\n"}),
    CaseName());

// A replacement of the table and its .cpg whose commit fails before the
// table is in place (at the copies' flush, at the table's rename): -1, the
// table and the .cpg as they were, and no copy left.
TEST_F(FaultTest, ACpgReplacementWhoseCommitFailsChangesNothing) {
    SKIP_WITHOUT_CALL_FILTER();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(db_close(&d), 0);
    const std::filesystem::path cpg = dir / "t.cpg";
    struct Case {
        const char *name;
        uint32_t nr;
        int16_t result;
    };
#ifdef __NR_rename
    constexpr uint32_t rename_call = __NR_rename;
#else
    constexpr uint32_t rename_call = __NR_renameat;  // rename(3) where the system has no rename of its own
#endif
    const Case cases[] = {{"flush", __NR_fsync, -1}, {"rename", rename_call, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(cpg, "850");
        const std::string table = file();
        const auto commit_failing = [&] {
            DBF copy{};
            DBF_REPLACEMENT *r = db_begin_replace(path.c_str(), &copy, nullptr);
            const char *texts[] = {"NEU", "NEW"};
            if (r == nullptr || db_append_records(&copy, texts, 1, 2) != 0 || db_set_code_page(r, "UTF-8", 5, nullptr) != 0)
                return 2;
            if (!fail_calls_at(c.nr, any_call, 0, EIO)) return 3;
            const int16_t result = db_commit_replace(r);
            return result == c.result && errno == EIO ? 0 : 1;
        };
        EXPECT_EXIT(std::_Exit(commit_failing()), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(file(), table);
        EXPECT_EQ(read_file(cpg), "850");
        for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_TRUE(entry.path() == path || entry.path() == cpg) << entry.path();
    }
}

}  // namespace
