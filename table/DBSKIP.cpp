// Moves the current record by a signed distance; a run off either end sets
// the begin or the end flag and leaves the current record in place.
#include "dbf.h"

#include <cerrno>
#include <cstdint>

namespace {

int64_t run_off(DBF *d, bool beginning) {
    d->bof = beginning ? 1 : 0;
    d->eof = beginning ? 0 : 1;
    errno = EINVAL;
    return -1;
}

}  // namespace

int64_t db_skip(DBF *d, int32_t distance) {
    const int64_t target = int64_t{d->recnum} + distance;  // wide: no count can overflow it
    if (target < 1) return run_off(d, true);
    if (target > d->head.last_rec) return run_off(d, false);
    return db_goto(d, static_cast<int32_t>(target));
}
