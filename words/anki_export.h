// `words export --apkg FILE`: a table and its review log as an Anki deck.
#ifndef WORDS_ANKI_EXPORT_H
#define WORDS_ANKI_EXPORT_H

#include <optional>
#include <string>

namespace words {

// Writes the pairs of `table` (texts converted from its encoding,
// `encoding` where given) and the answers of its review log to `file` as
// an Anki package: a note each, the answers its cards' review log. Says on
// standard output what it wrote. Returns the exit status.
int export_anki_package(const std::string &table, const std::string &file, const std::optional<std::string> &encoding);

}  // namespace words

#endif
