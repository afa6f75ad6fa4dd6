// The peer tools that read dBASE III tables, each driven as a user drives
// it, its output turned into rows of field texts. Every reader gives the
// live records only (those not marked deleted), in file order, with each
// field as the tool renders it (character fields possibly trimmed).
#ifndef TESTS_INTEROP_READERS_H
#define TESTS_INTEROP_READERS_H

#include "peers.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace interop {

using Rows = std::vector<std::vector<std::string>>;

struct Reader {
    std::string name;  // letters and underscores: part of the test names
    const Peer *peer;
    // The rows of each table, in the order given; throws when the tool fails.
    std::vector<Rows> (*read)(const std::vector<std::filesystem::path> &tables);
};

const std::vector<Reader> &readers();

// A reader as a test parameter: shown as its tool, named by `name`, so that a
// test per reading tool is INSTANTIATE_TEST_SUITE_P(Tools, T,
// testing::ValuesIn(readers()), reader_name).
void PrintTo(const Reader &reader, std::ostream *out);
std::string reader_name(const testing::TestParamInfo<Reader> &param);

// What a tool reads of a table too large to go through: the count its
// header gives and the last records, each read at its place; no rows for a
// tool that reads records only from the first on.
struct Tail {
    int64_t count;
    std::optional<Rows> rows;
};

struct TailReader {
    std::string name;  // letters and underscores: part of the test names
    const Peer *peer;
    // The count and the last `last` records; throws when the tool fails.
    Tail (*read)(const std::filesystem::path &table, int last);
};

const std::vector<TailReader> &tail_readers();

void PrintTo(const TailReader &reader, std::ostream *out);
std::string tail_reader_name(const testing::TestParamInfo<TailReader> &param);

}  // namespace interop

#endif
