// A table described for a peer tool to write, in the tool's own terms: typed
// columns and rows of values. The table library must then read each value
// as the text the dBASE III layout gives it; expected_text says which.
#ifndef TESTS_INTEROP_TABLE_JOBS_H
#define TESTS_INTEROP_TABLE_JOBS_H

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace interop {

struct Column {
    std::string name;
    char type;  // "C", "N", "D", "L" or "M"
    int width;
    int decimals = 0;
};

// Values, one per column, as texts (latin-1): "C" the text without trailing
// spaces; "N" the number with exactly its column's decimals ("3.50"); "D"
// YYYYMMDD; "L" "T" or "F"; "M" the memo text.
struct Row {
    std::vector<std::string> values;
    bool deleted = false;
};

struct TableJob {
    std::string name;  // also the file name, with ".dbf"
    std::vector<Column> columns;
    std::vector<Row> rows;
    std::optional<bool> end_mark;  // a 0x1A byte after the last record, or none; unset: as the tool does
};

// What reading `value` from `column` must give: a "C" field's text at full
// width (at most 255 characters), a number right-justified, a date's eight
// characters, "T" or "F", and the empty text for a memo.
std::string expected_text(const Column &column, const std::string &value);

std::filesystem::path table_path(const TableJob &job, const std::filesystem::path &dir);

// Width of a record of these columns, the flag byte included.
int record_width(const std::vector<Column> &columns);

// The job as JSON (texts in UTF-8), for the peer scripts.
std::string jobs_json(const std::vector<TableJob> &jobs, const std::filesystem::path &dir);

}  // namespace interop

#endif
