// Faults at every write: a word entry in the real trainer, and an append
// alone, run once for each point where the system can fail them. A file size
// limit takes every value from the new record's place to the new file's
// size; a preloaded injector fails the k-th write, makes it short, makes it
// short and the next one fail, or swaps a read-only descriptor or a pipe in
// before the k-th call, for every k until the run makes fewer calls. After
// each run the table holds its records as before and either nothing new or
// the whole new record, counted; only a store that fails once the append has
// counted the record leaves that record as a blank or with its word alone. A
// fatal error ends the process with a failure status and exactly its one
// line on standard error. Where a run leaves a record in progress or an
// uncounted blank, the next word entry must go on from there cleanly.
#include "word_files.h"

#include "table_file.h"

#include <cerrno>
#include <cstring>
#include <map>

using namespace durability;
using testing_tables::read_file;

namespace {

// Long enough that half a record write cuts the word short.
const Entry entry{"thunderstorms-over-the-hills", "lightning"};
const Entry next_entry{"calm", "quiet"};

// A fault, and the error the program's writes meet under it.
struct FaultKind {
    const char *name;
    ProgramRun::Fault fault;
    const char *mode;  // of the injector
    int error;         // 0: no call of the program fails under it
    bool lasting;      // the descriptor stays broken: the repair after a failure fails too
};

const std::vector<FaultKind> fault_kinds{
    {"FileSizeLimit", ProgramRun::Fault::file_size_limit, "", EFBIG, false},
    {"FailedWrite", ProgramRun::Fault::preload, "fail", EIO, false},
    {"ShortWrite", ProgramRun::Fault::preload, "short", 0, false},
    {"ShortWriteThenFull", ProgramRun::Fault::preload, "short-fail", ENOSPC, false},
    {"ReadOnlyDescriptor", ProgramRun::Fault::preload, "read-only", EBADF, true},
    {"Pipe", ProgramRun::Fault::preload, "pipe", ESPIPE, true},
};

enum class Ending { appended, refused, fatal, not_opened };

const char *name_of(Ending ending) {
    switch (ending) {
    case Ending::appended: return "appended";
    case Ending::refused: return "refused";
    case Ending::fatal: return "fatal";
    case Ending::not_opened: return "not opened";
    }
    return "?";
}

void PrintTo(Ending ending, std::ostream *out) {
    *out << name_of(ending);
}

// What one faulted run did and left.
struct Result {
    Ending ending;
    std::string file;
    bool struck;  // the injector reached its call
};

// Checks what a run left against what it said: a word entry or an append
// that went through left exactly the whole new record counted after the old
// ones; one that was refused, or a program that could not open the table,
// left the records and the count as they were, and every byte too unless
// the descriptor stayed broken for the repair. A fatal error printed exactly
// its one line: "DISK WRITE ERROR" when a store failed after the append had
// counted the new record (which then stands as a blank or with only its
// word), "KESTRA FATAL ERROR" when the seek before the append failed.
void expect_left(const ProgramRun &run, const Start &start, const FaultKind &kind, const Result &result,
                 const Entry &new_record) {
    const TableState before = state_of(start.bytes);
    const TableState now = state_of(result.file);
    EXPECT_TRUE(holds_entries(run.table(), before, {new_record}, result.ending == Ending::appended ? 1 : 0));
    if (result.ending == Ending::fatal) {
        const bool counted = now.count == before.count + 1;
        EXPECT_EQ(run.error_output(), fatal_line(counted ? "DISK WRITE ERROR" : "KESTRA FATAL ERROR", kind.error));
    } else if (result.ending == Ending::not_opened && !run.error_output().empty()) {
        // The trainer says why it could not open the table.
        EXPECT_EQ(run.error_output(), std::string("trainer: data.d: ") + std::strerror(kind.error) + "\n");
    } else {
        EXPECT_EQ(run.error_output(), "");
    }
    if (result.ending == Ending::appended) {
        EXPECT_EQ(now.after, before.end_mark()) << "left behind after the records";
        return;
    }
    if (result.ending != Ending::fatal) {
        EXPECT_EQ(now.count, before.count);
        // Only a descriptor that stays broken keeps the repair from putting
        // every byte back; the next append then overwrites what is left.
        if (!kind.lasting) {
            EXPECT_EQ(result.file, start.bytes) << "the file is not as it was";
        }
    }
}

// A word entry in the trainer: the menu, the entry typed, and then the menu
// again, "Cannot Add. Sorry!", or the end of the program.
Result enter_word(const Start &start, const FaultKind &kind, const ProgramRun::Plan &plan) {
    ProgramRun run(start.bytes, plan);
    console_program::ConsoleProgram &trainer = run.program();
    Ending ending = Ending::not_opened;
    if (trainer.expect_any({menu, "Can't Open Database file \n"}) != 0) {
        EXPECT_EQ(trainer.exit_status(), EXIT_FAILURE);
    } else {
        trainer.type(keys_for(entry));
        const int seen = trainer.expect_any({menu, "Cannot Add. Sorry!"});
        // Once the menu or the message shows, the entry has done all it does.
        if (seen >= 0) trainer.kill_now();
        ending = seen == 0 ? Ending::appended : seen == 1 ? Ending::refused : Ending::fatal;
        if (ending == Ending::fatal) {
            EXPECT_EQ(trainer.exit_status(), EXIT_FAILURE) << trainer.output();
        }
    }
    const Result result{ending, read_file(run.table()), run.struck()};
    expect_left(run, start, kind, result, entry);
    return result;
}

// An append alone, by a program that prints what db_append_blank returned.
Result append_blank(const Start &start, const FaultKind &kind, ProgramRun::Plan plan) {
    plan.program = APPEND_ONCE_PROGRAM;
    plan.console = console_program::Console::pipes;
    ProgramRun run(start.bytes, plan);
    const int status = run.program().exit_status();
    const std::string said = run.program().output();
    const Ending ending = said == "0\n"            ? Ending::appended
                          : said == "-1\n"         ? Ending::refused
                          : said == "not opened\n" ? Ending::not_opened
                                                   : Ending::fatal;
    EXPECT_EQ(status, ending == Ending::appended || ending == Ending::refused ? 0 : EXIT_FAILURE) << said;
    if (ending == Ending::fatal) {
        EXPECT_EQ(said, "");
    }
    const Result result{ending, read_file(run.table()), run.struck()};
    expect_left(run, start, kind, result, Entry{});  // the blank record is an entry of empty texts
    return result;
}

enum class Operation { word_entry, append_alone };

struct SweepCase {
    Operation operation;
    const Start *start;
    const FaultKind *kind;

    friend void PrintTo(const SweepCase &c, std::ostream *out) {
        *out << (c.operation == Operation::word_entry ? "word entry" : "append") << " on " << c.start->name
             << " table, " << c.kind->name;
    }
};

class EveryWrite : public testing::TestWithParam<SweepCase> {
protected:
    Result run_once(const ProgramRun::Plan &plan) {
        const SweepCase &c = GetParam();
        Result result = c.operation == Operation::word_entry ? enter_word(*c.start, *c.kind, plan)
                                                             : append_blank(*c.start, *c.kind, plan);
        if (result.ending != Ending::appended && result.file != c.start->bytes) {
            expect_next_entry_repairs(result.file, next_entry, state_of(c.start->bytes).end_mark());
            ++entries_after;
        }
        ++endings[result.ending];
        return result;
    }

    void report(const std::string &points) {
        std::string tally;
        for (const auto &[ending, n] : endings) tally += " " + std::to_string(n) + " " + name_of(ending);
        std::cout << "[ sweep    ] " << points << ":" << tally << "; " << entries_after
                  << " entries after what a run left" << std::endl;
    }

    std::map<Ending, int> endings;
    int entries_after = 0;
};

TEST_P(EveryWrite, LeavesTheRecordsAndAtMostTheWholeNewOne) {
    const SweepCase &c = GetParam();
    const TableState before = state_of(c.start->bytes);
    if (c.kind->fault == ProgramRun::Fault::file_size_limit) {
        // From the new record's place, past which every byte is new, to the
        // size of the file with the new record. Once a limit leaves room for
        // every byte the append writes, every higher one does: an end mark
        // already in place after an uncounted blank is not written again.
        const int64_t at = static_cast<int64_t>(before.header.size() + before.records.size() * blank_record().size());
        const int64_t full = at + static_cast<int64_t>(blank_record().size() + before.end_mark().size());
        bool room = false;
        for (int64_t limit = at; limit <= full; ++limit) {
            SCOPED_TRACE("file size limit " + std::to_string(limit));
            const Result result = run_once({.fault = ProgramRun::Fault::file_size_limit, .file_size_limit = limit});
            if (room || limit == full) {
                EXPECT_EQ(result.ending, Ending::appended);
            }
            room = result.ending == Ending::appended;
        }
        report(std::to_string(full - at + 1) + " limits");
        return;
    }
    constexpr long far_beyond_any_run = 100;
    long k = 1;
    for (; k <= far_beyond_any_run; ++k) {
        SCOPED_TRACE(std::string(c.kind->mode) + " at call " + std::to_string(k));
        const Result result = run_once({.fault = ProgramRun::Fault::preload, .preload_mode = c.kind->mode, .preload_at = k});
        // The first run that no longer reaches call k runs without a fault.
        if (!result.struck) {
            EXPECT_EQ(result.ending, Ending::appended);
            break;
        }
        if (c.kind->error == 0) {
            EXPECT_EQ(result.ending, Ending::appended) << "a short write is only retried";
        }
    }
    EXPECT_GT(k, 1) << "the injector never struck";
    EXPECT_LE(k, far_beyond_any_run) << "the runs never ended";
    report(std::to_string(k - 1) + " calls");
}

std::vector<SweepCase> every_case() {
    std::vector<SweepCase> cases;
    for (Operation operation : {Operation::word_entry, Operation::append_alone})
        for (const Start &start : starts())
            for (const FaultKind &kind : fault_kinds) cases.push_back({operation, &start, &kind});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, EveryWrite, testing::ValuesIn(every_case()),
                         [](const testing::TestParamInfo<SweepCase> &param) {
                             const SweepCase &c = param.param;
                             return std::string(c.operation == Operation::word_entry ? "WordEntry" : "Append") + "_" +
                                    c.start->name + "_" + c.kind->name;
                         });

}  // namespace
