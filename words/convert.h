// `words convert`: every text of a table rewritten into another encoding.
#ifndef WORDS_CONVERT_H
#define WORDS_CONVERT_H

#include "command_line.h"

#include <optional>
#include <string>

namespace words {

int cmd_convert(const Arguments &arguments);
extern const Usage convert_usage;

struct ConvertRequest {
    std::string table;
    std::string to;                    // the encoding the texts go into (canonical)
    std::optional<std::string> from;   // --encoding: the table's, over what the table says
    bool cut = false;                  // texts too long for their field in `to` are cut, not refused
    bool all_errors = false;           // every text named, not the first 100
};

// Rewrites every text of the table's character fields from the table's
// encoding into `to`, all or nothing, and marks the table as being in `to`
// (its language-driver byte, its .cpg file). Returns the exit status.
int convert_table(const ConvertRequest &request);

}  // namespace words

#endif
