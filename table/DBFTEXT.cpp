// Reads one field's text into the caller's buffer, from the current record
// or from a record the caller holds: the reentrant form of db_getd, for
// programs that read many records at once or on several threads.
#include "dbf.h"
#include "dbf_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace dbf_internal;

namespace {

// A logical field is true for T, t, Y and y; every other byte, the "?" of an
// unset value included, is false.
bool is_true(char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y'; }

}  // namespace

bool dbf_internal::field_text(const DBF *d, const char *record, int16_t field, FieldText &text) {
    FieldSpan span;
    if (!field_span(d, field, span)) return false;
    const char *bytes = record + span.start;
    text = FieldText{"", 0};
    switch (d->fields[field].type) {
    case 'C':
    case 'N':
    case 'D': {
        const void *zero = std::memchr(bytes, '\0', static_cast<size_t>(span.width));
        text = FieldText{bytes, zero == nullptr ? static_cast<size_t>(span.width)
                                                : static_cast<size_t>(static_cast<const char *>(zero) - bytes)};
        break;
    }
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
    if (!field_text(d, record != nullptr ? record : d->record, field, text) || (buffer == nullptr && size > 0)) {
        errno = EINVAL;
        return -1;
    }
    while (text.size > 0 && text.bytes[text.size - 1] == ' ') --text.size;
    if (size > 0) {
        const size_t kept = std::min(text.size, size - 1);
        std::memcpy(buffer, text.bytes, kept);
        buffer[kept] = '\0';
    }
    return static_cast<int32_t>(text.size);
}
