// `words check` and `words info`: what a table holds and what is wrong with it.
#ifndef WORDS_CHECK_H
#define WORDS_CHECK_H

#include "command_line.h"

#include <string>

namespace words {

// `words check`: what is wrong with a table, and its repair.
int cmd_check(const Arguments &arguments);
extern const Usage check_usage;

// `words info`: what a table holds.
int cmd_info(const Arguments &arguments);
extern const Usage info_usage;

// Reports every problem of the table, one line each; with `repair`, mends
// what can be mended without losing a counted record with text in it, all
// or nothing, and says what it changed. Returns 0 when nothing is (left)
// wrong, 1 otherwise.
int check_table(const std::string &table, bool repair);

// Shows the record count, the fields, the record width, the header date,
// the file size and whether the file ends with the end mark.
int show_info(const std::string &table);

}  // namespace words

#endif
