// `words stats`: how the learning of a table's words goes, from the review
// log beside it.
#ifndef WORDS_STATS_H
#define WORDS_STATS_H

#include "command_line.h"
#include "log.h"

#include <optional>
#include <string>

namespace words {

int cmd_stats(const Arguments &arguments);
extern const Usage stats_usage;

// What `words stats` shows of a table in one direction: the summary, or with
// `word_lines` a TSV line per word, its texts in UTF-8 from the table's
// encoding (`encoding`, else what the table's marks claim). Returns the exit
// status.
int show_stats(const std::string &table, review::Direction direction, bool word_lines,
               const std::optional<std::string> &encoding);

}  // namespace words

#endif
