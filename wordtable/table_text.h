// The one rule that turns a typed or imported text into the bytes a field
// stores, for both programs: whole characters, upper case as word entry does
// it, in the table's encoding, cut to the field; what the encoding cannot
// hold is refused (an import, a repair) or stored as "?" (word entry). And
// the way back: stored texts as UTF-8. A table in UTF-8, or in an encoding
// nobody knows, takes UTF-8 byte for byte; a table in another encoding gets
// and gives its texts converted.
#ifndef WORDTABLE_TABLE_TEXT_H
#define WORDTABLE_TABLE_TEXT_H

#include "encoding.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace wordtable {

// How a text went into a field.
enum class Fit {
    whole,
    cut,         // cut to the field's width, as asked
    too_long,    // longer than the field, and no cut asked
    unholdable,  // holds a character the table's encoding has not
};

// The conversions for the texts of one table. Each object converts one text
// at a time: a thread needs one of its own.
class TableTexts {
public:
    // For a table in `encoding` (a canonical name; empty when unknown).
    explicit TableTexts(const std::string &encoding);

    // Whether the table's texts are converted: its encoding is known and is
    // not UTF-8.
    bool converts() const { return into_table_.has_value(); }
    const std::string &encoding() const { return encoding_; }

    // Puts into `stored` what a field of `width` bytes gets of `typed`
    // (UTF-8, trimmed), as word entry stores it: in normal form C,
    // upper-cased (a letter whose upper case the encoding has not stays as
    // typed), in the table's encoding, and with `cut` cut at a whole
    // character and trimmed of the spaces the cut leaves at its end. `unholdable` then
    // holds the first character the encoding cannot hold.
    Fit store(std::string_view typed, size_t width, bool cut, std::string &stored, std::string &unholdable);

    // What word entry stores of `typed`: as store() with the cut, but a
    // character the encoding cannot hold either way is stored as "?".
    std::string store_typed(std::string_view typed, size_t width);

    // Appends a stored text upper-cased as word entry would have stored it,
    // in the table's bytes, so that a text another tool stored compares
    // with the same text from a list.
    void append_upper(std::string_view stored, std::string &out);

    // Appends a stored text as UTF-8: converted, a character the encoding
    // does not define written as "?". Returns how many were; 0 for a table
    // whose texts are not converted, which are appended as they are.
    size_t append_utf8(std::string_view stored, std::string &out);

private:
    // `typed` upper-cased into upper_, each letter whose upper case the
    // table's encoding cannot hold as typed; false with the first character
    // in `unholdable` that the encoding cannot hold either way, unless
    // `keep_unholdable`: such a character is then kept as typed, for a
    // lossy conversion to store as "?".
    bool holdable_upper(std::string_view typed, std::string &unholdable, bool keep_unholdable = false);
    // `typed` in normal form C: itself when it is ASCII, else in normal_.
    std::string_view normal_form(std::string_view typed);

    std::string encoding_;
    std::optional<text::Converter> into_table_;
    std::optional<text::Converter> out_of_table_;
    std::string upper_;  // room reused from text to text
    std::string normal_;
    std::string utf8_;
    std::string probe_;
};

}  // namespace wordtable

#endif
