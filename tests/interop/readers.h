// The peer tools that read dBASE III tables, each driven as a user drives
// it, its output turned into rows of field texts. Every reader gives the
// live records only (those not marked deleted), in file order, with each
// field as the tool renders it (character fields possibly trimmed).
#ifndef TESTS_INTEROP_READERS_H
#define TESTS_INTEROP_READERS_H

#include "peers.h"

#include <filesystem>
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

}  // namespace interop

#endif
