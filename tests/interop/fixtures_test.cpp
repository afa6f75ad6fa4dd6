// The tables in tests/fixtures, written earlier by third-party tools, read
// exactly as their manifest says: header values, field placement, and every
// record's flag byte and field texts.
#include "library_reading.h"
#include "peers.h"
#include "table_file.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

using nlohmann::json;

namespace {

// Turns the JSON manifest into tests, with one parameterized test for each listed table.
// fixture_files supplies the names when the tests are generated, entry_for finds the entry again
// when a test runs, and expected_from converts it into the struct that interop::expect_reads_as
// compares with. All of them go through one parsed manifest. A separate test compares the folder
// with the manifest in both directions.
const std::filesystem::path fixtures_dir = FIXTURES_DIR;

const json &manifest() {
    // Parsed on the first call. If parsing throws, the static stays uninitialized and the next
    // call tries again, so the error fixture_files swallows comes up again in the manifest test.
    static const json parsed = json::parse(std::ifstream(fixtures_dir / "manifest.json"));
    return parsed;
}

// The reference points into the static manifest and so stays valid for the whole run. The first
// entry with a matching name wins.
const json &entry_for(const std::string &file) {
    for (const json &entry : manifest().at("fixtures"))
        if (entry.at("file") == file) return entry;
    throw std::runtime_error(file + " is not in the manifest");
}

// The files the manifest describes; none when it cannot be read, which the
// manifest test below reports.
std::vector<std::string> fixture_files() {
    std::vector<std::string> files;
    try {
        for (const json &entry : manifest().at("fixtures")) files.push_back(entry.at("file").get<std::string>());
    } catch (const std::exception &) {
        // Drops names gathered before the error, so a half-readable manifest gives no tests rather
        // than some.
        files.clear();
    }
    return files;
}

interop::ExpectedTable expected_from(const json &entry) {
    interop::ExpectedTable expected{};
    expected.count = entry.at("record_count").get<int32_t>();
    expected.record_width = entry.at("record_width").get<int16_t>();
    expected.signature = entry.at("signature").get<uint8_t>();
    expected.data_off = entry.at("data_off").get<int16_t>();
    for (const json &field : entry.at("fields")) expected.offsets.push_back(field.at("offset").get<int16_t>());
    for (const json &record : entry.at("records")) {
        // The flag is a one-character string in the JSON; at(0) throws if it is empty.
        interop::ExpectedRecord r{interop::latin1_from_utf8(record.at("flag").get<std::string>()).at(0), {}};
        for (const json &text : record.at("texts")) r.texts.push_back(interop::latin1_from_utf8(text.get<std::string>()));
        expected.records.push_back(r);
    }
    return expected;
}

class Fixture : public testing::TestWithParam<std::string> {};

TEST_P(Fixture, ReadsAsItsManifestSays) {
    const json &entry = entry_for(GetParam());
    testing_tables::ScratchDir dir;  // the library opens tables read-write: work on copies
    std::vector<std::string> files{GetParam()};
    for (const json &companion : entry.at("companions")) files.push_back(companion.get<std::string>());
    // Companions keep their names and are in place beside the table before it is opened.
    for (const std::string &file : files) std::filesystem::copy_file(fixtures_dir / file, dir / file);
    interop::expect_reads_as(dir / GetParam(), expected_from(entry));
}

INSTANTIATE_TEST_SUITE_P(Manifest, Fixture, testing::ValuesIn(fixture_files()),
                         [](const testing::TestParamInfo<std::string> &param) {
                             // GoogleTest allows no dots in a test name, so "vocab10_shapelib.dbf"
                             // becomes "vocab10_shapelib". Names must therefore differ before
                             // their first dot.
                             return param.param.substr(0, param.param.find('.'));
                         });

TEST(FixtureManifest, DescribesEveryTableInTheFolder) {
    std::set<std::string> on_disk, described;
    // Only the exact extension ".dbf" counts, so companion files of other kinds need no entry of
    // their own.
    for (const auto &item : std::filesystem::directory_iterator(fixtures_dir))
        if (item.path().extension() == ".dbf") on_disk.insert(item.path().filename().string());
    for (const json &entry : manifest().at("fixtures")) described.insert(entry.at("file").get<std::string>());
    EXPECT_EQ(on_disk, described);
}

}  // namespace
