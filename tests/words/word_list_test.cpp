// Splitting lists into rows: TSV lines, RFC 4180 CSV records, the marks and
// line ends that spreadsheets and editors leave in them.
#include "word_list.h"

#include <gtest/gtest.h>

using words::ListFormat;

namespace {

struct Row {
    int64_t line;
    std::vector<std::string> cells;
    bool quote_open = false;
    bool operator==(const Row &) const = default;
};

void PrintTo(const Row &row, std::ostream *out) {
    *out << "line " << row.line << (row.quote_open ? " (quote open)" : "") << ":";
    for (const std::string &c : row.cells) *out << " [" << c << "]";
}

struct Case {
    const char *name;
    ListFormat format;
    std::string list;
    std::vector<Row> rows;
};

std::vector<Row> split(const std::string &list, ListFormat format) {
    std::vector<Row> rows;
    words::split_list(list, format, [&](const words::ListRow &r) {
        rows.push_back({r.line, {r.cells.begin(), r.cells.end()}, r.quote_open});
    });
    return rows;
}

class Splitting : public testing::TestWithParam<Case> {};

TEST_P(Splitting, GivesTheRowsAndTheirLines) { EXPECT_EQ(split(GetParam().list, GetParam().format), GetParam().rows); }

const std::vector<Case> cases{
    {"tsv_lines", ListFormat::tsv, "a\tb\nc\td\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
    {"tsv_comments_empty_lines_crlf_no_last_line_end", ListFormat::tsv, "# list\r\n\r\n  \na\tto run\r\nb",
     {{4, {"a", "to run"}}, {5, {"b"}}}},
    {"tsv_byte_order_mark", ListFormat::tsv, "\xEF\xBB\xBFwort\tword\n", {{1, {"wort", "word"}}}},
    {"tsv_cells_kept_untrimmed", ListFormat::tsv, " a \t\tb\n", {{1, {" a ", "", "b"}}}},
    {"csv_quotes_commas_doubled_quotes", ListFormat::csv, "\"a, b\",\"say \"\"hi\"\"\"\n",
     {{1, {"a, b", "say \"hi\""}}}},
    {"csv_line_break_inside_quotes_counts_lines", ListFormat::csv, "\"x\r\ny\",z\r\nq,r\r\n",
     {{1, {"x\r\ny", "z"}}, {3, {"q", "r"}}}},
    {"csv_hash_is_a_word_and_empty_lines_skipped", ListFormat::csv, "#,sharp\n\n,\n", {{1, {"#", "sharp"}}, {3, {"", ""}}}},
    {"csv_quote_left_open", ListFormat::csv, "a,b\n\"c,d\ne,f\n", {{1, {"a", "b"}}, {2, {"c,d\ne,f\n"}, true}}},
    {"csv_byte_order_mark_before_a_quote", ListFormat::csv, "\xEF\xBB\xBF\"a\",b", {{1, {"a", "b"}}}},
    {"csv_quoted_cell_before_crlf", ListFormat::csv, "\"a\",\"b\"\r\n", {{1, {"a", "b"}}}},
    {"csv_text_after_a_closing_quote_and_a_stray_quote", ListFormat::csv, "\"ab\"cd,e\"f\"\n\"x\"\r\n",
     {{1, {"abcd", "e\"f\""}}, {2, {"x"}}}},
    {"csv_cr_inside_quotes_kept_before_the_line_end", ListFormat::csv, "\"a\"\"b\",\"c\r\"\n\"d\"\"\"\n",
     {{1, {"a\"b", "c\r"}}, {2, {"d\""}}}},
};

INSTANTIATE_TEST_SUITE_P(Lists, Splitting, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &c) { return std::string(c.param.name); });

TEST(ListFormat, FollowsTheExtension) {
    EXPECT_EQ(words::format_for_name("list.csv"), ListFormat::csv);
    EXPECT_EQ(words::format_for_name("LIST.CSV"), ListFormat::csv);
    EXPECT_EQ(words::format_for_name("list.txt"), ListFormat::tsv);
    EXPECT_EQ(words::format_for_name("-"), ListFormat::tsv);
    EXPECT_EQ(words::format_for_name("csv"), ListFormat::tsv);
}

}  // namespace
