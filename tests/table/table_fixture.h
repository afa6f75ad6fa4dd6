// Common ground of the table library's tests: a fixture that writes a table
// into a scratch folder and opens it, hands back what db_open took when the
// test ends, and tells where the file position stands; and the ten-record
// word table that most tests move over, read and write.
#ifndef TESTS_TABLE_TABLE_FIXTURE_H
#define TESTS_TABLE_TABLE_FIXTURE_H

#include "dbf.h"
#include "table_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace table_tests {

using namespace testing_tables;

// The word table: WORD C20, MEANING C30 and SCORE N5 with 2 decimals, so the
// header is the dBASE III 129 bytes and a record 56 bytes wide.
constexpr int word_data_off = 129;
constexpr int word_width = 56;

inline int64_t word_offset(int64_t n) { return word_data_off + (n - 1) * word_width; }

// Puts `fd` in place of the descriptor `target` and closes it.
inline bool replace_descriptor(int target, int fd) {
    const bool replaced = fd >= 0 && dup2(fd, target) == target;
    if (fd >= 0) close(fd);
    return replaced;
}

// Puts the reading end of a pipe, whose writing end is closed, in place of
// `target`: every seek, write and flush through it fails.
inline bool put_pipe_in_place(int target) {
    int ends[2];
    if (pipe(ends) != 0) return false;
    close(ends[1]);
    return replace_descriptor(target, ends[0]);
}

inline std::string word_record(int n, char flag = ' ') {
    char score[8];
    std::snprintf(score, sizeof score, "%5d", n % 100000);
    return record({20, 30, 5}, {"word" + std::to_string(n), "meaning of word " + std::to_string(n), score}, flag);
}

inline TableSpec word_table(int records) {
    TableSpec spec{.fields = {{"WORD", 'C', 20}, {"MEANING", 'C', 30}, {"SCORE", 'N', 5, 2}}};
    for (int n = 1; n <= records; ++n) spec.records.push_back(word_record(n));
    return spec;
}

// Names each case of a parameterised test after its `name` member.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case> &param) const {
        return param.param.name;
    }
};

class TableTest : public ::testing::Test {
protected:
    TableTest() {
        // A death test's child must work on this process's table: the
        // threadsafe style would start over in a scratch folder of its own.
        GTEST_FLAG_SET(death_test_style, "fast");
        d.handle = -1;
    }
    ~TableTest() override { EXPECT_EQ(db_close(&d), 0); }

    // Writes `spec` as the scratch table and opens it into `d`.
    [[nodiscard]] bool open_table(const TableSpec &spec) {
        write_table(path, spec);
        return db_open(path.c_str(), &d) == &d;
    }

    std::string file() const { return read_file(path); }
    int64_t position() const { return lseek(d.handle, 0, SEEK_CUR); }
    std::string current() const { return std::string(d.record, static_cast<size_t>(d.head.rec_size)); }
    std::string blank() const { return std::string(static_cast<size_t>(d.head.rec_size), ' '); }

    // The last record, number `n`, is current and holds `text`, with the file
    // position at its start, `offset`.
    void expect_last_current(int32_t n, const std::string &text, int64_t offset) {
        EXPECT_EQ(db_lastrec(&d), n);
        EXPECT_EQ(d.recnum, n);
        EXPECT_EQ(db_bof(&d), 0);
        EXPECT_EQ(db_eof(&d), 0);
        EXPECT_EQ(current(), text);
        EXPECT_EQ(position(), offset);
    }

    // Puts a read-only descriptor of the table in place of the handle's, so
    // that every write through the handle fails with EBADF.
    [[nodiscard]] bool make_handle_read_only() { return replace_descriptor(d.handle, ::open(path.c_str(), O_RDONLY)); }

    ScratchDir dir;
    const std::filesystem::path path = dir / "t.d";
    DBF d{};
};

}  // namespace table_tests

#endif
