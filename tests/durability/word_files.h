// What the durability tests know of a word table and of a run of a program
// on it: the table's bytes split into header, counted records and what
// follows them; the records word entry writes; the check that a file holds
// no more than a run cut short may leave; every third-party reader's view of
// the counted records; and the trainer started with a fault or a limit.
#ifndef TESTS_DURABILITY_WORD_FILES_H
#define TESTS_DURABILITY_WORD_FILES_H

#include "console_program.h"
#include "readers.h"
#include "trainer_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace durability {

// A word and its meaning as typed at the trainer.
struct Entry {
    std::string word;
    std::string meaning;
};

// The keys that enter `entry` at the menu: option 1, the word, the meaning.
std::string keys_for(const Entry &entry);

// The record word entry stores: upper case, each text cut to 24 characters.
std::string stored(const Entry &entry);
// The record as far as word entry got after storing the word.
std::string word_only(const Entry &entry);
std::string blank_record();

// A word table of two 24-character fields holding `words`, with or without
// the end mark, and with `uncounted` bytes after its counted records.
std::string word_table_bytes(const trainer_texts::Words &words, bool end_mark, const std::string &uncounted = "");

// Tables as a word entry may find them: with and without the end mark,
// empty, and with the uncounted blank that a process stopped between its
// record write and its header write leaves behind.
struct Start {
    const char *name;
    std::string bytes;
};
const std::vector<Start> &starts();

// A table file split by what its header says.
struct TableState {
    std::string header;                // the bytes before record 1, the count included
    uint32_t count = 0;                // as the header gives it
    std::vector<std::string> records;  // the counted records, as far as the file holds them
    std::string after;                 // the bytes after the counted records
    std::string end_mark() const;      // "\x1a" when the mark follows the records or ends the file, else ""
    bool uncounted_bytes() const;      // bytes other than the end mark after the counted records
};
TableState state_of(const std::string &bytes);
TableState state_of(const std::filesystem::path &path);

// How far the entries of a cut-short run got.
struct Progress {
    size_t stored = 0;              // entries stored whole
    bool in_progress = false;       // one more counted: blank, or with only its word
    bool uncounted_blank = false;   // bytes of a blank after the counted records, uncounted
    bool cut_at_a_page = false;     // a write the kill cut where it crossed a page
};

// Checks that `path` holds `before`'s counted records, then the `typed`
// entries in order, at least `completed` of them stored whole, and at most
// one more in progress: counted as a blank or with only its word. After the
// counted records only the end mark of a file that had one may follow, and
// what an append stopped between its writes leaves: one uncounted blank, or
// on a file with the mark the old mark still before the new blank's bytes.
// The header changes in the count alone, and the table library reads every
// counted record as the bytes say.
//
// SIGKILL can cut a single write where it crosses from one page of the
// file to the next: the bytes before the page boundary are new, those after
// it old. The record in progress, or the uncounted blank, may be so cut.
testing::AssertionResult holds_entries(const std::filesystem::path &path, const TableState &before,
                                       const std::vector<Entry> &typed, size_t completed, Progress *progress = nullptr);

// Has `reader` read each table: its counted records, texts compared without
// trailing spaces. A tool that reads to the end of the file rather than to
// the count may show one more blank row where an uncounted blank follows the
// records.
void expect_tool_reads(const interop::Reader &reader, const std::vector<std::filesystem::path> &tables);

// The same for every reader. Readers that are not installed are named at the
// end: the test then skips, or fails under REQUIRE_PEERS=1.
void expect_every_tool_reads(const std::vector<std::filesystem::path> &tables);

// Enters `next` in the trainer on the table `left` (what an earlier run
// left behind) and checks the repair: the new word right after the records
// counted before, and after it nothing but `end_mark`, the end mark of the
// table before that run, so that an uncounted blank is overwritten, not
// kept, and a table that had the mark has it still.
void expect_next_entry_repairs(const std::string &left, const Entry &next, const std::string &end_mark);

// The library's fatal error lines.
std::string fatal_line(const char *message, int error);

// The trainer (or `program`) on the word table of a scratch folder, its
// standard error kept in a file there; started at once.
class ProgramRun {
public:
    enum class Fault { none, file_size_limit, preload };

    struct Plan {
        Fault fault = Fault::none;
        int64_t file_size_limit = 0;
        std::string preload_mode;  // for write_faults: fail, short, short-fail, kill, kill-call, tear, read-only, pipe, count
        long preload_at = 0;
        std::filesystem::path program;  // empty: the trainer
        console_program::Console console = console_program::Console::terminal;
    };

    ProgramRun(const std::string &table_bytes, const Plan &plan);

    std::filesystem::path table() const { return dir_ / "data.d"; }
    std::string error_output() const;
    // Whether the preloaded injector struck: the run reached its call.
    bool struck() const;
    // The lines the preloaded injector wrote; in its "count" mode the name
    // of every call the run made on the table, in order.
    std::vector<std::string> injector_lines() const;
    console_program::ConsoleProgram &program() { return *program_; }

private:
    testing_tables::ScratchDir dir_;
    std::unique_ptr<console_program::ConsoleProgram> program_;
};

// The trainer's screens on a terminal.
extern const std::string clear_screen;
extern const std::string menu;

}  // namespace durability

#endif
