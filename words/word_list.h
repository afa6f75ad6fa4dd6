// Word lists as people keep them: tab-separated lines or comma-separated
// values (quotes, doubled quotes, commas and line breaks inside quotes),
// split into rows of cells with the line each row starts on. Nothing here
// knows of tables; checking the cells is the importer's business.
#ifndef WORDS_WORD_LIST_H
#define WORDS_WORD_LIST_H

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace words {

enum class ListFormat { tsv, csv };

// The format a list's name implies: CSV for a name ending in ".csv" (any
// case), TSV for anything else.
ListFormat format_for_name(std::string_view name);

struct ListRow {
    int64_t line;                         // where the row starts, from 1
    std::vector<std::string_view> cells;  // untrimmed, quotes removed
    std::string_view text;                // the row as written, without its last line end
    bool quote_open = false;              // a CSV quote that the list never closed
    // The cells the list does not hold as one run of bytes (a doubled quote,
    // text after a closing quote); the other cells are views of the list.
    std::deque<std::string> copies;
};

// Hands every row of a whole list to `take`, in order, a leading UTF-8
// byte-order mark dropped. Empty lines are not rows, and in TSV neither is a
// line beginning with "#". A line may end in LF or CRLF. The row passed is
// reused for the next one, so that a long list costs no memory per row, and
// its cells stay valid until then.
void split_list(std::string_view list, ListFormat format, const std::function<void(const ListRow &)> &take);

}  // namespace words

#endif
