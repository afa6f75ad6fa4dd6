// Reads the file's bytes from an offset at or after the first record as
// they are, counted records or not: what lies after the counted records is
// looked at through here, never by changing the handle.
#include "dbf.h"
#include "dbf_internal.h"

#include <cerrno>

using namespace dbf_internal;

int64_t db_read_bytes(const DBF *d, int64_t offset, void *buffer, int64_t size) {
    if (offset < d->head.data_off || size < 0 || (buffer == nullptr && size > 0)) {
        errno = EINVAL;
        return -1;
    }
    return read_fully_at(d->handle, buffer, size, offset);
}
