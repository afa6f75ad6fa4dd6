// What the table library must read from a table file, and the one check that
// opens the file with the library and compares everything: header values,
// field placement, every record's flag byte and every field's text.
#ifndef TESTS_INTEROP_LIBRARY_READING_H
#define TESTS_INTEROP_LIBRARY_READING_H

#include "dbf.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace interop {

struct ExpectedRecord {
    char flag;  // " " or "*"
    std::vector<std::string> texts;
};

struct ExpectedTable {
    int32_t count;
    int16_t record_width;             // computed, and as the file's header stores it
    std::vector<int16_t> offsets;     // where each field starts in a record
    std::optional<uint8_t> signature;
    std::optional<int16_t> data_off;
    std::vector<ExpectedRecord> records;
};

// A table opened with the library for the life of a test, closed with
// db_close at its end.
class OpenTable {
public:
    explicit OpenTable(const std::filesystem::path &path);
    ~OpenTable();
    OpenTable(const OpenTable &) = delete;
    OpenTable &operator=(const OpenTable &) = delete;
    bool is_open() const { return opened_ != nullptr; }
    DBF *operator->() { return &handle_; }
    DBF *get() { return &handle_; }

private:
    DBF handle_{};
    DBF *opened_ = nullptr;
};

// What follows the counted records in the file: "0x1A" for the end mark
// alone, "nothing", or how many other bytes (negative: records missing).
std::string after_records(const std::filesystem::path &path, int record_width);

// Opens the table and adds a test failure for every value that differs
// from `expected`; the walk by db_skip must visit exactly the counted records.
void expect_reads_as(const std::filesystem::path &path, const ExpectedTable &expected);

}  // namespace interop

#endif
