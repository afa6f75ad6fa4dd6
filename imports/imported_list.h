// What `words import` reads of a file that is not a text list: the rows of
// a deck, a collection, a vocabulary document or a spreadsheet's sheet as
// UTF-8 texts, and the answers of the review history it keeps.
#ifndef IMPORTS_IMPORTED_LIST_H
#define IMPORTS_IMPORTED_LIST_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace imports {

// One answer of the history: of the row `row` (from 0), at `unix_time`
// (seconds since 1970-01-01 UTC), asked from the row's first column to its
// second, or the other way (`reverse`), with the grade the memory model
// takes for it: 1 Again (wrong), 2 Hard, 3 Good, 4 Easy.
struct HistoryAnswer {
    size_t row;
    int64_t unix_time;
    bool reverse;
    uint8_t grade;
};

struct ImportedList {
    std::string kind;                       // "an Anki deck", for messages
    bool sheet = false;                     // a spreadsheet's: rows read as a CSV list's, header and all
    bool html = false;                      // the texts are HTML, as the program shows them
    std::vector<std::string> column_names;  // the columns' names, where the file names them (languages)
    std::vector<std::vector<std::string>> rows;  // a note, fact, entry or sheet row each, its columns
    std::vector<HistoryAnswer> answers;     // in the file's order
};

// The bytes of the file beside the one read whose name is its own with
// `ending` in place of `own` (a dictionary's index beside its data, and
// the other way); unset when its name does not end in `own`, or there is
// no such file.
using FileBeside = std::function<std::optional<std::string>(std::string_view own, std::string_view ending)>;

// What the person chose of the file, and where the files beside it are.
struct ImportChoice {
    std::optional<std::string> sheet;  // --sheet: the sheet of a spreadsheet, else the first
    FileBeside beside;                 // none: the file has nothing beside it (standard input)
};

// Reads `bytes` as the kind of file its first bytes show (a dictionary's
// index by its lines). Unset for a text (a word list); throws FormatError
// for a file of a kind it reads that cannot be read, or that holds no word
// list, naming what it looks like.
std::optional<ImportedList> read_imported(std::string_view bytes, const ImportChoice &choice);

}  // namespace imports

#endif
