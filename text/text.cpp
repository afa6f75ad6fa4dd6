// UTF-8, case, normal form and width from utf8proc; the ASCII that most
// texts are is handled here directly, eight bytes at a time.
#include "text.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <optional>

namespace text {

namespace {

struct Character {
    char32_t code;
    size_t length;  // bytes it takes
};

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0U) == 0x80U;
}

// The character that starts at `at`, or nothing when the bytes there are no
// well-formed UTF-8 sequence (utf8proc refuses overlong forms, surrogates
// and what lies past U+10FFFF).
std::optional<Character> decode(std::string_view s, size_t at) {
    utf8proc_int32_t code;
    const utf8proc_ssize_t length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(s.data() + at),
                                                     static_cast<utf8proc_ssize_t>(s.size() - at), &code);
    if (length <= 0) return std::nullopt;
    return Character{static_cast<char32_t>(code), static_cast<size_t>(length)};
}

// A character's simple upper case, one character. Unicode gives ß none;
// utf8proc gives it ẞ, which word entry has never stored: ß stays.
char32_t upper_case_of(char32_t code) {
    constexpr char32_t sharp_s = 0xDF;
    if (code == sharp_s) return code;
    return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(code)));
}

// ASCII is taken eight bytes at a time, as one 64-bit word: each byte's high
// bit says whether it is ASCII, and adding to the low seven bits of every
// byte at once compares them all with a bound (no carry crosses a byte).
constexpr uint64_t each_byte(uint8_t value) { return 0x0101010101010101U * value; }
constexpr uint64_t high_bits = each_byte(0x80);

uint64_t load8(const char *bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The same with the first byte lowest, where a bit's place tells its byte's.
uint64_t little_endian8(const char *bytes) {
    const uint64_t word = load8(bytes);
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(word);
    return word;
}

// The first `size` bytes (at most eight) so, the rest `fill` bytes: the
// end of a short text without a call to copy it.
uint64_t little_endian_upto8(const char *bytes, size_t size, uint8_t fill = 0) {
    if (size == 8) return little_endian8(bytes);
    uint64_t word = 0;
    for (size_t k = 8; k-- > 0;) word = word << 8 | (k < size ? static_cast<unsigned char>(bytes[k]) : fill);
    return word;
}

// The `size` bytes (one to eight) of `s` from `at` so, zero bytes after
// them: read as the last eight bytes of `s` where it has eight.
uint64_t little_endian_at(std::string_view s, size_t at, size_t size) {
    if (size == 8) return little_endian8(s.data() + at);
    if (s.size() >= 8) return little_endian8(s.data() + s.size() - 8) >> (8 * (8 - size));
    return little_endian_upto8(s.data() + at, size);
}

// The letters of one case of ASCII: a-z, which upper case changes, or A-Z,
// which folding does.
struct AsciiLetters {
    char first, last;
};
constexpr AsciiLetters small_letters{'a', 'z'}, capitals{'A', 'Z'};

// The eight bytes with the letters of `letters` in the other case, every
// other byte (those from 0x80 too) as it is.
uint64_t ascii_other_case8(uint64_t word, AsciiLetters letters) {
    const uint64_t low7 = word & ~high_bits;
    const uint64_t from_first = low7 + each_byte(static_cast<uint8_t>(0x80 - letters.first));    // high bit set: at least first
    const uint64_t past_last = low7 + each_byte(static_cast<uint8_t>(0x80 - letters.last - 1));  // high bit set: past last
    const uint64_t changed = from_first & ~past_last & ~word & high_bits;
    return word ^ changed >> 2;  // 0x80 >> 2 is the case bit 0x20
}

char ascii_other_case(char c, AsciiLetters letters) {
    return c >= letters.first && c <= letters.last ? static_cast<char>(c ^ 0x20) : c;
}

// The bytes from `at` on that are ASCII, up to the first that is not.
size_t ascii_run(std::string_view s, size_t at) {
    size_t end = at;
    while (end < s.size() && static_cast<unsigned char>(s[end]) < 0x80U) ++end;
    return end - at;
}

// Appends `bytes` with the letters of `letters` in the other case and
// every other byte as it is.
void append_ascii_other_case(std::string_view bytes, AsciiLetters letters, std::string &out) {
    const size_t from = out.size();
    out.append(bytes);
    char *at = out.data() + from;
    char *const end = out.data() + out.size();
    for (; end - at >= 8; at += 8) {
        const uint64_t word = ascii_other_case8(load8(at), letters);
        std::memcpy(at, &word, sizeof word);
    }
    for (; at < end; ++at) *at = ascii_other_case(*at, letters);
}

void append_ascii_upper(std::string_view bytes, std::string &out) { append_ascii_other_case(bytes, small_letters, out); }

// utf8proc's width, but as terminals show two of its kinds: a spacing
// mark takes a column (utf8proc gives it none), and the Hangul vowels and
// final consonants that join the syllable before them take none.
unsigned columns_of(char32_t code) {
    const auto code_point = static_cast<utf8proc_int32_t>(code);
    if (utf8proc_category(code_point) == UTF8PROC_CATEGORY_MC) return 1;
    if ((code >= 0x1160 && code <= 0x11FF) || (code >= 0xD7B0 && code <= 0xD7FF)) return 0;
    return static_cast<unsigned>(utf8proc_charwidth(code_point));
}

// `s` (valid UTF-8) as utf8proc maps it with `options`, appended to `out`.
void append_mapped(std::string_view s, utf8proc_option_t options, std::string &out) {
    utf8proc_uint8_t *mapped = nullptr;
    const utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t *>(s.data()),
                                                 static_cast<utf8proc_ssize_t>(s.size()), &mapped, options);
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(mapped, &std::free);
    if (length < 0) throw std::bad_alloc();  // the text is valid UTF-8: only memory can fail
    out.append(reinterpret_cast<const char *>(mapped), static_cast<size_t>(length));
}

// Whether valid UTF-8 `s` holds only characters below U+0300, where the
// combining marks begin (no lead byte from 0xCC): none of them composes
// with another or decomposes, so such a text is in normal form C already,
// as most accented words of European languages are.
bool below_combining_marks(std::string_view s) {
    return std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xCC; });
}

// The full case folding of one character below U+0300 as UTF-8, as
// utf8proc gives it; `for_utf8proc_map` where it folds to a character from
// U+0300 on (ǰ to j + U+030C), which the text's composition must then
// follow, or where utf8proc refuses the character.
struct FoldedBelowMarks {
    std::array<char, 8> bytes{};
    uint8_t size = 0;
    bool for_utf8proc_map = false;
};
constexpr char32_t combining_marks = 0x300;

FoldedBelowMarks folded_by_utf8proc(char32_t code) {
    FoldedBelowMarks folded;
    utf8proc_int32_t codes[8];
    int boundary = 0;
    const utf8proc_ssize_t count = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(code), codes, std::size(codes),
                                                           UTF8PROC_CASEFOLD, &boundary);
    std::string bytes;
    if (count >= 0 && count <= static_cast<utf8proc_ssize_t>(std::size(codes)))
        for (utf8proc_ssize_t k = 0; k < count; ++k) append_utf8(static_cast<char32_t>(codes[k]), bytes);
    folded.for_utf8proc_map = count < 0 || count > static_cast<utf8proc_ssize_t>(std::size(codes)) ||
                              bytes.size() > folded.bytes.size() ||
                              std::any_of(codes, codes + std::max<utf8proc_ssize_t>(0, std::min<utf8proc_ssize_t>(count, std::size(codes))),
                                          [](utf8proc_int32_t c) { return c >= static_cast<utf8proc_int32_t>(combining_marks); });
    if (!folded.for_utf8proc_map) {
        folded.size = static_cast<uint8_t>(bytes.size());
        std::memcpy(folded.bytes.data(), bytes.data(), bytes.size());
    }
    return folded;
}

// Every character below U+0300 folded once, for the texts of real
// vocabularies, which are mostly of them.
const std::array<FoldedBelowMarks, combining_marks> &folding_below_marks() {
    static const auto table = [] {
        std::array<FoldedBelowMarks, combining_marks> folded;
        for (char32_t code = 0; code < combining_marks; ++code) folded[code] = folded_by_utf8proc(code);
        return folded;
    }();
    return table;
}

// Appends the full case folding of valid UTF-8 `s`, which holds only
// characters below U+0300 (one or two bytes each, the first below 0xCC),
// one character at a time from the table: what utf8proc_map gives, without
// its passes over the whole text. False, with `out` as it was, where a
// character is for utf8proc_map (see FoldedBelowMarks): it then takes the
// whole text.
bool append_folded_below_marks(std::string_view s, std::string &out) {
    const auto &table = folding_below_marks();
    const size_t from = out.size();
    for (size_t at = 0; at < s.size();) {
        const auto lead = static_cast<unsigned char>(s[at]);
        char32_t code = lead;
        if (lead >= 0x80) {
            code = (char32_t{lead} & 0x1FU) << 6 | (static_cast<unsigned char>(s[at + 1]) & 0x3FU);
            ++at;
        }
        ++at;
        const FoldedBelowMarks &folded = table[code];
        if (folded.for_utf8proc_map) {
            out.resize(from);
            return false;
        }
        out.append(folded.bytes.data(), folded.size);
    }
    return true;
}

constexpr unsigned char escape = 0x1B;

bool is_c0_or_del(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// The bytes of the C1 control at `at`: in UTF-8 a character U+0080 to
// U+009F (0xC2 0x80 to 0xC2 0x9F), otherwise a byte 0x80 to 0x9F; 0 when
// there is none.
size_t c1_length(std::string_view s, size_t at, bool utf8) {
    const auto byte = static_cast<unsigned char>(s[at]);
    if (!utf8) return byte >= 0x80 && byte <= 0x9F ? 1 : 0;
    const bool c1 = byte == 0xC2 && at + 1 < s.size() && static_cast<unsigned char>(s[at + 1]) <= 0x9F;
    return c1 ? 2 : 0;
}

// Where the escape sequence that begins at `at` (an ESC) ends. After ESC
// "[" or ESC "O", parameter and intermediate bytes (0x20 to 0x3F) run up to
// a final byte (0x40 to 0x7E), which belongs to the sequence; a sequence cut
// off by any other byte ends before it. Any other ESC stands alone.
size_t past_escape_sequence(std::string_view s, size_t at) {
    size_t end = at + 1;
    if (end == s.size() || (s[end] != '[' && s[end] != 'O')) return end;
    for (++end; end < s.size() && s[end] >= 0x20 && s[end] <= 0x3F; ++end) {
    }
    return end < s.size() && s[end] >= 0x40 && s[end] <= 0x7E ? end + 1 : end;
}

bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

void append_utf8(char32_t code, std::string &out) {
    const auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xC0 | code >> 6);
        byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        byte(0xE0 | code >> 12);
        byte(0x80 | (code >> 6 & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | code >> 18);
        byte(0x80 | (code >> 12 & 0x3F));
        byte(0x80 | (code >> 6 & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
}

bool is_ascii(std::string_view s) {
    uint64_t all = 0;
    size_t at = 0;
    for (; s.size() - at >= 8; at += 8) all |= load8(s.data() + at);
    for (; at < s.size(); ++at) all |= static_cast<unsigned char>(s[at]);
    return (all & high_bits) == 0;
}

namespace {

// Whether the `size` bytes at `bytes` are all printable ASCII: their least
// and their greatest byte bounded, which the compiler makes into vector
// instructions, many bytes a step.
bool printable_block(const char *bytes, size_t size) {
    uint8_t least = 0xFF, greatest = 0;
    for (size_t k = 0; k < size; ++k) {
        const auto byte = static_cast<uint8_t>(bytes[k]);
        least = std::min(least, byte);
        greatest = std::max(greatest, byte);
    }
    return least >= 0x20 && greatest <= 0x7E;
}

// Bytes told at once by printable_block.
constexpr size_t printable_block_size = 64;

}  // namespace

bool printable_ascii(std::string_view s) {
    if (s.size() >= printable_block_size) return first_unprintable(s) == std::string_view::npos;  // whole records: in blocks
    // Adding to the low seven bits of each byte sets its high bit from a
    // bound on: from 0x20 (wanted everywhere) and from 0x7F (DEL, wanted nowhere).
    uint64_t high = 0, from_space = high_bits, from_del = 0;
    const auto take = [&](uint64_t word) {
        const uint64_t low7 = word & ~high_bits;
        high |= word;
        from_space &= low7 + each_byte(0x80 - 0x20);
        from_del |= low7 + each_byte(0x80 - 0x7F);
    };
    size_t at = 0;
    for (; s.size() - at >= 8; at += 8) take(load8(s.data() + at));
    if (at < s.size() && s.size() >= 8) {
        take(load8(s.data() + s.size() - 8));  // the last eight bytes, some looked at twice
    } else if (at < s.size()) {
        take(little_endian_upto8(s.data(), s.size(), ' '));  // a short text reads as spaces after its end
    }
    return ((high | from_del) & high_bits) == 0 && (from_space & high_bits) == high_bits;
}

size_t first_unprintable(std::string_view s) {
    // Each byte's high bit in `bad` is set where the byte is from 0x80,
    // below 0x20 or DEL: adding to the low seven bits never carries into the
    // next byte, so the first bit set is the first such byte.
    const auto bad = [](uint64_t word) {
        const uint64_t low7 = word & ~high_bits;
        return (word | ~(low7 + each_byte(0x80 - 0x20)) | (low7 + each_byte(0x80 - 0x7F))) & high_bits;
    };
    size_t at = 0;
    while (s.size() - at >= printable_block_size && printable_block(s.data() + at, printable_block_size)) at += printable_block_size;
    const size_t end = std::min(s.size(), at + printable_block_size);  // the block that holds such a byte, or the rest
    for (; end - at >= 8; at += 8)
        if (const uint64_t found = bad(little_endian8(s.data() + at)); found != 0)
            return at + static_cast<size_t>(std::countr_zero(found)) / 8;
    for (; at < end; ++at)
        if (!printable_ascii(s.substr(at, 1))) return at;
    return std::string_view::npos;
}

size_t first_not_utf8(std::string_view s) {
    for (size_t at = 0; at < s.size();) {
        // The ASCII bytes before the next that is not, up to eight at a time.
        const size_t taken = std::min<size_t>(8, s.size() - at);
        const uint64_t high = little_endian_at(s, at, taken) & high_bits;
        if (high == 0) {
            at += taken;
            continue;
        }
        at += static_cast<size_t>(std::countr_zero(high)) / 8;
        const auto byte = static_cast<unsigned char>(s[at]);
        if (byte >= 0xC2U && byte <= 0xDFU && at + 1 < s.size() && is_continuation(static_cast<unsigned char>(s[at + 1]))) {
            at += 2;  // a character of two bytes, most accented letters: always well-formed
        } else if (const auto character = decode(s, at)) {
            at += character->length;
        } else {
            return at;
        }
    }
    return std::string_view::npos;
}

bool is_utf8(std::string_view s) { return first_not_utf8(s) == std::string_view::npos; }

bool holds_control(std::string_view s) {
    // A byte's high bit in `controls` is set where it is below 0x20 or DEL.
    const auto controls = [](uint64_t word) {
        const uint64_t low7 = word & ~high_bits;
        return (~(low7 + each_byte(0x80 - 0x20)) | (low7 + each_byte(0x80 - 0x7F))) & ~word & high_bits;
    };
    uint64_t found = 0;
    size_t at = 0;
    for (; s.size() - at >= 8; at += 8) found |= controls(load8(s.data() + at));
    if (at < s.size() && s.size() >= 8)
        found |= controls(load8(s.data() + s.size() - 8));  // the last eight bytes, some looked at twice
    else if (at < s.size())
        found |= controls(little_endian_upto8(s.data(), s.size(), ' '));  // a short text reads as spaces after its end
    return found != 0;
}

bool holds_c1(std::string_view s) {
    for (size_t at = s.find('\xC2'); at != std::string_view::npos; at = s.find('\xC2', at + 1))
        if (c1_length(s, at, true) > 0) return true;
    return false;
}

std::string_view trim_spaces(std::string_view s) {
    while (!s.empty() && is_white_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_white_space(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view without_trailing_spaces(std::string_view s) {
    return s.substr(0, s.find_last_not_of(' ') + 1);  // npos + 1 is 0: all spaces give the empty text
}

bool only_spaces(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

void append_upper(std::string_view s, std::string &out) {
    // Most texts are ASCII, or mostly: runs of it are upper-cased directly,
    // and only the rest is decoded. Text that turns out not to be UTF-8 is
    // done again byte for byte, where only a-z change.
    if (is_ascii(s)) {
        append_ascii_upper(s, out);
        return;
    }
    const size_t from = out.size();
    for (size_t at = 0; at < s.size();) {
        if (const size_t run = ascii_run(s, at); run > 0) {
            append_ascii_upper(s.substr(at, run), out);
            at += run;
            continue;
        }
        const auto character = decode(s, at);
        if (!character) {
            out.resize(from);
            append_ascii_upper(s, out);
            return;
        }
        append_utf8(upper_case_of(character->code), out);
        at += character->length;
    }
}

std::string upper(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    append_upper(s, out);
    return out;
}

size_t cut_length(std::string_view s, size_t width) {
    if (s.size() <= width) return s.size();
    size_t keep = width;
    if (is_utf8(s))
        while (keep > 0 && is_continuation(static_cast<unsigned char>(s[keep]))) --keep;
    return keep;
}

void append_nfc(std::string_view s, std::string &out) {
    if (is_ascii(s) || !is_utf8(s) || below_combining_marks(s)) {
        out += s;
        return;
    }
    append_mapped(s, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE), out);
}

std::string nfc(std::string_view s) {
    std::string out;
    append_nfc(s, out);
    return out;
}

std::string fold_case(std::string_view s) {
    std::string out;
    append_fold_case(s, out);
    return out;
}

void append_fold_case(std::string_view s, std::string &out) {
    if (is_ascii(s) || !is_utf8(s))
        append_ascii_other_case(s, capitals, out);
    else if (!below_combining_marks(s) || !append_folded_below_marks(s, out))
        append_mapped(s, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD), out);
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (!is_ascii(a) || !is_ascii(b)) return fold_case(a) == fold_case(b);
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (ascii_other_case(a[k], capitals) != ascii_other_case(b[k], capitals)) return false;
    return true;
}

size_t shown_width(std::string_view s) {
    if (!is_utf8(s)) return s.size();
    size_t columns = 0;
    for (size_t at = 0; at < s.size();) {
        const Character character = *decode(s, at);
        columns += columns_of(character.code);
        at += character.length;
    }
    return columns;
}

std::string without_controls(std::string_view typed) {
    const bool utf8 = is_utf8(typed);
    std::string kept;
    kept.reserve(typed.size());
    for (size_t at = 0; at < typed.size();) {
        const auto byte = static_cast<unsigned char>(typed[at]);
        if (byte == escape) {
            at = past_escape_sequence(typed, at);
        } else if (is_c0_or_del(byte)) {
            ++at;
        } else if (const size_t c1 = utf8 ? c1_length(typed, at, true) : 0; c1 > 0) {
            at += c1;
        } else {
            kept.push_back(typed[at++]);
        }
    }
    return kept;
}

std::string printable(std::string_view stored) {
    const bool utf8 = is_utf8(stored);
    std::string shown;
    shown.reserve(stored.size());
    for (size_t at = 0; at < stored.size();) {
        const size_t control = is_c0_or_del(static_cast<unsigned char>(stored[at])) ? 1 : c1_length(stored, at, utf8);
        if (control > 0) {
            shown.push_back('?');
            at += control;
        } else {
            shown.push_back(stored[at++]);
        }
    }
    return shown;
}

}  // namespace text
