// Loads a record by its number into the record buffer and leaves the file
// position at its start, where a store of the record belongs.
#include "dbf.h"
#include "dbf_internal.h"

#include <cstdint>
#include <unistd.h>

using namespace dbf_internal;

int32_t db_goto(DBF *d, int32_t n) {
    if (n < 1 || n > d->head.last_rec) return -1;
    const int64_t at = record_offset(d, n);
    if (at > INT32_MAX) return -1;  // the result could not name the position
    // A positioned read needs no seek before it; a failed one changes nothing.
    if (!load_record(d, at)) return -1;
    const off_t start = lseek(d->handle, static_cast<off_t>(at), SEEK_SET);
    d->recnum = n;
    d->bof = d->eof = 0;
    return start < 0 ? -1 : static_cast<int32_t>(start);
}
