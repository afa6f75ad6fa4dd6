// Tables the real trainer wrote: words typed in a pseudo-terminal into the
// starter table, the empty table and word tables with and without the end
// mark, the trainer then quit from its menu. Every third-party reader must
// read the same records, count and texts, as the table library.
#include "word_files.h"

#include "table_file.h"

using namespace durability;

namespace {

// Typed as a person might: lower case, a latin-1 letter, a word and a
// meaning longer than the 24 characters kept, digits.
const std::vector<Entry> typed{
    {"sun", "star"}, {"\xe9t\xe9", "summer"}, {"extraordinarily-long-compound", "meaning-longer-than-a-field-holds"},
    {"Route66", "road"}};

std::vector<Start> starting_tables() {
    return {{"starter", testing_tables::read_file(STARTER_TABLE)},
            {"empty", testing_tables::read_file(EMPTY_TABLE)},
            {"marked", word_table_bytes({{"APPLE", "FRUIT"}}, true)},
            {"unmarked", word_table_bytes({{"APPLE", "FRUIT"}}, false)}};
}

class TrainerTables : public testing::TestWithParam<interop::Reader> {};

TEST_P(TrainerTables, ReadBackInTheTool) {
    const interop::Reader &reader = GetParam();
    REQUIRE_PEER(*reader.peer);
    std::string keys;
    for (const Entry &e : typed) keys += keys_for(e);

    // All trainers at once: each one's sign-off pause then passes together.
    const std::vector<Start> starts = starting_tables();
    std::vector<std::unique_ptr<ProgramRun>> runs;
    for (const Start &start : starts) {
        runs.push_back(std::make_unique<ProgramRun>(start.bytes, ProgramRun::Plan{}));
        runs.back()->program().type(keys + "4\r");
    }
    // Each table the trainer wrote as it should goes to the tool.
    std::vector<std::filesystem::path> tables;
    for (size_t t = 0; t < runs.size(); ++t) {
        SCOPED_TRACE(std::string("the ") + starts[t].name + " table");
        EXPECT_EQ(runs[t]->program().exit_status(), 0) << runs[t]->program().output();
        const testing::AssertionResult holds = holds_entries(runs[t]->table(), state_of(starts[t].bytes), typed, typed.size());
        EXPECT_TRUE(holds);
        if (holds) tables.push_back(runs[t]->table());
    }
    expect_tool_reads(reader, tables);
}

INSTANTIATE_TEST_SUITE_P(Tools, TrainerTables, testing::ValuesIn(interop::readers()), interop::reader_name);

}  // namespace
