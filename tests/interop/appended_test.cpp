// The other direction: tables that each tool wrote, empty or not, with the
// end mark or without, get words appended here as word entry appends them
// (a blank record, then the upper-cased word and meaning stored into fields
// 0 and 1). Every reading tool must then see the same records and texts, and
// the end mark must still close a file that had one.
#include "library_reading.h"
#include "readers.h"
#include "table_file.h"
#include "table_jobs.h"
#include "test_support/upper_case.h"
#include "writers.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace interop;
using test_support::upper_ascii;

namespace {

struct Word {
    std::string word;
    std::string meaning;
};

// As typed; word entry stores them upper-cased, ASCII letters only.
const std::vector<Word> typed_words{{"tree", "arbre"}, {"\xe9" "cole", "school"}, {"house", "maison"}};

// The tables each tool starts from: two character fields as word entry
// uses them, empty or holding words, and with a number and a date after
// them that the appended records leave blank.
std::vector<TableJob> starting_tables(const Writer &writer) {
    const std::vector<Column> words{{"WORD", 'C', 24}, {"MEANING", 'C', 24}};
    const std::vector<Row> rows{{{"apple", "pomme"}}, {{"\xe9t\xe9", "summer"}}};
    std::vector<TableJob> jobs;
    for (bool mark : {true, false}) {
        const std::string suffix = mark ? "_marked" : "_unmarked";
        for (TableJob job : {TableJob{"empty" + suffix, words, {}, mark}, TableJob{"words" + suffix, words, rows, mark},
                             TableJob{"mixed" + suffix,
                                      {{"WORD", 'C', 20}, {"MEANING", 'C', 30}, {"QTY", 'N', 5}, {"SEEN", 'D', 8}},
                                      {{{"cat", "chat", "3", "20261222"}}},
                                      mark}})
            if (can_write(writer, job)) jobs.push_back(job);
    }
    return jobs;
}

void append_words(const std::filesystem::path &path) {
    OpenTable table(path);
    ASSERT_TRUE(table.is_open()) << path;
    for (const Word &w : typed_words) {
        ASSERT_EQ(db_append_blank(table.get()), 0) << path;
        db_replace(table.get(), 0, upper_ascii(w.word).c_str());
        db_replace(table.get(), 1, upper_ascii(w.meaning).c_str());
    }
}

std::vector<Word> words_after_appending(const TableJob &job) {
    std::vector<Word> words;
    for (const Row &row : job.rows) words.push_back({row.values[0], row.values[1]});
    for (const Word &w : typed_words) words.push_back({upper_ascii(w.word), upper_ascii(w.meaning)});
    return words;
}

// Has a tool read `expected` as the first two fields of rows of `fields` fields.
void expect_words(const Rows &rows, const std::vector<Word> &expected, size_t fields) {
    EXPECT_EQ(rows.size(), expected.size()) << "records read";
    for (size_t r = 0; r < std::min(rows.size(), expected.size()); ++r) {
        SCOPED_TRACE("record " + std::to_string(r + 1));
        if (rows[r].size() != fields || fields < 2) {
            ADD_FAILURE() << rows[r].size() << " fields read, " << fields << " written";
            continue;
        }
        EXPECT_EQ(trim_right(rows[r][0]), expected[r].word);
        EXPECT_EQ(trim_right(rows[r][1]), expected[r].meaning);
    }
}

struct ToolPair {
    const Writer *writer;
    const Reader *reader;
};

void PrintTo(const ToolPair &pair, std::ostream *out) {
    *out << "written by " << pair.writer->peer->name << ", read by " << pair.reader->peer->name;
}

std::vector<ToolPair> every_writer_with_every_reader() {
    std::vector<ToolPair> pairs;
    for (const Writer &writer : writers())
        for (const Reader &reader : readers()) pairs.push_back({&writer, &reader});
    return pairs;
}

class AppendedTable : public testing::TestWithParam<ToolPair> {};

TEST_P(AppendedTable, ReadsBackWithEveryWord) {
    const Writer &writer = *GetParam().writer;
    const Reader &reader = *GetParam().reader;
    REQUIRE_PEER(*writer.peer);
    REQUIRE_PEER(*reader.peer);
    testing_tables::ScratchDir dir;
    const std::vector<TableJob> jobs = starting_tables(writer);
    writer.write(jobs, dir.path());

    std::vector<std::filesystem::path> paths;
    for (const TableJob &job : jobs) {
        SCOPED_TRACE(job.name);
        paths.push_back(table_path(job, dir.path()));
        const std::string mark = writes_end_mark(writer, job) ? "0x1A" : "nothing";
        EXPECT_EQ(after_records(paths.back(), record_width(job.columns)), mark) << "as " << writer.name << " wrote it";
        append_words(paths.back());
        EXPECT_EQ(after_records(paths.back(), record_width(job.columns)), mark) << "after appending";
    }

    const std::vector<Rows> read = reader.read(paths);
    ASSERT_EQ(read.size(), jobs.size());
    for (size_t t = 0; t < jobs.size(); ++t) {
        SCOPED_TRACE(jobs[t].name + " read by " + reader.name);
        expect_words(read[t], words_after_appending(jobs[t]), jobs[t].columns.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, AppendedTable, testing::ValuesIn(every_writer_with_every_reader()),
                         [](const testing::TestParamInfo<ToolPair> &param) {
                             return param.param.writer->name + "_tables_read_by_" + param.param.reader->name;
                         });

}  // namespace
