// Test-only helpers: build a table file byte by byte, read a file back, and
// give each test a scratch folder of its own. Every test that needs a table
// on disk describes it with a TableSpec rather than writing bytes itself.
#ifndef TESTS_TABLE_FILE_H
#define TESTS_TABLE_FILE_H

#include "dbf.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace testing_tables {

struct FieldSpec {
    std::string name;
    char type;
    uint8_t length;
    uint8_t decimals = 0;
};

struct TableSpec {
    std::vector<FieldSpec> fields;
    std::vector<std::string> records;  // whole records: the flag byte, then the field bytes
    bool end_mark = false;             // a 0x1A byte after the last record
    uint8_t signature = 0x03;
    std::optional<int32_t> count;         // the header's record count; default: records.size()
    std::optional<int16_t> data_off;      // default: right after the terminator
    std::optional<int16_t> stored_width;  // default: 1 + the sum of the field widths, as table_bytes counts them
    std::string after_terminator;         // bytes between the terminator and the first record
    uint8_t language_driver = 0;          // header byte 29, which names a code page (0: none)
};

// The file bytes of a table, widths from the dBASE III layout ("C" fields
// length + 256 * decimals, others length).
std::string table_bytes(const TableSpec &spec);
void write_table(const std::filesystem::path &path, const TableSpec &spec);

// A record from its field texts, each padded with spaces (or cut) to the
// widths given; the flag byte first.
std::string record(const std::vector<int> &widths, const std::vector<std::string> &texts, char flag = ' ');

std::string read_file(const std::filesystem::path &path);
void write_file(const std::filesystem::path &path, const std::string &bytes);

// Grows the empty table at `path` (db_create's, or table_bytes' without
// records) into one that counts `count` records and holds them all, as a
// sparse file, cheaply past 2 or 4 GiB: the count written into its header as
// another tool writes it, the file extended with ftruncate to where the
// records end (those between are holes, reading as zero bytes), `last` (whole
// records of the header's width) written as the last records, and the end
// mark after them. False with `why` when the file system cannot hold it.
bool grow_sparse(const std::filesystem::path &path, int32_t count, const std::vector<std::string> &last,
                 std::string &why);

// A fresh folder under the system's temporary folder, removed with its content.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace testing_tables

#endif
