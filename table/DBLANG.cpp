// The language-driver byte of the header, which names the table's code page
// for the tools that read it; read from the handle, written into the file.
#include "dbf.h"
#include "dbf_internal.h"

#include <cstddef>

using namespace dbf_internal;

namespace {

// Offset of the byte within the reserved part of the header as the handle keeps it.
constexpr size_t language_in_pad = language_offset - offsetof(DBF_HEADER, pad);

}  // namespace

uint8_t db_language(const DBF *d) { return d->head.pad[language_in_pad]; }

int16_t db_set_language(DBF *d, uint8_t driver) {
    if (!may_write(d) || db_writable(d) != 1) return -1;  // errno EBADF, or EINVAL
    // One byte is written or not: nothing to put back on failure.
    if (!write_at(d->handle, &driver, 1, language_offset)) return -1;
    d->head.pad[language_in_pad] = driver;
    return 0;
}
