// The review log beside a word table, as `words` reads it: `stats` counts
// from it, `check` reports on it, `fix` makes it follow a changed pair.
#ifndef WORDS_REVIEW_LOG_H
#define WORDS_REVIEW_LOG_H

#include "log.h"
#include "schedule.h"
#include "word_table.h"

#include <memory>
#include <string>
#include <vector>

namespace words {

// The log of a table, opened for reading.
struct TableLog {
    std::string path;                         // NAME.log.d beside NAME.d
    std::unique_ptr<review::ReviewLog> log;   // null when there is none, or it cannot be used
    std::string problem;                      // why it cannot be used; empty when it can, or there is none
};

// Opens the log of the table `table_path` for reading.
TableLog open_log_to_read(const std::string &table_path);

// The table's pairs in table order, as review mode reads them
// (wordtable::read_pairs); throws TableError when the read fails.
std::vector<review::Pair> table_pairs(const wordtable::Table &table);

// What `check` says of a table's log: problems (each a line that makes the
// check fail) and notes (lines that only inform), each naming the log.
struct LogFindings {
    std::vector<std::string> problems;
    std::vector<std::string> notes;
};

// Checks the log of `table`, if there is one: that it is a log, that every
// record reads as an answer, and which pairs it holds answers of that the
// table no longer holds (kept: the history of a pair that may come back).
LogFindings check_log(const wordtable::Table &table);

}  // namespace words

#endif
