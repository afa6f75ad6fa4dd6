// dictd's dictionary databases, as the distribution's FreeDict dictionaries
// keep them (/usr/share/dictd/NAME.index and NAME.dict.dz): the index, a
// text line per headword (the headword folded, a tab, the offset of its
// entry in the data, a tab, the entry's length, both numbers in dictd's
// base 64), and the data, the entries' texts one after another, compressed
// by dictzip (a gzip file whose header's extra field "RA" maps its pieces).
// FreeDict writes an entry as the headword's line (the headword, then its
// pronunciation between slashes, abbreviations in parentheses and its
// grammar in angle brackets) and a line per sense: its translations split
// by ", ", each perhaps with labels in brackets before or after it and its
// grammar after it; then examples, notes and references.
#ifndef IMPORTS_DICTD_H
#define IMPORTS_DICTD_H

#include "imported_list.h"

#include <string_view>

namespace imports {

// The most bytes a dictionary's data may unpack to.
inline constexpr uint64_t most_dictionary_bytes = uint64_t{256} << 20;

// Whether `bytes` start as a dictzip file does: gzip's header with the
// extra field that maps its pieces.
bool is_dictzip(std::string_view bytes);

// Whether `bytes` are a dictd index: every line a headword and two numbers
// in dictd's base 64, tab-separated, and the database's own entries
// ("00-database-info" and its kin, folded) among them.
bool is_dictd_index(std::string_view bytes);

// A row per entry of the data that the index points to (each once, in the
// index's order): the headword and its first translation, labels and
// grammar left out; a sentence's translation runs to its end (its commas
// are its own). The database's own entries and entries without a
// translation (examples only) are left out. `data` is dictzip's, or the
// entries' plain text. Throws FormatError for an index line that points
// past the data's end, or data that cannot be unpacked.
ImportedList read_dictd(std::string_view index, std::string_view data);

}  // namespace imports

#endif
