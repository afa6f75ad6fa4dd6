// The peer tools that write dBASE III tables, what each can write, and how
// each is driven: python3-dbf, XBase.pm and python3-pyshp through the
// scripts in peers/, GDAL's ogr2ogr from a CSV file, shapelib through its C
// library.
#ifndef TESTS_INTEROP_WRITERS_H
#define TESTS_INTEROP_WRITERS_H

#include "peers.h"
#include "table_jobs.h"

#include <filesystem>
#include <vector>

namespace interop {

enum class EndMark { always, never, either };  // whether a table the tool writes ends with 0x1A

struct Writer {
    std::string name;  // letters and underscores: part of the test names
    const Peer *peer;
    bool logical;
    bool memo;
    bool deleted;
    EndMark end_mark;
    int widest_char;  // the widest "C" field the tool writes
    // Writes every job as dir/<name>.dbf (with a memo file beside it where
    // the tool keeps one); throws when the tool fails.
    void (*write)(const std::vector<TableJob> &jobs, const std::filesystem::path &dir);
};

const std::vector<Writer> &writers();

// Every writer as a test parameter, named by `writer_name`, so that a test
// per writing tool is INSTANTIATE_TEST_SUITE_P(Tools, T,
// testing::ValuesIn(every_writer()), writer_name).
std::vector<const Writer *> every_writer();
std::string writer_name(const testing::TestParamInfo<const Writer *> &param);

// Whether a tool that lets the writer choose is to end the table with 0x1A:
// unless the job asks for no mark.
bool end_mark_asked(const TableJob &job);

// Whether the table the tool writes for `job` ends with the mark 0x1A.
bool writes_end_mark(const Writer &writer, const TableJob &job);

// Whether the tool can write the job as described: its field types, its
// deleted records, its widths and its end mark.
bool can_write(const Writer &writer, const TableJob &job);

void write_with_shapelib(const std::vector<TableJob> &jobs, const std::filesystem::path &dir);

}  // namespace interop

#endif
