// Anki's collections: an SQLite database of notes (their fields split by
// the unit separator), the cards made of them (a note type with a reverse
// card makes two) and the review log. A package (.apkg, .colpkg) is a ZIP
// archive holding the collection as collection.anki21b (zstd-compressed),
// collection.anki21 or collection.anki2, the newest there the one read.
#ifndef IMPORTS_ANKI_H
#define IMPORTS_ANKI_H

#include "imported_list.h"
#include "sqlite_file.h"
#include "zip_members.h"

#include <optional>
#include <string>

namespace imports {

// The collection of an Anki package, its file bytes unpacked; unset when
// the archive holds none.
std::optional<std::string> anki_collection(const ZipArchive &archive);

// Whether the database has an Anki collection's notes, cards and review log.
bool is_anki(const SqliteFile &db);

// A row per note, its fields its columns, in the order the notes were
// made; an answer per review of its cards (the first card asks from the
// first field, the second the other way), its ease its grade (1 Again to 4
// Easy; in learning and relearning under the first scheduler, whose
// buttons were Again, Good and Easy, eases 2 and 3 are Good and Easy);
// answers the log holds that are no reviews (a card put back or
// rescheduled by hand, ease 0) are left out.
ImportedList read_anki(const SqliteFile &db, std::string kind);

}  // namespace imports

#endif
