// Hands out one field of the current record as text in the shared buffer
// db_xcg. Nothing is read from the file: the field is cut out of the record
// buffer at its full stored width.
#include "dbf.h"
#include "dbf_internal.h"

#include <algorithm>
#include <cstring>

using namespace dbf_internal;

char db_xcg[256];

namespace {

// A logical field is true for T, t, Y and y; every other byte, the "?" of an
// unset value included, is false.
bool is_true(char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y'; }

}  // namespace

char *db_getd(DBF *d, int16_t field) {
    std::memset(db_xcg, 0, sizeof db_xcg - 1);  // the last byte is only ever a terminator
    FieldSpan span;
    if (!field_span(d, field, span)) return db_xcg;
    const char *bytes = d->record + span.start;
    switch (d->fields[field].type) {
    case 'C':
    case 'N':
    case 'D':
        db_strncpy(db_xcg, bytes, static_cast<int16_t>(std::min<int>(span.width, sizeof db_xcg - 1)));
        break;
    case 'L':
        db_xcg[0] = span.width > 0 && is_true(*bytes) ? 'T' : 'F';  // a field of no bytes holds no T
        break;
    default:  // "M" and letters of no known type give the empty text
        break;
    }
    return db_xcg;
}
