// What `words import` does with a file another program keeps (a deck, a
// collection, a vocabulary document, a spreadsheet): its rows handed to the
// list reader's consumer as a list's rows are, and its review history
// appended to the table's review log.
#ifndef WORDS_IMPORTED_FILE_H
#define WORDS_IMPORTED_FILE_H

#include "imported_list.h"
#include "table_text.h"
#include "word_list.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace words {

using ColumnNames = std::array<std::string, 2>;

// The word and meaning of each row of a file that is no sheet: the columns
// `columns` numbers (from 1), or those whose names are `names` (in any
// case), else the first two; HTML decoded where the file's texts are HTML.
struct ImportedPairs {
    std::vector<std::array<std::string, 2>> pairs;  // a row each
    bool swapped = false;  // the word's column comes after the meaning's: the history's directions turn
};

// The pairs of `list`; throws a usage CommandError when `names` names a
// column the file has not, or the file names none.
ImportedPairs pairs_of(const imports::ImportedList &list, const std::optional<ListColumns> &columns,
                       const std::optional<ColumnNames> &names);

// The list reader's row of pair `index` (its line the row's number, from 1).
ListRow row_of(const ImportedPairs &pairs, size_t index, std::string &text);

// A sheet's rows as a list of tab-separated cells, each quoted, a line a
// row, for the list reader: a header and columns found as in a CSV list.
std::string sheet_as_list(const imports::ImportedList &sheet);

// What logging a file's history did.
struct HistoryOutcome {
    int64_t logged = 0;   // answers appended
    int64_t already = 0;  // answers the log held already (the file imported before)
    std::string problem;  // why the log could not be written; empty when it was
};

// Appends to the review log of `table` each answer of `answers` that it
// lacks, of the pairs as the table stores them: trimmed, upper-cased and in
// its encoding by `texts`, in fields `widths` bytes wide (cut where `cut`);
// an answer of a pair that is not stored so is left out. Times are put on
// the local clock.
HistoryOutcome log_history(const std::string &table, const ImportedPairs &pairs,
                           const std::vector<imports::HistoryAnswer> &answers, wordtable::TableTexts &texts,
                           const std::array<int, 2> &widths, bool cut);

}  // namespace words

#endif
