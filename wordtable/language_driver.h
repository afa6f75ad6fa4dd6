// The language-driver byte of a table's header (offset 29), by which other
// dBASE tools name a table's code page: the encoding a byte names, and the
// byte a table in an encoding gets.
#ifndef WORDTABLE_LANGUAGE_DRIVER_H
#define WORDTABLE_LANGUAGE_DRIVER_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wordtable {

// The encoding a language-driver byte names; nothing for 0 (which says
// nothing) and for a byte this system does not know.
std::optional<std::string> language_driver_encoding(uint8_t byte);

// The byte a table in `encoding` gets: 0 for UTF-8 (there is no byte for it,
// and 0 says nothing), the one most tools write for a code page that has one
// (0x02 for cp850, 0x03 for cp1252, ...), nothing for an encoding that has
// none (ISO-8859-1, KOI8-R, ...), whose tables then keep a .cpg file alone.
std::optional<uint8_t> language_driver_for(std::string_view encoding);

}  // namespace wordtable

#endif
