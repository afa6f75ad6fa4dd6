// Writing an Anki package (.apkg): a ZIP archive of a collection in Anki's
// schema 11 (collection.anki2, which every Anki since 2.1 and the programs
// that read Anki's files import) and an empty media list. The collection
// holds one deck and one note type of two fields, Word and Meaning, with a
// card asking from the word and a reverse card asking from the meaning.
#ifndef IMPORTS_ANKI_PACKAGE_H
#define IMPORTS_ANKI_PACKAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace imports {

struct PackageNote {
    std::string word;     // UTF-8 plain text: written as HTML, "&", "<" and ">" escaped
    std::string meaning;
};

// An answer of the note `note` (from 0) at `unix_ms` (milliseconds since
// 1970-01-01 UTC): from the word, or from the meaning (`reverse`).
struct PackageAnswer {
    size_t note;
    bool reverse;
    int64_t unix_ms;
    uint8_t grade;  // 1 Again (wrong), 2 Hard, 3 Good, 4 Easy: its ease
};

// Writes the package of `notes` to `path`, replacing a file there only once
// the package is whole: a note each, unique ids and GUIDs; a card each
// asking from the word, and a reverse card for a note with answers from the
// meaning; the answers as the review log (a review each, its grade its ease), a card
// with answers due for review the day after its last. Ids are made from
// `now_ms`. Throws FormatError naming what failed.
void write_anki_package(const std::string &path, const std::vector<PackageNote> &notes,
                        const std::vector<PackageAnswer> &answers, int64_t now_ms);

}  // namespace imports

#endif
