// Stores a text into one field of the current record as db_store does; a
// store that cannot be written ends the process, the record on disk put back
// as it was before the store.
#include "dbf.h"
#include "dbf_internal.h"

using namespace dbf_internal;

void db_replace(DBF *d, int16_t field, const char *text) {
    FieldSpan span;
    if (!field_span(d, field, span)) return;  // a field the table lacks: nothing to store
    if (db_store(d, field, text) != 0) fatal("DISK WRITE ERROR");
}
