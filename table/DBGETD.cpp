// Hands out one field of the current record as text in the shared buffer
// db_xcg. Nothing is read from the file: the field is cut out of the record
// buffer at its full stored width.
#include "dbf.h"
#include "dbf_internal.h"

#include <algorithm>
#include <cstring>

using namespace dbf_internal;

char db_xcg[256];

char *db_getd(const DBF *d, int16_t field) {
    std::memset(db_xcg, 0, sizeof db_xcg - 1);  // the last byte is only ever a terminator
    FieldText text{};
    if (field_text(d, d->record, field, text))
        std::memcpy(db_xcg, text.bytes, std::min(text.size, sizeof db_xcg - 1));
    return db_xcg;
}
