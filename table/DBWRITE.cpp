// Tells whether the library would write a table: whether an append to it
// can be written at all.
#include "dbf.h"
#include "dbf_internal.h"

#include <cerrno>

using namespace dbf_internal;

int16_t db_writable(DBF *d) {
    if (width_as_stored(d) && !inside_layout(d, record_offset(d, int64_t{d->head.last_rec} + 1))) return 1;
    errno = EINVAL;
    return 0;
}
