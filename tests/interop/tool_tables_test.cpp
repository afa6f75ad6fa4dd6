// Tables that each third-party tool writes during the test read here exactly
// as the tool means them. Every table below goes to every tool that can
// write it: field types, deleted records, latin-1 texts, many and wide
// fields, and files with and without the 0x1A end mark.
#include "library_reading.h"
#include "table_file.h"
#include "table_jobs.h"
#include "writers.h"

#include <gtest/gtest.h>

using namespace interop;

namespace {

// Digits and letters in turn, so that a text cut at the wrong place shows.
std::string pattern(size_t length) {
    const std::string cycle = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string text;
    while (text.size() < length) text += cycle;
    return text.substr(0, length);
}

// Every byte from 0xA0: the latin-1 letters and signs, on which cp1252, the
// code page python3-dbf writes for latin-1, agrees with it.
std::string latin1_upper_half() {
    std::string text;
    // The counter is an int so that it can pass 0xFF and end the loop. The 96 bytes, with the "A"
    // put before them, exactly fill the 97-wide TEXT column.
    for (int c = 0xA0; c <= 0xFF; ++c) text.push_back(static_cast<char>(c));
    return text;
}

std::vector<Column> many_columns() {
    std::vector<Column> columns;
    // The names run from F0 to F253, and a record takes 1 + 254 * 3 = 763 bytes.
    for (int k = 0; k < 254; ++k) columns.push_back({"F" + std::to_string(k), 'C', 3});
    return columns;
}

Row many_values(int start) {
    Row row;
    // Neighbouring fields differ, so a field read from the wrong place shows. Starts of 0 and 500
    // end at 253 and 753, which still fit three characters.
    for (int k = 0; k < 254; ++k) row.values.push_back(std::to_string(start + k));
    return row;
}

const std::vector<Column> vocabulary_columns{{"WORD", 'C', 24}, {"MEANING", 'C', 24}};
const std::vector<Row> vocabulary_rows{{{"apple", "pomme"}}, {{"\xe9t\xe9", "summer"}}, {{"house", "maison"}}};

// ToolTable keeps pointers to these jobs, so the vector is built once and must not change
// afterwards.
const std::vector<TableJob> &tables() {
    // The two vocabulary tables differ only in name and end mark. At 300 characters the "long"
    // table suits only the xbase writer, while 254 is the widest text gdal takes. Literals are
    // split after \xc7 and \xfc because the next letter is a hex digit and would join the escape.
    static const std::vector<TableJob> all{
        {"vocabulary_marked", vocabulary_columns, vocabulary_rows, true},
        {"vocabulary_unmarked", vocabulary_columns, vocabulary_rows, false},
        {"numbers_and_dates",
         {{"NAME", 'C', 10}, {"QTY", 'N', 5}, {"PRICE", 'N', 8, 2}, {"RATE", 'N', 10, 4}, {"SEEN", 'D', 8}},
         {{{"one", "42", "3.50", "-0.1234", "20261222"}},
          {{"two", "-7", "1234.57", "0.0000", "19990131"}},
          {{"three", "99999", "0.01", "1.2346", "20000229"}}}},
        {"logical", {{"TAG", 'C', 6}, {"OK", 'L', 1}}, {{{"yes", "T"}}, {{"no", "F"}}, {{"again", "T"}}}},
        {"memo",
         {{"WORD", 'C', 10}, {"NOTE", 'M', 10}, {"MEANING", 'C', 10}},
         {{{"apple", "a fruit", "pomme"}}, {{"empty", "", "vide"}}, {{"long", pattern(700), "long"}}}},
        {"deleted",
         {{"WORD", 'C', 10}, {"MEANING", 'C', 10}},
         {{{"kept", "garde"}}, {{"gone", "parti"}, true}, {{"kept2", "garde2"}}, {{"last", "dernier"}, true}}},
        {"latin1",
         {{"TEXT", 'C', 97}, {"SHORT", 'C', 12}},
         {{{"A" + latin1_upper_half(), "\xc7" "a d\xe9j\xe0"}}, {{"na\xefve", "\xfc" "ber"}}}},
        {"many_fields", many_columns(), {many_values(0), many_values(500)}},
        {"wide", {{"W254", 'C', 254}, {"TAG", 'C', 3}}, {{{pattern(254), "end"}}, {{"short", "s"}}}},
        {"long", {{"W300", 'C', 300}, {"TAG", 'C', 3}}, {{{pattern(300), "end"}}, {{"short", "s"}}}},
    };
    return all;
}

ExpectedTable expected_reading(const TableJob &job) {
    ExpectedTable expected{};
    expected.count = static_cast<int32_t>(job.rows.size());
    expected.record_width = static_cast<int16_t>(record_width(job.columns));
    // Byte 0 of a record is the deletion flag, so fields start at 1: the vocabulary columns lie at
    // 1 and 25, in a record of 49 bytes.
    int16_t offset = 1;
    for (const Column &c : job.columns) {
        expected.offsets.push_back(offset);
        offset = static_cast<int16_t>(offset + c.width);
    }
    for (const Row &row : job.rows) {
        ExpectedRecord record{row.deleted ? '*' : ' ', {}};
        // Values match columns by position, unchecked, so a row needs a value for every column,
        // even an empty one.
        for (size_t k = 0; k < job.columns.size(); ++k) record.texts.push_back(expected_text(job.columns[k], row.values[k]));
        expected.records.push_back(record);
    }
    return expected;
}

struct ToolTable {
    const Writer *writer;
    const TableJob *job;
};

// GoogleTest finds this by argument-dependent lookup and prints the names in place of the raw
// bytes of two pointers.
void PrintTo(const ToolTable &pair, std::ostream *out) { *out << pair.job->name << " by " << pair.writer->peer->name; }

std::vector<ToolTable> every_table_each_tool_writes() {
    std::vector<ToolTable> pairs;
    // A pair that can_write turns down yields no test at all, rather than one that is skipped.
    for (const Writer &writer : writers())
        for (const TableJob &job : tables())
            if (can_write(writer, job)) pairs.push_back({&writer, &job});
    return pairs;
}

class ToolWrittenTable : public testing::TestWithParam<ToolTable> {};

TEST_P(ToolWrittenTable, ReadsAsTheToolWroteIt) {
    const Writer &writer = *GetParam().writer;
    const TableJob &job = *GetParam().job;
    REQUIRE_PEER(*writer.peer);
    testing_tables::ScratchDir dir;
    writer.write({job}, dir.path());
    const std::filesystem::path table = table_path(job, dir.path());
    // The ending depends on tool and job together: for pyshp nothing is expected, for gdal the
    // mark, unless the job sets end_mark to false.
    EXPECT_EQ(after_records(table, record_width(job.columns)), writes_end_mark(writer, job) ? "0x1A" : "nothing");
    expect_reads_as(table, expected_reading(job));
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolWrittenTable, testing::ValuesIn(every_table_each_tool_writes()),
                         [](const testing::TestParamInfo<ToolTable> &param) {
                             // Tool and job name together make the test name unique, as in
                             // gdal_wide. GoogleTest takes only letters, digits and underscores
                             // here.
                             return param.param.writer->name + "_" + param.param.job->name;
                         });

}  // namespace
