// Mending words in a table: `words remove` takes a pair's records out,
// `words fix` changes their word or meaning, and the review log's records
// of a changed pair follow it. Each change is all or nothing.
#ifndef WORDS_MEND_H
#define WORDS_MEND_H

#include "command_line.h"

#include <optional>
#include <string>

namespace words {

int cmd_remove(const Arguments &arguments);
extern const Usage remove_usage;

int cmd_fix(const Arguments &arguments);
extern const Usage fix_usage;

// Which records a command changes: those whose word, and meaning when one
// is given, read as these texts ignoring case (as word entry stores them:
// trimmed, upper-cased, in the table's encoding, cut to the field).
struct Wanted {
    std::string word;
    std::optional<std::string> meaning;
};

// Removes every record of `wanted` from the table. The texts are UTF-8,
// and stored in the table's encoding (`encoding`, else what the table's
// marks claim) to be matched. Returns the exit status.
int remove_records(const std::string &table, const Wanted &wanted, const std::optional<std::string> &encoding);

// Gives every record of `wanted` (word and meaning; a word alone: the one
// meaning its records have, else they are listed and nothing changes) the
// new word and/or meaning, and the log's records of its pair the same; the
// texts as remove_records takes them. Returns the exit status.
int fix_records(const std::string &table, const Wanted &wanted, const std::optional<std::string> &new_word,
                const std::optional<std::string> &new_meaning, const std::optional<std::string> &encoding);

}  // namespace words

#endif
