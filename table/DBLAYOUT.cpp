// Tells what the table's file holds against the header's count: the records
// it holds whole, a partly written one, the bytes after the counted records
// and where the end mark is. Appends and truncations go by the same rules.
#include "dbf.h"
#include "dbf_internal.h"

#include <sys/stat.h>

using namespace dbf_internal;

int16_t db_layout(const DBF *d, DBF_LAYOUT *layout) {
    struct stat st {};
    if (fstat(d->handle, &st) != 0) return -1;
    return layout_for(d, st.st_size, d->head.last_rec, *layout) ? 0 : -1;
}
