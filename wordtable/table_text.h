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

#include <array>
#include <cstddef>
#include <memory>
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

// Whether texts go in upper-cased, as word entry stores them, or in the
// case they come in (an import's --keep-case).
enum class Casing { upper, kept };

// The conversions for the texts of one table. Each object converts one text
// at a time: a thread needs one of its own.
class TableTexts {
public:
    // For a table in `encoding` (a canonical name; empty when unknown).
    // `lookup` iconv_only: every text through iconv, never a table of
    // bytes (to show that both give the same).
    explicit TableTexts(const std::string &encoding, Casing casing = Casing::upper,
                        text::Converter::Lookup lookup = text::Converter::Lookup::tables);

    // Whether the table's texts are converted: its encoding is known and is
    // not UTF-8.
    bool converts() const { return into_table_.has_value(); }
    const std::string &encoding() const { return encoding_; }
    // Whether the texts are converted byte by byte (a single-byte code
    // page): a text's conversion is then its bytes' one by one.
    bool byte_by_byte() const { return converts() && out_of_table_->byte_by_byte(); }

    // Puts into `stored` what a field of `width` bytes gets of `typed`
    // (UTF-8, trimmed), as word entry stores it: in normal form C,
    // upper-cased unless the casing is kept (a letter whose upper case the
    // encoding has not stays as typed), in the table's encoding, and with `cut` cut at a whole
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
    // Appends `typed` upper-cased, or as it is when the casing is kept.
    static void append_cased(std::string_view typed, Casing casing, std::string &out);
    // `typed` upper-cased (as the casing says) into upper_, each letter whose upper case the
    // table's encoding cannot hold as typed; false with the first character
    // in `unholdable` that the encoding cannot hold either way, unless
    // `keep_unholdable`: such a character is then kept as typed, for a
    // lossy conversion to store as "?".
    bool holdable_upper(std::string_view typed, std::string &unholdable, Casing casing, bool keep_unholdable = false);
    // `typed` in normal form C: itself when it is ASCII, else in normal_.
    std::string_view normal_form(std::string_view typed);
    // append_upper through UTF-8 and back; false, with nothing appended,
    // for a text that is no text of the encoding or whose characters it
    // cannot hold either way.
    bool append_upper_converted(std::string_view stored, std::string &out);

    // For texts converted byte by byte: what append_upper_converted makes
    // of each byte alone, which a text's bytes make one by one; made at
    // its first use.
    struct UpperByByte {
        std::array<char, 256> upper{};
        std::array<bool, 256> refused{};  // append_upper_converted gives false
        bool one_byte_each = true;        // else of no use: texts go through UTF-8
    };
    const UpperByByte &upper_by_byte();
    std::unique_ptr<UpperByByte> upper_by_byte_;

    std::string encoding_;
    Casing casing_;
    std::optional<text::Converter> into_table_;
    std::optional<text::Converter> out_of_table_;
    std::string upper_;  // room reused from text to text
    std::string normal_;
    std::string utf8_;
    std::string probe_;
};

}  // namespace wordtable

#endif
