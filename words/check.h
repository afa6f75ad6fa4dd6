// `words check` and `words info`: what a table holds and what is wrong with it.
#ifndef WORDS_CHECK_H
#define WORDS_CHECK_H

#include "command_line.h"

#include <optional>
#include <string>

namespace words {

// `words check`: what is wrong with a table, and its repair.
int cmd_check(const Arguments &arguments);
extern const Usage check_usage;

// `words info`: what a table holds.
int cmd_info(const Arguments &arguments);
extern const Usage info_usage;

// Reports every problem of the table, one line each, its texts read as
// `encoding` says where it is given; with `repair`, mends what can be
// mended without losing a counted record with text in it, all or nothing,
// and says what it changed. Returns 0 when nothing is (left) wrong, 1
// otherwise.
int check_table(const std::string &table, bool repair, const std::optional<std::string> &encoding = std::nullopt);

// Shows the record count, the fields, the record width, the header date,
// the file size, whether the file ends with the end mark, and the encoding.
int show_info(const std::string &table, const std::optional<std::string> &encoding = std::nullopt);

}  // namespace words

#endif
