// Reads one field's text into the caller's buffer, from the current record
// or from a record the caller holds: the reentrant form of db_getd, for
// programs that read many records at once or on several threads.
#include "dbf.h"
#include "dbf_internal.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

using namespace dbf_internal;

namespace {

// A logical field is true for T, t, Y and y; every other byte, the "?" of an
// unset value included, is false.
bool is_true(char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y'; }

// A field's bytes are looked at eight at a time, as one 64-bit word whose
// lowest byte is the first: a text is measured in a few steps, not a byte a step.
constexpr uint64_t each_byte(uint8_t value) { return UINT64_C(0x0101010101010101) * value; }

uint64_t word_at(const char *bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// The high bit of the first zero byte of `word` is set, and no lower bit
// (a borrow only ever runs upwards from a zero byte).
uint64_t zero_bytes(uint64_t word) { return (word - each_byte(1)) & ~word & each_byte(0x80); }

// How many of the `width` bytes come before the first zero byte.
size_t before_zero(const char *bytes, size_t width) {
    size_t at = 0;
    for (; width - at >= 8; at += 8)
        if (const uint64_t zeros = zero_bytes(word_at(bytes + at)); zeros != 0)
            return at + static_cast<size_t>(std::countr_zero(zeros)) / 8;
    while (at < width && bytes[at] != '\0') ++at;
    return at;
}

// `size` less the spaces that end the `size` bytes.
size_t without_trailing_spaces(const char *bytes, size_t size) {
    for (; size >= 8; size -= 8)
        if (const uint64_t others = word_at(bytes + size - 8) ^ each_byte(' '); others != 0)
            return size - static_cast<size_t>(std::countl_zero(others)) / 8;
    while (size > 0 && bytes[size - 1] == ' ') --size;
    return size;
}

// The bytes up to the first zero byte without the spaces that end them.
// The spaces are dropped first: a zero byte after the last other byte
// cannot be there, so only the bytes before it are searched (the last eight
// of them overlapping the ones before, which hold none).
size_t trimmed_before_zero(const char *bytes, size_t width) {
    const size_t trimmed = without_trailing_spaces(bytes, width);
    size_t zero = trimmed;
    if (trimmed >= 8) {
        for (size_t at = 0;; at = std::min(at + 8, trimmed - 8)) {
            if (const uint64_t zeros = zero_bytes(word_at(bytes + at)); zeros != 0) {
                zero = at + static_cast<size_t>(std::countr_zero(zeros)) / 8;
                break;
            }
            if (at == trimmed - 8) break;
        }
    } else {
        zero = before_zero(bytes, trimmed);
    }
    return zero == trimmed ? trimmed : without_trailing_spaces(bytes, zero);
}

}  // namespace

bool dbf_internal::field_text(const DBF *d, const char *record, int16_t field, FieldText &text, bool trailing_spaces) {
    FieldSpan span;
    if (!field_span(d, field, span)) return false;
    const char *bytes = record + span.start;
    text = FieldText{"", 0};
    switch (d->fields[field].type) {
    case 'C':
    case 'N':
    case 'D':
        text = FieldText{bytes, trailing_spaces ? before_zero(bytes, static_cast<size_t>(span.width))
                                                : trimmed_before_zero(bytes, static_cast<size_t>(span.width))};
        break;
    case 'L':
        text = FieldText{span.width > 0 && is_true(*bytes) ? "T" : "F", 1};  // a field of no bytes holds no T
        break;
    default:  // "M" and letters of no known type give the empty text
        break;
    }
    return true;
}

int32_t db_field_text(const DBF *d, const char *record, int16_t field, char *buffer, size_t size) {
    FieldText text{};
    if (!field_text(d, record != nullptr ? record : d->record, field, text, false) || (buffer == nullptr && size > 0)) {
        errno = EINVAL;
        return -1;
    }
    if (size > 0) {
        const size_t kept = std::min(text.size, size - 1);
        std::memcpy(buffer, text.bytes, kept);
        buffer[kept] = '\0';
    }
    return static_cast<int32_t>(text.size);
}
