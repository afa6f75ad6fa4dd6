// Files of the benchmark: its tables, written through the table library
// itself, scratch folders, reading a file whole and running a program.
#ifndef BENCH_FILES_H
#define BENCH_FILES_H

#include "dbf.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// Writes a new table of two "C" fields of `text_width`, WORD and MEANING,
// holding word_of(n) and meaning_of(n) for n from 1 to `records`, through
// db_create and db_append_records. The table ends with the end mark, as
// db_create leaves it.
void write_word_table(const std::filesystem::path &path, int64_t records);

// Drops the end mark that db_create wrote after the descriptors of an empty
// table, so that appends to it take the path of a table without the mark.
void drop_end_mark(const std::filesystem::path &path);

// One record as the library stores the texts: the flag byte, then each text
// cut or padded with spaces to `text_width`.
std::string record_bytes(const std::string &word, const std::string &meaning);

// Closes a table opened by the benchmark; a failure ends the run.
void close_table(DBF &d);

std::string read_file(const std::filesystem::path &path);

// How a program run by run_program ended, and the processor time it took:
// in its own code (user) and in the kernel for it (system), in seconds.
struct Ended {
    bool succeeded;  // it exited with 0
    double user;
    double system;
};

// Runs `command` (the program, then its arguments, found on PATH) to its
// end, its standard output and error into `log`, or its standard output
// into `output` when one is named.
Ended run_program(const std::vector<std::string> &command, const std::filesystem::path &log,
                  const std::filesystem::path &output = {});

// A fresh folder under the system's temporary folder, and its removal with
// its content once the work in it is done. A run that fails leaves it, with
// what it holds, for a look.
std::filesystem::path make_scratch_dir();
void remove_scratch_dir(const std::filesystem::path &dir);

}  // namespace bench

#endif
