// The (word, meaning) pairs of a word table, read whole: what review mode's
// deck, the trainer's review test and `words` checking a review log take
// of a table.
#ifndef WORDTABLE_PAIRS_H
#define WORDTABLE_PAIRS_H

#include "dbf.h"

#include <string>
#include <vector>

namespace wordtable {

// The texts of one record of a word table, without trailing spaces (and
// holding no zero byte), as the log matches them.
struct Pair {
    std::string word;
    std::string meaning;
};

// The pairs of the open word table `table`, its first field the word and
// its second the meaning, of every record in table order (those marked
// deleted too, as the trainer asks and lists them): each field's bytes up to
// a zero byte and at most 255 of them, as db_getd gives them, without
// trailing spaces; a field the table lacks gives the empty text. Read in
// large pieces (records.h); a read that fails throws TableError with its errno.
void read_pairs(DBF *table, std::vector<Pair> &pairs);

}  // namespace wordtable

#endif
