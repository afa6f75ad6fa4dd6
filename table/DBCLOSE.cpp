// Closes a table's file and releases the buffers db_open took, leaving the
// handle as a refused open does.
#include "dbf.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

int16_t db_close(DBF *d) {
    // close is not retried on EINTR: on Linux the descriptor is released
    // whatever it reports.
    const int result = d->handle >= 0 ? close(d->handle) : 0;
    const int failure = errno;
    d->handle = -1;
    std::free(d->record);
    std::free(d->memo);
    d->record = d->memo = nullptr;
    errno = failure;
    return result == 0 ? 0 : -1;
}
