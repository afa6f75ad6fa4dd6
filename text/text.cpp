// UTF-8 decoding and encoding by hand, and the upper-case and width tables
// generated from Python's unicodedata (upper_table.inc and width_table.inc,
// made by make_upper_table.py and make_width_table.py).
#include "text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>

namespace text {

namespace {

struct Case {
    char32_t from;
    char32_t to;
};

constexpr Case upper_cases[] = {
#include "upper_table.inc"
};

// Code points from `first` to `last` take `columns` columns (0 or 2); all
// others take one.
struct Width {
    char32_t first;
    char32_t last;
    unsigned columns;
};

constexpr Width widths[] = {
#include "width_table.inc"
};

struct Character {
    char32_t code;
    size_t length;  // bytes it takes
};

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0U) == 0x80U;
}

// The character that starts at `at`, or nothing when the bytes there are no
// well-formed UTF-8 sequence.
std::optional<Character> decode(std::string_view s, size_t at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    if (lead < 0x80U) return Character{lead, 1};
    size_t length;
    char32_t code;
    char32_t smallest;  // below it the sequence is overlong
    if ((lead & 0xE0U) == 0xC0U) {
        length = 2, code = lead & 0x1FU, smallest = 0x80;
    } else if ((lead & 0xF0U) == 0xE0U) {
        length = 3, code = lead & 0x0FU, smallest = 0x800;
    } else if ((lead & 0xF8U) == 0xF0U) {
        length = 4, code = lead & 0x07U, smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (s.size() - at < length) return std::nullopt;
    for (size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(s[at + k]);
        if (!is_continuation(byte)) return std::nullopt;
        code = code << 6 | (byte & 0x3FU);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    return Character{code, length};
}

char32_t upper_case_of(char32_t code) {
    const auto found = std::lower_bound(std::begin(upper_cases), std::end(upper_cases), code,
                                        [](const Case &entry, char32_t wanted) { return entry.from < wanted; });
    return found != std::end(upper_cases) && found->from == code ? found->to : code;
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

// The eight bytes with a-z upper-cased, every other byte (those from 0x80
// too) as it is.
uint64_t ascii_upper8(uint64_t word) {
    const uint64_t low7 = word & ~high_bits;
    const uint64_t from_a = low7 + each_byte(0x80 - 'a');     // high bit set: at least 'a'
    const uint64_t past_z = low7 + each_byte(0x80 - 'z' - 1);  // high bit set: past 'z'
    const uint64_t lower = from_a & ~past_z & ~word & high_bits;
    return word ^ lower >> 2;  // 0x80 >> 2 is the case bit 0x20
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The bytes from `at` on that are ASCII, up to the first that is not.
size_t ascii_run(std::string_view s, size_t at) {
    size_t end = at;
    while (end < s.size() && static_cast<unsigned char>(s[end]) < 0x80U) ++end;
    return end - at;
}

// Appends `bytes` with a-z upper-cased and every other byte as it is.
void append_ascii_upper(std::string_view bytes, std::string &out) {
    const size_t from = out.size();
    out.append(bytes);
    char *at = out.data() + from;
    char *const end = out.data() + out.size();
    for (; end - at >= 8; at += 8) {
        const uint64_t word = ascii_upper8(load8(at));
        std::memcpy(at, &word, sizeof word);
    }
    for (; at < end; ++at) *at = ascii_upper(*at);
}

unsigned columns_of(char32_t code) {
    const auto found = std::upper_bound(std::begin(widths), std::end(widths), code,
                                        [](char32_t wanted, const Width &range) { return wanted < range.first; });
    if (found == std::begin(widths)) return 1;
    const Width &range = *std::prev(found);
    return code <= range.last ? range.columns : 1;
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

bool printable_ascii(std::string_view s) {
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
    if (at < s.size()) {
        uint64_t last = each_byte(' ');  // a short last piece reads as spaces after its end
        std::memcpy(&last, s.data() + at, s.size() - at);
        take(last);
    }
    return ((high | from_del) & high_bits) == 0 && (from_space & high_bits) == high_bits;
}

size_t first_not_utf8(std::string_view s) {
    for (size_t at = 0; at < s.size();) {
        if (s.size() - at >= 16 && ((load8(s.data() + at) | load8(s.data() + at + 8)) & high_bits) == 0) {
            at += 16;
        } else if (static_cast<unsigned char>(s[at]) < 0x80U) {
            ++at;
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
    unsigned found = 0;
    for (const char c : s) {
        const auto byte = static_cast<unsigned char>(c);
        found |= static_cast<unsigned>(byte < 0x20) | static_cast<unsigned>(byte == 0x7F);
    }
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

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return upper(a) == upper(b);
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
