// The commands that put words into a table: `words new` and `words import`.
#ifndef WORDS_IMPORT_H
#define WORDS_IMPORT_H

#include "command_line.h"
#include "word_list.h"
#include "word_table_shape.h"

#include <array>
#include <optional>
#include <string>

namespace words {

// `words new`: creates a table, empty or holding the starter words.
int cmd_new(const Arguments &arguments);
extern const Usage new_usage;

// `words import`: appends a list's words to a table.
int cmd_import(const Arguments &arguments);
extern const Usage import_usage;

// The widths of a word table's word and meaning fields.
using FieldWidths = std::array<size_t, 2>;

// The widths --width N or --widths W,M give (each from `least` to 254
// bytes), if either; throws a usage CommandError for both or a width out
// of range.
std::optional<FieldWidths> widths_option(const Arguments &arguments, size_t least);

// Creates `table`, empty or holding the starter words, in `encoding` (the
// one a .cpg file there names, else UTF-8, when unset), its fields `widths`
// wide; refuses a table that exists. Returns the exit status.
int new_table(const std::string &table, bool starter, const std::optional<std::string> &encoding = std::nullopt,
              FieldWidths widths = {wordtable::typed_width, wordtable::typed_width});

struct ImportRequest {
    std::string list;                  // a file name, or "-" for standard input
    std::string table;
    ListOptions options;               // the separator, columns and header; the field names are the table's
    bool cut = false;                  // cut overlong texts instead of refusing the list
    std::optional<std::string> list_encoding;   // --encoding: the list's (unset: UTF-8, or UTF-16 with its mark)
    std::optional<std::string> table_encoding;  // --table-encoding: the table's, over what the table says
    bool skip_bad = false;             // import the good lines, report the bad ones
    bool quiet = false;                // no warnings for texts cut and lines skipped
    bool all_errors = false;           // every bad line and cut text named, not the first 100
    std::optional<std::array<std::string, 2>> column_names;  // --columns by name: a vocabulary document's languages
    std::optional<std::string> sheet;  // --sheet: a spreadsheet's sheet, else the first
    bool history = true;               // a deck's or collection's review history goes into the review log
    bool keep_case = false;            // --keep-case: texts keep the list's case, not upper-cased
};

// Appends the list's words to the table, all or nothing. Returns the exit
// status.
int import_list(const ImportRequest &request);

}  // namespace words

#endif
