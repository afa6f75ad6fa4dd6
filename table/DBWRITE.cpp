// Tells whether the library would write a table: whether the handle may
// write at all, and whether an append to it can be written.
#include "dbf.h"
#include "dbf_internal.h"

#include <cerrno>

using namespace dbf_internal;

int16_t db_writable(const DBF *d) {
    // What the table is comes first: a table no one may write through the
    // library is that whoever opened it.
    if (!width_as_stored(d) || inside_layout(d, record_offset(d, int64_t{d->head.last_rec} + 1))) {
        errno = EINVAL;
        return 0;
    }
    return may_write(d) ? 1 : 0;  // errno EBADF
}
