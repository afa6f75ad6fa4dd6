// The word table's shape, which the trainer and `words` share: the table's
// default name, its two fields, and the width word entry cuts a typed text
// to. Both programs include this header; neither depends on the other.
#ifndef WORDTABLE_WORD_TABLE_SHAPE_H
#define WORDTABLE_WORD_TABLE_SHAPE_H

#include "dbf.h"

#include <array>
#include <cstddef>

namespace wordtable {

// The table the trainer opens in the current folder, and `words`' default TABLE.
constexpr const char *default_table = "data.d";

// Bytes word entry keeps of a typed word or meaning (cut at a whole
// character), and the width of each field of a new word table.
constexpr std::size_t typed_width = 24;

// The fields of a new word table: the word, then its meaning.
constexpr DBF_FIELD word_fields[] = {
    {"WORD", 'C', static_cast<uint8_t>(typed_width), 0},
    {"MEANING", 'C', static_cast<uint8_t>(typed_width), 0},
};
constexpr uint16_t word_field_count = sizeof word_fields / sizeof word_fields[0];

// The widest character field the library makes, and the widths a new
// table's fields may have: never narrower than the default.
constexpr std::size_t widest_field = 254;
constexpr std::size_t narrowest_new_field = typed_width;

// The fields of a word table whose word and meaning are `word_width` and
// `meaning_width` bytes wide (each 1 to widest_field).
constexpr std::array<DBF_FIELD, 2> word_fields_of(std::size_t word_width, std::size_t meaning_width) {
    return {{{"WORD", 'C', static_cast<uint8_t>(word_width), 0}, {"MEANING", 'C', static_cast<uint8_t>(meaning_width), 0}}};
}

}  // namespace wordtable

#endif
