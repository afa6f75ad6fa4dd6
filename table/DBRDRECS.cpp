// Reads many counted records at once into the caller's buffer, for jobs
// that go through a whole table: one positioned read, nothing in the handle
// touched.
#include "dbf.h"
#include "dbf_internal.h"

#include <cerrno>
#include <cstring>

using namespace dbf_internal;

int32_t db_read_records(const DBF *d, int32_t first, int32_t count, char *buffer) {
    if (buffer == nullptr || count < 0 || first < 1 || int64_t{first} + count - 1 > d->head.last_rec) {
        errno = EINVAL;
        return -1;
    }
    if (count == 0) return 0;
    const int64_t size = int64_t{count} * d->head.rec_size;
    const int64_t got = read_fully_at(d->handle, buffer, size, record_offset(d, first));
    if (got < 0) return -1;
    std::memset(buffer + got, ' ', static_cast<size_t>(size - got));  // bytes the file lacks read as spaces
    return count;
}
