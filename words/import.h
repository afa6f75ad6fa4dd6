// The commands that put words into a table: `words new` and `words import`.
#ifndef WORDS_IMPORT_H
#define WORDS_IMPORT_H

#include "word_list.h"

#include <string>

namespace words {

// Creates `table`, empty or holding the starter words; refuses a table that
// exists. Returns the exit status.
int new_table(const std::string &table, bool starter);

struct ImportRequest {
    std::string list;                  // a file name, or "-" for standard input
    std::string table;
    ListOptions options;               // the separator, columns and header; the field names are the table's
    bool cut = false;                  // cut overlong texts instead of refusing the list
};

// Appends the list's words to the table, all or nothing. Returns the exit
// status.
int import_list(const ImportRequest &request);

}  // namespace words

#endif
