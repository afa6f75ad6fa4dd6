// Reading lists: lines and RFC 4180 quotes with every separator, the
// separator found from the list (or refused as unclear or as fitting none),
// headers, columns, flash-card headers and their HTML. Each case shows what
// the reader hands on, one line per row or problem:
//   "3: word | meaning"   a row from line 3
//   "3! too_many 5"       a problem of line 3 (the row's cells)
//   "! unclear ,;"        a problem of the whole list (the separators)
#include "html_text.h"
#include "word_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>

using words::HeaderLine;
using words::ListColumns;
using words::ListOptions;
using words::ListProblemKind;

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a problem kind is added; until then such a kind shows as "?".
std::string kind_name(ListProblemKind kind) {
    switch (kind) {
    case ListProblemKind::too_few_cells: return "too_few";
    case ListProblemKind::too_many_cells: return "too_many";
    case ListProblemKind::quote_open: return "quote_open";
    case ListProblemKind::text_after_quote: return "text_after_quote";
    case ListProblemKind::bad_header_value: return "bad_header_value";
    case ListProblemKind::separator_unclear: return "unclear";
    case ListProblemKind::no_separator_fits: return "none_fits";
    case ListProblemKind::columns_unclear: return "columns_unclear";
    }
    return "?";
}

// Tab is spelled out so that it can be seen in an event or a failure message. The "unclear" event
// doesn't go through here and keeps its separators raw, hence "! unclear \t," in the cases.
std::string shown(char separator) { return separator == '\t' ? "tab" : std::string(1, separator); }

// The two things a read gives: the events, collected while the reader runs, and the shape it
// returns at the end.
struct Read {
    std::vector<std::string> events;
    words::ListShape shape;
};

// The events as a reader's user keeps them: with `raw`, every one; else
// those a refusal of the whole list voids dropped.
Read read(const std::string &list, const std::string &name, const ListOptions &options = {}, bool raw = false) {
    Read r;
    // The callbacks write into r.events while read_list is still running, so the events stand in
    // the order the reader handed them on, rows and problems mixed.
    r.shape = words::read_list(
        list, name, options,
        [&](const words::ListRow &row) {
            r.events.push_back(std::to_string(row.line) + ": " + std::string(row.word) + " | " + std::string(row.meaning));
        },
        [&](const words::ListProblem &p) {
            // Cleared before the refusal itself is added, so the refusal becomes the first event
            // and the problems after it stay. For "a;b", "c;d", "e;f", "g,h" the three rows go,
            // leaving "! none_fits ;" and "4! too_few 1".
            if (p.voids_before() && !raw) r.events.clear();
            std::string e = (p.line == 0 ? "" : std::to_string(p.line)) + "! " + kind_name(p.kind);
            if (p.kind == ListProblemKind::too_few_cells || p.kind == ListProblemKind::too_many_cells)
                e += " " + std::to_string(p.cells);
            if (p.kind == ListProblemKind::separator_unclear) e += " " + p.separators;
            if (p.kind == ListProblemKind::no_separator_fits) e += " " + shown(p.shown_with);
            if (p.kind == ListProblemKind::columns_unclear) e += " " + std::to_string(p.most_cells);
            r.events.push_back(e);
        });
    return r;
}

// One list and what must come of it. The list's name is part of the input, because without an
// option or a header line it decides which separators are tried: the same text can read
// differently as l.csv and l.tsv.
struct Case {
    const char *name;
    std::string list_name;
    std::string list;
    std::vector<std::string> events;
    char separator = 0;  // the one the reader took; 0: not looked at
    ListOptions options = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failing case would be printed as a dump of the object's bytes.
void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

class Reading : public testing::TestWithParam<Case> {};

TEST_P(Reading, HandsOnTheRowsAndProblems) {
    const Case &c = GetParam();
    const Read r = read(c.list, c.list_name, c.options);
    EXPECT_EQ(r.events, c.events);
    // Compared through shown() so that a mismatch on a tab reads as "tab" and not as blank space.
    if (c.separator != 0) {
        EXPECT_EQ(shown(r.shape.separator), shown(c.separator));
    }
}

ListOptions with_separator(char separator) {
    ListOptions o;
    o.separator = separator;
    return o;
}

// Columns count from 1: with_columns(2, 3) reads "1,a,b,x" as a | b. With the default header
// setting, a first line that names the fields is still skipped, though the numbers given here win
// over its names.
ListOptions with_columns(int word, int meaning, HeaderLine header = HeaderLine::named) {
    ListOptions o;
    o.columns = ListColumns{word, meaning};
    o.header = header;
    return o;
}

ListOptions with_header(HeaderLine header) {
    ListOptions o;
    o.header = header;
    return o;
}

const std::vector<Case> lines_and_quotes{
    {"tab_comments_empty_lines_crlf_no_last_line_end", "l.tsv", "# list\r\n\r\n  \na\tto run\r\nb\tc",
     {"4: a | to run", "5: b | c"}},
    {"byte_order_mark_before_a_quote", "l.csv", "\xEF\xBB\xBF\"a\",b", {"1: a | b"}},
    {"cells_untrimmed_trailing_empty_cells_ignored", "l.tsv", " a \t b\t\t \nc,\td,\n", {"1:  a  |  b", "2: c, | d,"}},
    {"quoted_cells_with_a_tab", "l.tsv", "\"a\tb\"\t\"say \"\"hi\"\"\"\n\"x\"\t\"\"\n",
     {"1: a\tb | say \"hi\"", "2! too_few 1"}},
    {"quoted_line_break_counts_lines", "l.csv", "\"x\r\ny\",z\r\nq,r\r\n", {"1: x\r\ny | z", "3: q | r"}},
    {"quoted_cell_before_crlf_and_cr_inside_quotes_kept", "l.csv", "\"a\",\"b\"\r\n\"c\r\",d\n",
     {"1: a | b", "2: c\r | d"}},
    {"lone_cr_at_the_end_of_a_csv_list", "l.csv", "a,b\r\nc,d\r", {"1: a | b", "2: c | d"}},
    {"a_stray_quote_inside_a_cell_is_kept", "l.tsv", "5\" screen\ta \"b\"\n", {"1: 5\" screen | a \"b\""}},
    {"text_after_a_closing_quote_as_a_backslash_escape_leaves", "l.tsv",
     "\"Zitat\"\t\"say \\\"hi\\\"\"\n\"ab\"cd\te\n", {"1! text_after_quote", "2! text_after_quote"}},
    {"quote_left_open_takes_the_rest", "l.csv", "a,b\n\"c,d\ne,f\n", {"1: a | b", "2! quote_open"}},
    {"one_cell_and_only_separators", "l.csv", "lonely\n,\na,b\n", {"1! too_few 1", "2! too_few 0", "3: a | b"}},
    {"hash_is_a_word_without_a_tab", "l.csv", "#,sharp\n", {"1: # | sharp"}},
    {"separator_option_over_the_name", "l.csv", "a,b;c\n", {"1: a,b | c"}, ';', with_separator(';')},
};
// The lambda turns each case's name into its test name, so names must be unique within a list and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, Reading, testing::ValuesIn(lines_and_quotes),
                         [](const testing::TestParamInfo<Case> &c) { return std::string(c.param.name); });

const std::vector<Case> separators{
    {"semicolon_list_with_commas_in_meanings", "l.csv", "laufen;to run, to walk\nhaus;house\n",
     {"1: laufen | to run, to walk", "2: haus | house"}, ';'},
    {"one_comma_and_one_semicolon_on_every_line_is_unclear", "l.csv", "laufen;to run, to walk\nhaus;house, home\n",
     {"! unclear ,;"}},
    {"any_name_tries_tab_comma_semicolon_and_pipe", "-", "a|b\nc|d, e\n", {"1: a | b", "2: c | d, e"}, '|'},
    {"tab_and_comma_both_fit_is_unclear", "words.txt", "a\tb, c\nd\te, f\n", {"! unclear \t,"}},
    {"a_tsv_name_tries_the_tab_alone", "l.tsv", "a,b\n", {"1! too_few 1"}, '\t'},
    {"a_one_cell_line_among_good_lines_is_a_bad_line", "l.csv", "a;b\nlonely\nc;d\n",
     {"1: a | b", "2! too_few 1", "3: c | d"}, ';'},
    {"quotes_decide_where_each_separator_would_split", "l.csv",
     "\"WORD\";\"MEANING\"\n\"laufen\";\"to run, to walk\"\n\"haus\";\"house, home\"\n",
     {"2: laufen | to run, to walk", "3: haus | house, home"}, ';'},
    {"a_quoted_cell_going_on_after_its_quote_is_not_split_so", "l.csv",
     "\"laufen\";\"to run, to walk\"\n\"haus\";\"house, home\"\n",
     {"1: laufen | to run, to walk", "2: haus | house, home"}, ';'},
    {"a_header_naming_the_fields_decides", "l.csv", "WORD,C,24;MEANING,C,24\nlaufen;to run, to walk\n",
     {"2: laufen | to run, to walk"}, ';'},
    {"every_line_wider_than_two_cells_still_picks_its_separator", "l.csv", "0,a,b\n1,c,d; e\n",
     {"1! too_many 3", "2! too_many 3", "! columns_unclear 2"}, ','},
    {"none_fits_shows_the_lines_as_the_one_splitting_most", "l.csv", "a;b\nc,d\ne,f\n",
     {"! none_fits ,", "1! too_few 1"}},
    // Read side by side, ";" alone fits after line 1; line 4 shows it does not.
    {"a_later_line_against_the_separator_left_is_none_fits", "l.csv", "a;b\nc;d\ne;f\ng,h\n",
     {"! none_fits ;", "4! too_few 1"}},
    {"and_the_lines_then_show_as_the_best_reads_them", "l.csv", "a;b\nc,d\ne,f\ng,h\n",
     {"! none_fits ,", "1! too_few 1"}},
    // Tab and "," are read on after line 1; ";" is asked again at line 2.
    {"a_line_only_a_dropped_separator_splits_drops_the_rest", "l.txt", "a\tb, c\nx;y\n",
     {"! none_fits tab", "2! too_few 1"}},
    {"no_line_split_by_any_takes_the_first", "l.csv", "one\ntwo\n", {"1! too_few 1", "2! too_few 1"}, ','},
    {"empty_list", "l.csv", "\xEF\xBB\xBF\r\n\n", {}},
};
INSTANTIATE_TEST_SUITE_P(Separators, Reading, testing::ValuesIn(separators),
                         [](const testing::TestParamInfo<Case> &c) { return std::string(c.param.name); });

// Once columns are picked by names or by option, an absent or empty meaning is handed on as an
// empty text: "3,e" with columns 2 and 3 gives "3: e | ", where a plain two-column list would
// report too_few. A header of three names also raises the limit to three cells, so only the line
// with four is too_many.
const std::vector<Case> headers_and_columns{
    {"header_naming_the_fields_in_any_case_skipped", "l.tsv", " Word \tmeaning\na\tb\n", {"2: a | b"}},
    {"header_as_a_spreadsheet_writes_a_table", "l.csv", "\"WORD,C,24\",\"MEANING,C,24\"\na,b\n", {"2: a | b"}},
    {"a_field_description_must_be_one", "l.csv", "\"WORD,X\",\"MEANING,C,24\"\na,b\n",
     {"1: WORD,X | MEANING,C,24", "2: a | b"}},
    {"header_names_give_the_columns_of_an_index_column", "l.csv", ",WORD,MEANING\n0,a,b\n1,c,\n",
     {"2: a | b", "3: c | "}},
    {"header_names_in_any_order", "l.tsv", "MEANING\tnotes\tWORD\nb\tx\ta\n", {"2: a | b"}},
    {"a_header_allows_as_many_cells_as_it_has", "l.tsv", "WORD\tMEANING\tQTY\na\tb\t3\nc\td\t4\t5\n",
     {"2: a | b", "3! too_many 4"}},
    {"header_option_skips_any_first_line", "l.tsv", "Wort\tBedeutung\na\tb\n", {"2: a | b"}, 0,
     with_header(HeaderLine::skip)},
    {"no_header_option_takes_the_names_as_words", "l.tsv", "WORD\tMEANING\na\tb\n", {"1: WORD | MEANING", "2: a | b"}, 0,
     with_header(HeaderLine::words)},
    {"columns_option_picks_and_ignores_the_rest", "l.csv", "1,a,b,x\n2,c,d\n3,e\n", {"1: a | b", "2: c | d", "3: e | "}, 0,
     with_columns(2, 3)},
    {"columns_option_with_the_header_option", "l.csv", ",term,definition\n0,a,b\n", {"2: a | b"}, ',',
     with_columns(2, 3, HeaderLine::skip)},
    {"columns_option_over_header_names", "l.tsv", "WORD\tMEANING\nx\ty\n", {"2: y | x"}, 0, with_columns(2, 1)},
};
INSTANTIATE_TEST_SUITE_P(Headers, Reading, testing::ValuesIn(headers_and_columns),
                         [](const testing::TestParamInfo<Case> &c) { return std::string(c.param.name); });

const std::vector<Case> flash_cards{
    {"separator_html_and_columns_of_a_notes_export", "notes.txt",
     "#separator:tab\n#html:true\n#guid column:1\n#notetype column:2\n#deck column:3\n#tags column:6\n"
     "e]0X+{qG/b\tBasic\tFrench\t<b>&eacute;t&#233;</b>\tsummer&nbsp;time\tseasons\n"
     "Ab3.x\tBasic\tFrench\tla maison\t\"the house<br>home; a home\"\t\n",
     {"7: \xc3\xa9t\xc3\xa9 | summer time", "8: la maison | the house home; a home"}, '\t'},
    {"semicolon_named_columns_and_other_keys_skipped", "cards.csv",
     "#separator:Semicolon\n#html:false\n#notetype:Basic\n#columns:Front;Back;Tags\n#tags column:3\n"
     "a&amp b;c<br>d;x\n\"e;f\";g;\n",
     {"6: a&amp b | c<br>d", "7: e;f | g"}, ';'},
    {"columns_naming_the_fields", "cards.txt", "#separator:Pipe\n#columns:Tags|MEANING|WORD\nx|b|a\n", {"3: a | b"}, '|'},
    {"separator_as_the_character_itself", "cards.txt", "#separator:,\na,b\n", {"2: a | b"}, ','},
    {"an_option_over_the_header", "cards.txt", "#separator:Comma\na,b\tc\n", {"2: a,b | c"}, '\t',
     with_separator('\t')},
    {"values_not_understood_are_bad_lines", "cards.tsv", "#separator:Foo\n#html:maybe\n#tags column:0\na\tb\n",
     {"1! bad_header_value", "2! bad_header_value", "3! bad_header_value", "4: a | b"}},
    {"only_at_the_start_and_a_hash_with_a_space_is_a_comment", "l.tsv", "# note: old\na\tb\n#deck:x\n", {"2: a | b"}},
    {"a_key_line_is_skipped_in_csv", "l.csv", "#deck:French\na,b\n", {"2: a | b"}, ','},
};
INSTANTIATE_TEST_SUITE_P(FlashCards, Reading, testing::ValuesIn(flash_cards),
                         [](const testing::TestParamInfo<Case> &c) { return std::string(c.param.name); });

TEST(Reading, TheRefusalOfTheWholeListVoidsWhatCameBefore) {
    // ";" alone fits after line 1, so lines 1 to 3 are handed on before line 4
    // shows that no separator fits; the refusal then says the rows are void.
    const Read r = read("a;b\nc;d\ne;f\ng,h\n", "l.csv", {}, true);
    ASSERT_EQ(r.events.size(), 5u);
    EXPECT_EQ(r.events[0], "1: a | b");
    EXPECT_EQ(r.events[3], "! none_fits ;");
    EXPECT_TRUE(r.shape.refused);
    // The counterpart: a list that one separator fits is not marked as refused.
    EXPECT_FALSE(read("a;b\n", "l.csv").shape.refused);
}

TEST(Reading, NamesWhatItFound) {
    // The list holds no words at all, only key lines and a header, so the shape has to be filled
    // in from those alone.
    const words::ListShape shape = read("#separator:Semicolon\n#html:true\n;WORD;MEANING\n", "l.txt").shape;
    EXPECT_EQ(shape.separator, ';');
    EXPECT_EQ(shape.separator_from, words::ListShape::From::flash_card_header);
    EXPECT_TRUE(shape.html);
    EXPECT_TRUE(shape.header_skipped);
    // The header line starts with a separator, so its first cell is empty and WORD and MEANING are
    // the second and third.
    EXPECT_EQ(shape.columns, (ListColumns{2, 3}));
    EXPECT_EQ(read("a,b\n", "l.csv", with_separator(',')).shape.separator_from, words::ListShape::From::option);
}

TEST(Describe, SaysWhatIsWrong) {
    // These problems are built by hand, so the messages are checked without reading a list. Tab is
    // written as a word and the other separators in quotes.
    words::ListProblem unclear{.kind = ListProblemKind::separator_unclear, .separators = "\t,;"};
    EXPECT_EQ(words::describe(unclear),
              "the separator is unclear: tab, \",\" and \";\" all split every line; name it with --separator");
    words::ListProblem none{.kind = ListProblemKind::no_separator_fits, .separators = ",;", .shown_with = ';'};
    EXPECT_EQ(words::describe(none), "no separator splits every line (\",\" or \";\"); the bad lines as \";\" splits "
                                     "them follow; name the separator with --separator");
    // The message gives the limit, most_cells, and not the four cells found.
    EXPECT_EQ(words::describe({.kind = ListProblemKind::too_many_cells, .line = 3, .cells = 4, .most_cells = 3}),
              "more than 3 cells");
}

TEST(SeparatorNamed, TakesNamesAndSingleCharacters) {
    EXPECT_EQ(words::separator_named("Tab"), '\t');
    EXPECT_EQ(words::separator_named("SEMICOLON"), ';');
    EXPECT_EQ(words::separator_named("space"), ' ');
    EXPECT_EQ(words::separator_named("\t"), '\t');
    EXPECT_EQ(words::separator_named("#"), '#');
    // Quotes and line ends already have a meaning in a list and can't separate cells as well. The
    // é is refused because it takes two bytes in UTF-8 and a separator is a single char.
    for (const char *refused : {"", "\"", "\n", "\r", ";;", "\xc3\xa9", "tabs"})
        EXPECT_EQ(words::separator_named(refused), std::nullopt) << refused;
    // The ending is matched in any case, and a name without a known ending tries four separators.
    EXPECT_EQ(words::separator_candidates("L.CSV"), ",;");
    EXPECT_EQ(words::separator_candidates("l.tsv"), "\t");
    EXPECT_EQ(words::separator_candidates("-"), "\t,;|");
}

// ---- Random lists against a reference reading

// The records of `list` as RFC 4180 reads them with `separator`, one byte at a
// time: the events the reader must hand on when the separator is given.
std::vector<std::string> reference_events(const std::string &list, char separator) {
    // This reading knows two columns and no header names, key lines or HTML. That is enough for
    // the lists of random_list, whose bytes can't spell a field name or a key with its colon.
    std::vector<std::string> events;
    size_t at = 0;
    int64_t line = 1;
    int64_t rows = 0, too_wide = 0;
    while (at < list.size()) {
        // Blank lines and comments are looked for only where a record starts, so an empty line or
        // a "#" inside quotes stays part of its cell.
        size_t end = list.find('\n', at);
        if (end == std::string::npos) end = list.size();
        std::string physical = list.substr(at, end - at);
        if (!physical.empty() && physical.back() == '\r') physical.pop_back();
        // An empty line already satisfies the first test, so physical[0] is read only when there
        // is a character.
        if (physical.find_first_not_of(' ') == std::string::npos || (separator == '\t' && physical[0] == '#')) {
            // Without a final line end this steps one past the size, which the loop's condition
            // takes as the end.
            at = end + 1;
            ++line;
            continue;
        }
        // Kept apart because line moves on at quoted line breaks, while the event must name the
        // line where the record began.
        const int64_t start_line = line;
        std::vector<std::string> cells(1);
        // quoted means inside quotes now; cell_quoted means the current cell began with a quote;
        // after_quote means some cell of this record had text after its closing quote.
        bool quoted = false, cell_quoted = false, after_quote = false, ended = false;
        while (at < list.size() && !ended) {
            const char c = list[at];
            const bool last = at + 1 == list.size();
            if (quoted) {
                // A doubled quote stands for one quote and doesn't end the quoting. Both bytes are
                // consumed here, so the step at the loop's end is skipped; the test of last keeps
                // the look ahead inside the list.
                if (c == '"' && !last && list[at + 1] == '"') {
                    cells.back() += '"';
                    at += 2;
                    continue;
                }
                if (c == '"') quoted = false;
                else cells.back() += c;
                // Line ends inside quotes are text of the cell but still count as lines.
                if (c == '\n') ++line;
            } else if (c == separator) {
                cells.emplace_back();
                // Reset for each cell, while after_quote stays set, since one bad cell spoils the
                // whole record.
                cell_quoted = false;
            } else if (c == '\n') {
                ++line;
                // The loop ends only after the shared step below has moved past the line end, so
                // the next record starts on its own first byte.
                ended = true;
            } else if (c == '\r' && (last || list[at + 1] == '\n')) {
                // a line end's CR
            } else if (c == '"' && cells.back().empty() && !cell_quoted) {
                // Only a quote at the very start of a cell opens quoting; in 5" screen it falls
                // through to the branch below and is kept as text.
                quoted = cell_quoted = true;
            } else {
                cells.back() += c;
                // Anything between a closing quote and the next separator or line end counts, a
                // space included.
                after_quote = after_quote || cell_quoted;
            }
            ++at;
        }
        // Trailing cells that are empty or only spaces aren't counted: " a ", " b", "" and " "
        // make two. The text of the cells that count is left untrimmed.
        size_t filled = cells.size();
        while (filled > 0 && cells[filled - 1].find_first_not_of(' ') == std::string::npos) --filled;
        const std::string where = std::to_string(start_line);
        ++rows;
        // Counted for records with quote problems too, before the event is chosen.
        too_wide += filled > 2 ? 1 : 0;
        // One event per record, and quote problems come before cell counts: a record with an open
        // quote is quote_open however many cells it has. In the last branch filled is exactly 2,
        // so both cells exist.
        if (quoted) events.push_back(where + "! quote_open");
        else if (after_quote) events.push_back(where + "! text_after_quote");
        else if (filled < 2) events.push_back(where + "! too_few " + std::to_string(filled));
        else if (filled > 2) events.push_back(where + "! too_many " + std::to_string(filled));
        else events.push_back(where + ": " + cells[0] + " | " + cells[1]);
    }
    // Comes after the records' own events: "0,a,b" alone gives "1! too_many 3" and then this. The
    // test of rows keeps an empty list, where both counts are 0, from being reported.
    if (rows > 0 && too_wide == rows) events.push_back("! columns_unclear 2");
    return events;
}

uint64_t seed_to_use() {
    const char *given = std::getenv("LIST_SEED");
    // LIST_SEED is read as a decimal number; text that doesn't start with one gives seed 0.
    return given != nullptr ? std::strtoull(given, nullptr, 10) : std::random_device{}();
}

// A list of the bytes that matter to a reader, and letters. Some lists are
// long, and their quotes rare, so that the quotes are searched for in more
// than one piece of the list.
std::string random_list(std::mt19937_64 &rng) {
    // Eleven bytes, each equally likely, so separators, quotes and line ends meet in odd orders
    // even in short lists.
    static const std::string bytes = "ab ,;\t|\"\n\r#";
    // One list in 51 on average, as both ends of the range count.
    const bool long_list = std::uniform_int_distribution<int>(0, 50)(rng) == 0;
    const size_t size = std::uniform_int_distribution<size_t>(0, long_list ? 200000 : 60)(rng);
    std::string list(size, 'a');
    for (char &c : list) {
        const size_t pick = std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(rng);
        c = bytes[pick];
        // Keeps about one quote in 5001. With one byte in eleven drawn as a quote, that leaves
        // three or four in a list of 200000 bytes, so quoted stretches can run for tens of
        // thousands of bytes.
        if (long_list && c == '"' && std::uniform_int_distribution<int>(0, 5000)(rng) != 0) c = 'b';
    }
    return list;
}

TEST(Reading, RandomListsReadAsTheReferenceReadsThem) {
    const uint64_t seed = seed_to_use();
    // One generator serves all rounds, so a round's list depends on the draws before it: replaying
    // a failure means running from the start with its seed. The standard doesn't fix how
    // distributions draw, so another standard library may make other lists from the same seed.
    std::mt19937_64 rng(seed);
    std::cout << "seed " << seed << " (LIST_SEED=" << seed << " replays it)\n";
    for (int round = 0; round < 3000; ++round) {
        const std::string list = random_list(rng);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << round << ", list "
                                        << (list.size() < 200 ? testing::PrintToString(list) : std::to_string(list.size()) + " bytes"));
        // The pipe is left out here, so in these readings it is ordinary text.
        for (const char separator : std::string("\t,;")) {
            ASSERT_EQ(read(list, "l.txt", with_separator(separator)).events, reference_events(list, separator))
                << "separator " << shown(separator);
        }
        // A separator found gives what naming it gives: rows handed on before
        // the list decided are the rows it would hand on.
        const Read found = read(list, "l.txt");
        // A refused list has no separator settled on, so there is no named reading to compare it
        // with.
        if (!found.shape.refused) {
            ASSERT_EQ(found.events, read(list, "l.txt", with_separator(found.shape.separator)).events);
        }
    }
}

struct HtmlCase {
    const char *name;
    std::string html;
    std::string text;
};

void PrintTo(const HtmlCase &c, std::ostream *out) { *out << c.name; }

class HtmlText : public testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlText, IsWhatAPersonSees) {
    // Text already in the output shows that append_html_text adds to it and doesn't overwrite it.
    std::string out = "kept:";
    words::append_html_text(GetParam().html, out);
    EXPECT_EQ(out, "kept:" + GetParam().text);
    // True even for the case whose text comes out unchanged, so has_markup says that a text may
    // need decoding, not that decoding will alter it.
    EXPECT_TRUE(words::has_markup(GetParam().html));
}

// Tags are removed before entities are decoded, so "&lt;b&gt;" survives as "<b>"; the other way
// round it would vanish as a tag. Opening and closing a div each leave a space, hence the one at
// the end of "a b c d e ". Numeric references stay as typed when they name no character: 0, the
// surrogate D800, and 1114112, one past the last code point U+10FFFF. In "1 < 2" the "<" is
// followed by a space and starts no tag.
INSTANTIATE_TEST_SUITE_P(
    Cells, HtmlText,
    testing::ValuesIn(std::vector<HtmlCase>{
        {"tags_removed", "<b>la</b> <span style=\"x\">maison</span>", "la maison"},
        {"line_breaks_a_space", "a<br>b<BR/>c<br />d<div>e</div>", "a b c d e "},
        {"named_entities_in_any_case", "&lt;&gt;&amp;&quot;&apos;&nbsp;&AMP;", "<>&\"' &"},
        {"numeric_entities", "&#233;&#xE9;&#X20AC;&#128512;", "\xc3\xa9\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"entities_decoded_after_tags_removed", "&lt;b&gt;", "<b>"},
        {"what_is_no_entity_or_tag_stays", "a & b; &bogus; &#0; &#xD800; &#1114112; &#12a; 1 < 2",
         "a & b; &bogus; &#0; &#xD800; &#1114112; &#12a; 1 < 2"},
    }),
    [](const testing::TestParamInfo<HtmlCase> &c) { return std::string(c.param.name); });

}  // namespace
