// Describes the fields and the records of an open table as the library
// places them: a field's name, type, width, decimals and offset, the record
// width computed at opening and the one the header stores.
#include "dbf.h"
#include "dbf_internal.h"

#include <cerrno>
#include <cstring>

using namespace dbf_internal;

int16_t db_field(const DBF *d, int16_t field, DBF_FIELD_INFO *info) {
    FieldSpan span;
    if (!field_span(d, field, span)) {
        errno = EINVAL;
        return -1;
    }
    const DBF_STRUCT &f = d->fields[field];
    std::memset(info->name, 0, sizeof info->name);
    std::memcpy(info->name, f.name, sizeof f.name);
    info->type = f.type;
    info->width = static_cast<int16_t>(span.width);
    // A "C" field wider than its length byte has its width's high byte where
    // the decimal count would be.
    info->decimals = f.type == 'C' && span.width != f.left ? 0 : f.right;
    info->offset = static_cast<int16_t>(span.start);
    return 0;
}

int16_t db_record_width(const DBF *d) { return d->head.rec_size; }

int16_t db_stored_width(const DBF *d) { return d->stored_size; }
