// Tables that db_create made, empty and after appends (a blank record then
// stores into it, and the bulk append), read in every reading tool: each
// must see the same records and values, whatever form it renders a number,
// a date or a logical in.
#include "library_reading.h"
#include "readers.h"
#include "table_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace interop;

namespace {

using Texts = std::vector<std::string>;

// A table to create: its fields, the records stored through a blank append
// and db_replace, then the records of one bulk append.
struct CreatedTable {
    std::string name;
    std::vector<DBF_FIELD> fields;
    std::vector<Texts> stored;
    std::vector<Texts> bulk;
};

const std::vector<DBF_FIELD> words{{"WORD", 'C', 24, 0}, {"MEANING", 'C', 24, 0}};
const std::vector<DBF_FIELD> kinds{{"NAME", 'C', 10, 0}, {"QTY", 'N', 7, 2}, {"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0}};

const std::vector<CreatedTable> &created_tables() {
    static const std::vector<CreatedTable> all{
        {"words_empty", words, {}, {}},
        {"kinds_empty", kinds, {}, {}},
        {"words_stored_then_bulk", words, {{"TREE", "ARBRE"}}, {{"HOUSE", "MAISON"}, {"TO RUN", "COURIR"}}},
        {"words_bulk", words, {}, {{"SUN", "SOLEIL"}, {"\xc9" "COLE", "SCHOOL"}, {"MOON", "LUNE"}}},
        {"kinds_stored", kinds, {{"bolt", "12.50", "20241231", "T"}, {"nut", "-3.00", "19991231", "F"}}, {}},
        {"kinds_bulk", kinds, {}, {{"washer", "0.25", "20000229", "F"}, {"screw", "1234.50", "20261222", "T"}}},
    };
    return all;
}

void create(const CreatedTable &t, const std::filesystem::path &path) {
    DBF d{};
    ASSERT_EQ(db_create(path.c_str(), t.fields.data(), static_cast<uint16_t>(t.fields.size()), &d), &d) << path;
    for (const Texts &texts : t.stored) {
        ASSERT_EQ(db_append_blank(&d), 0);
        for (size_t k = 0; k < texts.size(); ++k) db_replace(&d, static_cast<int16_t>(k), texts[k].c_str());
    }
    std::vector<const char *> bulk;
    for (const Texts &texts : t.bulk)
        for (const std::string &text : texts) bulk.push_back(text.c_str());
    const auto per_record = static_cast<uint16_t>(t.fields.size());
    EXPECT_EQ(db_append_records(&d, bulk.data(), static_cast<int32_t>(t.bulk.size()), per_record), 0);
    EXPECT_EQ(db_close(&d), 0);
}

std::string digits_of(const std::string &text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits.push_back(c);
    return digits;
}

// A value as any tool means it: a character field's text without trailing
// spaces, a number's value, a date's digits, a logical's truth.
std::string meaning_of(char type, const std::string &text) {
    switch (type) {
    case 'N': {
        char number[32];
        std::snprintf(number, sizeof number, "%.4f", std::strtod(text.c_str(), nullptr));
        return number;
    }
    case 'D': return digits_of(text);
    case 'L': return !text.empty() && std::string("TtYy1").find(text[0]) != std::string::npos ? "T" : "F";  // Perl's 1
    default: return trim_right(text);
    }
}

class CreatedTableTest : public testing::TestWithParam<Reader> {};

TEST_P(CreatedTableTest, ReadsBackWithEveryRecord) {
    const Reader &reader = GetParam();
    REQUIRE_PEER(*reader.peer);
    testing_tables::ScratchDir dir;
    std::vector<std::filesystem::path> paths;
    for (const CreatedTable &t : created_tables()) {
        paths.push_back(dir / (t.name + ".dbf"));
        ASSERT_NO_FATAL_FAILURE(create(t, paths.back()));
        EXPECT_EQ(testing_tables::read_file(paths.back()).back(), '\x1a') << t.name << " ends with the mark";
    }

    const std::vector<Rows> read = reader.read(paths);
    ASSERT_EQ(read.size(), paths.size());
    for (size_t t = 0; t < paths.size(); ++t) {
        const CreatedTable &table = created_tables()[t];
        std::vector<Texts> expected = table.stored;
        expected.insert(expected.end(), table.bulk.begin(), table.bulk.end());
        ASSERT_EQ(read[t].size(), expected.size()) << table.name << ": records " << reader.name << " reads";
        for (size_t r = 0; r < expected.size(); ++r) {
            ASSERT_EQ(read[t][r].size(), table.fields.size()) << table.name << ", record " << r + 1;
            for (size_t k = 0; k < table.fields.size(); ++k)
                EXPECT_EQ(meaning_of(table.fields[k].type, read[t][r][k]), meaning_of(table.fields[k].type, expected[r][k]))
                    << table.name << ", record " << r + 1 << ", field " << table.fields[k].name << " read as \""
                    << read[t][r][k] << "\"";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, CreatedTableTest, testing::ValuesIn(readers()), reader_name);

}  // namespace
