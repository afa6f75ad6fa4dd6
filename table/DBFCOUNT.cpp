// Counts the fields of an open table: the descriptor slots before the one
// that opening found the terminator in.
#include "dbf.h"
#include "dbf_internal.h"

uint16_t db_fcount(const DBF *d) {
    uint16_t n = 0;
    while (n < dbf_internal::descriptor_slots &&
           static_cast<unsigned char>(d->fields[n].name[0]) != dbf_internal::descriptor_end)
        ++n;
    return n;
}
