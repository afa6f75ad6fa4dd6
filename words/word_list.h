// Word lists as people's programs write them: lines of cells split at a
// separator, which the list itself shows where no option names it; quotes as
// RFC 4180 has them, with every separator; a header line; the "#key:value"
// header and the HTML of a flash-card program's export. The reader hands on
// each row's word and meaning with the line the row starts on, and each
// problem it finds as a kind and a line. The list arrives as UTF-8; what the
// texts may hold, and how they are stored, is the importer's business.
#ifndef WORDS_WORD_LIST_H
#define WORDS_WORD_LIST_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace words {

// What `words export` writes.
enum class ListFormat { tsv, csv };

// What the list's first line (after a flash-card header) is.
enum class HeaderLine {
    named,  // a header, skipped, when it names the table's first two fields
    skip,   // a header whatever it says (--header)
    words,  // a row like any other (--no-header)
};

// Column numbers, from 1.
struct ListColumns {
    int word;
    int meaning;
    bool operator==(const ListColumns &) const = default;
};

// How to read a list; what is unset is found from the list.
struct ListOptions {
    std::optional<char> separator;       // --separator, --csv, --tsv
    std::optional<ListColumns> columns;  // --columns W,M: the rest are ignored
    HeaderLine header = HeaderLine::named;
    std::string field_names[2] = {"WORD", "MEANING"};  // the table's first two fields
};

// The separator that `name` stands for: one of Tab, Comma, Semicolon, Space,
// Pipe, Colon (in any case), or a single ASCII character other than a quote
// or a line end. Unset for anything else.
std::optional<char> separator_named(std::string_view name);

// The separators a list named `name` may have, when nothing names one: "," and
// ";" for a name ending in ".csv" (any case), a tab for ".tsv", else a tab,
// ",", ";" and "|". Standard input has no name: "" or "-".
std::string separator_candidates(std::string_view name);

// A separator as messages show it: tab, or the character in quotes.
std::string separator_shown(char separator);

struct ListRow {
    int64_t line;              // where the row starts, from 1
    std::string_view word;     // its cell untrimmed, quotes removed (HTML decoded
    std::string_view meaning;  // for #html:true); empty where the row has no such cell
    std::string_view text;     // the row as written, without its last line end
};

enum class ListProblemKind {
    // A line's; the line is not handed on as a row.
    too_few_cells,     // no separator in it: one cell, or only empty ones
    too_many_cells,    // more cells than the list has columns (`most_cells`)
    quote_open,        // a quote that the list never closes
    text_after_quote,  // a quoted cell goes on after its closing quote (a quote escaped by a backslash)
    bad_header_value,  // a flash-card header line whose value makes no sense
    // The whole list's: the separator cannot be decided. Every row and problem
    // handed on before one of these is void; after it come only the problems of
    // lines, as `shown_with` reads them.
    separator_unclear,  // more than one separator fits (`separators`)
    no_separator_fits,  // none of `separators` splits every row
    // The whole list's, handed on last: every row had more cells than the list
    // has columns (an index column, row names), so --columns would help.
    columns_unclear,
};

struct ListProblem {
    ListProblemKind kind;
    int64_t line = 0;       // from 1; 0 for a problem of the whole list
    std::string_view text{};  // the line as written
    int cells = 0;          // too_few_cells, too_many_cells: the row's cells, trailing empty ones not counted
    int most_cells = 0;     // too_many_cells, columns_unclear: the most a row may have
    std::string separators{};  // separator_unclear: those that fit; no_separator_fits: those tried
    char shown_with = 0;    // no_separator_fits: the separator that splits the most rows
    char splitting = 0;     // no_separator_fits: another separator that splits every row, or 0
    // Whether the rows and problems handed on before this one are void.
    bool voids_before() const {
        return kind == ListProblemKind::separator_unclear || kind == ListProblemKind::no_separator_fits;
    }
};

// What the reader found the list to be.
struct ListShape {
    enum class From { option, flash_card_header, list };
    char separator = '\t';
    From separator_from = From::list;
    ListColumns columns{1, 2};
    bool header_skipped = false;
    bool html = false;     // #html:true: tags removed and entities decoded
    bool flash_card_header = false;  // "#key:value" lines came first, naming what the columns are
    bool refused = false;  // the separator could not be decided: the list is refused whole
};

// Reads a whole list (a leading UTF-8 byte-order mark dropped) as `options`
// and the list say, handing on to `take_row` every good row and to
// `take_problem` every problem, in the list's order. `name` is the list's name,
// which gives the separators to try (separator_candidates). The row passed is
// reused for the next one, and its texts stay valid until then.
//
// Lines: a line ends in LF, CRLF, or the list's end (a CR just before it
// dropped). Empty lines are not rows; with a tab as the separator neither is a
// line beginning with "#". A cell that begins with a quote runs to the next
// lone quote, separators and line ends included, a doubled quote standing for
// one. Trailing cells that are empty or spaces only do not count.
//
// The separator, where neither `options` nor a "#separator:" line names it, is
// the candidate that splits every row: into two cells or more, no more than
// the header has where there is one, with no quote left open or followed by
// text. A row is a line that some candidate splits so; a line none splits (a
// word alone) is a bad line whatever the separator. Where some candidates read
// the first line as naming the table's fields, only they are left. Where two
// candidates fit, the list is refused as unclear; where none does, as fitting
// none, with the bad lines as the candidate that splits the most rows reads
// them. The candidates are read side by side only until one alone is left;
// from there that one's reading is the one handed on, and a row it does not
// split is read again by the others, so that a list is read once and a part,
// not twice, wherever its first lines decide.
//
// The word and meaning are the columns `options` names, else those a header
// line names (by the field names, in any case, or as a spreadsheet writes them
// for a table, "WORD,C,24"), else the first two that a flash-card header does
// not mark as tags, deck, guid or note type. A row may have as many cells as
// the header, or as the columns a flash-card header names; with --columns,
// any number.
ListShape read_list(std::string_view list, std::string_view name, const ListOptions &options,
                    const std::function<void(const ListRow &)> &take_row,
                    const std::function<void(const ListProblem &)> &take_problem);

// What is wrong, as the message after "LIST:LINE: " says it, without the text:
// `more than two cells`, `the separator is unclear: "," and ";" both split
// every line; name it with --separator`.
std::string describe(const ListProblem &problem);

}  // namespace words

#endif
