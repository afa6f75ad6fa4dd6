// The storing rule: upper case as word entry does it, kept as typed where
// the encoding lacks it, converted and cut at a whole character.
#include "table_text.h"

#include "text.h"
#include "word_table.h"

namespace wordtable {
namespace {

// The bytes of the UTF-8 character that `lead` begins.
size_t character_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    return lead < 0xF0 ? 3 : 4;
}

void trim_end(std::string &text) { text.resize(text::without_trailing_spaces(text).size()); }

}  // namespace

TableTexts::TableTexts(const std::string &encoding, Casing casing, text::Converter::Lookup lookup)
    : encoding_(encoding), casing_(casing) {
    if (encoding.empty() || text::canonical_encoding(encoding) == text::utf8_name) return;
    into_table_ = text::Converter::open(encoding, text::utf8_name, lookup);
    out_of_table_ = text::Converter::open(text::utf8_name, encoding, lookup);
    if (!into_table_ || !out_of_table_) throw TableError{encoding + ": iconv cannot convert between it and UTF-8"};
}

void TableTexts::append_cased(std::string_view typed, Casing casing, std::string &out) {
    if (casing == Casing::kept)
        out += typed;
    else
        text::append_upper(typed, out);
}

bool TableTexts::holdable_upper(std::string_view typed, std::string &unholdable, Casing casing, bool keep_unholdable) {
    upper_.clear();
    append_cased(typed, casing, upper_);
    probe_.clear();
    if (!into_table_->convert(upper_, probe_).failure) return true;
    // A letter whose upper case the encoding has not (cp850 has ÿ, not Ÿ)
    // stays as typed: one character at a time, which only such texts pay for.
    upper_.clear();
    for (size_t at = 0; at < typed.size();) {
        const std::string_view character = typed.substr(at, character_length(static_cast<unsigned char>(typed[at])));
        at += character.size();
        const std::string upper = casing == Casing::kept ? std::string(character) : text::upper(character);
        bool held = false;
        for (const std::string_view candidate : {std::string_view(upper), character}) {
            probe_.clear();
            held = !into_table_->convert(candidate, probe_).failure;
            if (!held) continue;
            upper_ += candidate;
            break;
        }
        if (held) continue;
        if (keep_unholdable) {
            upper_ += character;
            continue;
        }
        unholdable = character;
        return false;
    }
    return true;
}

std::string_view TableTexts::normal_form(std::string_view typed) {
    if (text::is_ascii(typed)) return typed;  // in normal form C already: no copy
    normal_.clear();
    text::append_nfc(typed, normal_);  // é typed as e + U+0301 is stored as the one character
    return normal_;
}

Fit TableTexts::store(std::string_view typed, size_t width, bool cut, std::string &stored, std::string &unholdable) {
    stored.clear();
    typed = normal_form(typed);
    if (!converts()) {
        append_cased(typed, casing_, stored);
        if (stored.size() <= width) return Fit::whole;
        if (!cut) return Fit::too_long;
        stored.resize(text::cut_length(stored, width));
        trim_end(stored);
        return Fit::cut;
    }
    if (!holdable_upper(typed, unholdable, casing_)) return Fit::unholdable;
    into_table_->convert(upper_, stored);
    if (stored.size() <= width) return Fit::whole;
    if (!cut) return Fit::too_long;
    stored.clear();
    into_table_->convert(upper_, stored, width);
    trim_end(stored);
    return Fit::cut;
}

std::string TableTexts::store_typed(std::string_view typed, size_t width) {
    std::string stored, unholdable;
    if (!converts()) {
        store(typed, width, true, stored, unholdable);
        return stored;
    }
    holdable_upper(normal_form(typed), unholdable, casing_, true);
    into_table_->convert_lossy(upper_, stored, width);
    trim_end(stored);
    return stored;
}

void TableTexts::append_upper(std::string_view stored, std::string &out) {
    if (!converts() || text::is_ascii(stored)) {
        text::append_upper(stored, out);
        return;
    }
    // A text that is no text of the encoding gets what a text of unknown
    // bytes gets, a-z upper-cased.
    // In a single-byte code page each character is a byte, and its upper
    // case the same whatever stands around it: a look-up a byte.
    if (!byte_by_byte() || !upper_by_byte().one_byte_each) {
        if (!append_upper_converted(stored, out)) text::append_upper(stored, out);
        return;
    }
    const UpperByByte &bytes = upper_by_byte();
    const size_t from = out.size();
    out.resize(from + stored.size());
    bool refused = false;
    for (size_t k = 0; k < stored.size(); ++k) {
        const auto byte = static_cast<unsigned char>(stored[k]);
        out[from + k] = bytes.upper[byte];
        refused |= bytes.refused[byte];
    }
    if (!refused) return;
    out.resize(from);
    text::append_upper(stored, out);
}

bool TableTexts::append_upper_converted(std::string_view stored, std::string &out) {
    // Upper case is a thing of characters: through UTF-8 and back.
    utf8_.clear();
    std::string unholdable;
    const size_t from = out.size();
    if (!out_of_table_->convert(stored, utf8_).failure && holdable_upper(utf8_, unholdable, Casing::upper) &&
        !into_table_->convert(upper_, out).failure)
        return true;
    out.resize(from);
    return false;
}

const TableTexts::UpperByByte &TableTexts::upper_by_byte() {
    if (upper_by_byte_) return *upper_by_byte_;
    auto bytes = std::make_unique<UpperByByte>();
    std::string upper;
    for (unsigned byte = 0; byte < 256; ++byte) {
        upper.clear();
        const char alone = static_cast<char>(byte);
        bytes->refused[byte] = !append_upper_converted({&alone, 1}, upper);
        bytes->one_byte_each = bytes->one_byte_each && (bytes->refused[byte] || upper.size() == 1);
        bytes->upper[byte] = bytes->refused[byte] || upper.size() != 1 ? alone : upper[0];
    }
    upper_by_byte_ = std::move(bytes);
    return *upper_by_byte_;
}

size_t TableTexts::append_utf8(std::string_view stored, std::string &out) {
    if (!converts() || text::is_ascii(stored)) {
        out += stored;
        return 0;
    }
    return out_of_table_->convert_lossy(stored, out).replaced;
}

}  // namespace wordtable
