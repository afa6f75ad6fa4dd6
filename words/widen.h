// `words widen`: a table rewritten with wider word and meaning fields, its
// review log's text fields following.
#ifndef WORDS_WIDEN_H
#define WORDS_WIDEN_H

#include "command_line.h"
#include "import.h"

#include <string>

namespace words {

int cmd_widen(const Arguments &arguments);
extern const Usage widen_usage;

// Rewrites `table` with its first two fields `widths` wide, and the WORD
// and MEANING fields of its review log at least as wide; all or nothing,
// the log put in place before the table. Returns the exit status.
int widen_table(const std::string &table, const FieldWidths &widths);

}  // namespace words

#endif
