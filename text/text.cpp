// UTF-8 decoding and encoding by hand, and the upper-case table generated
// from Python's unicodedata (upper_table.inc, made by make_upper_table.py).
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

bool is_ascii(std::string_view s) {
    uint64_t all = 0;
    size_t at = 0;
    for (; s.size() - at >= 8; at += 8) all |= load8(s.data() + at);
    for (; at < s.size(); ++at) all |= static_cast<unsigned char>(s[at]);
    return (all & high_bits) == 0;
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

bool is_utf8(std::string_view s) {
    for (size_t at = 0; at < s.size();) {
        const auto character = decode(s, at);
        if (!character) return false;
        at += character->length;
    }
    return true;
}

std::string_view trim_spaces(std::string_view s) {
    while (!s.empty() && is_white_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_white_space(s.back())) s.remove_suffix(1);
    return s;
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
    return static_cast<size_t>(std::count_if(s.begin(), s.end(),
                                             [](char c) { return !is_continuation(static_cast<unsigned char>(c)); }));
}

}  // namespace text
