// Flushes a table's file to the disk, so that what the calls wrote survives
// a crash of the system.
#include "dbf.h"

#include <unistd.h>

int16_t db_flush(DBF *d) { return fsync(d->handle) == 0 ? 0 : -1; }
