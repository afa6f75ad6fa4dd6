// Loads a record by its number into the record buffer and leaves the file
// position at its start, where a store of the record belongs. A move that
// fails changes nothing: the record is read aside, and the handle takes it
// only once the file position is set.
#include "dbf.h"
#include "dbf_internal.h"

#include <cerrno>
#include <cstdint>
#include <sys/types.h>
#include <cstring>
#include <unistd.h>

using namespace dbf_internal;

int64_t db_goto(DBF *d, int32_t n) {
    if (n < 1 || n > d->head.last_rec) {
        errno = EINVAL;
        return -1;
    }
    const int64_t at = record_offset(d, n);
    char record[max_record_width];
    const auto width = static_cast<size_t>(d->head.rec_size);
    const ssize_t got = read_at(d->handle, record, width, at);
    if (got < 0 || lseek(d->handle, static_cast<off_t>(at), SEEK_SET) < 0) return -1;
    std::memcpy(d->record, record, static_cast<size_t>(got));
    std::memset(d->record + got, ' ', width - static_cast<size_t>(got));  // bytes the file lacks read as spaces
    d->recnum = n;
    d->bof = d->eof = 0;
    return at;
}
