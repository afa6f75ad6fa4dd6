// Stores a text into one field of the current record and writes the whole
// record back to its own place in the file at once. A store that cannot be
// written puts the record back as it was, in the buffer and in the file as
// far as the system lets it, and says why.
#include "dbf.h"
#include "dbf_internal.h"

#include <cerrno>
#include <cstring>

using namespace dbf_internal;

int16_t db_store(DBF *d, int16_t field, const char *text) {
    FieldSpan span;
    if (!field_span(d, field, span)) {
        errno = EINVAL;
        return -1;
    }
    if (!may_write(d)) return -1;
    if (d->fields[field].type == 'M') return 0;
    char *bytes = d->record + span.start;
    const auto width = static_cast<size_t>(span.width);
    char stored_before[max_record_width];
    std::memcpy(stored_before, bytes, width);
    fill_field(bytes, width, d->fields[field].type, text);
    if (d->recnum > d->head.last_rec) return 0;  // a table without records has no place to write
    // The record goes to its computed place, not to wherever the file position
    // stands, and a positioned write leaves that position untouched.
    const int64_t at = record_offset(d, d->recnum);
    const auto size = static_cast<size_t>(d->head.rec_size);
    if (!width_as_stored(d) || inside_layout(d, at)) {
        std::memcpy(bytes, stored_before, width);
        errno = EINVAL;
        return -1;
    }
    if (write_at(d->handle, d->record, size, at)) return 0;

    // A write that stopped partway, as on a device that filled up, has stored
    // the first part of the new text: write the record as it was, as far as
    // the system lets it, so that no cut text stays behind as if stored. The
    // error reported is the one of the write that failed.
    const int failure = errno;
    std::memcpy(bytes, stored_before, width);
    static_cast<void>(write_at(d->handle, d->record, size, at));
    errno = failure;
    return -1;
}
