// Moves the current record by a signed distance; a run off either end sets
// the begin or the end flag and leaves the current record in place.
#include "dbf.h"

#include <cstdint>

int32_t db_skip(DBF *d, int32_t distance) {
    const int64_t target = int64_t{d->recnum} + distance;  // wide: no count can overflow it
    if (target < 1) {
        d->bof = 1;
        d->eof = 0;
        return -1;
    }
    if (target > d->head.last_rec) {
        d->bof = 0;
        d->eof = 1;
        return -1;
    }
    return db_goto(d, static_cast<int32_t>(target));
}
