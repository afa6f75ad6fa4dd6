// Writes many whole records over their places at once, for jobs that
// rewrite a table's records as they lie (moving records down over removed
// ones): one positioned write, the bytes it overwrites kept on the heap so
// that a write that fails is put back.
#include "dbf.h"
#include "dbf_internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace dbf_internal;

namespace {

// Puts back the `held` bytes at `at` and the file's size after a write
// that failed, as far as the system lets it; -1 with errno from the write.
int32_t put_back(const DBF *d, const char *saved, int64_t held, int64_t at, int64_t file_size, int64_t size) {
    const int failure = errno;
    bool repaired = held == 0 || write_at(d->handle, saved, static_cast<size_t>(held), at);
    if (held < size) repaired = ftruncate(d->handle, static_cast<off_t>(file_size)) == 0 && repaired;
    static_cast<void>(repaired);  // nothing better can be done about a failed repair
    errno = failure;
    return -1;
}

}  // namespace

int32_t db_write_records(DBF *d, int32_t first, int32_t count, const char *buffer) {
    if (buffer == nullptr || count < 0 || first < 1 || int64_t{first} + count - 1 > d->head.last_rec) {
        errno = EINVAL;
        return -1;
    }
    if (!may_write(d) || db_writable(d) != 1) return -1;  // errno EBADF, or EINVAL
    if (count == 0) return 0;
    const int64_t at = record_offset(d, first);
    struct stat st {};
    if (fstat(d->handle, &st) != 0) return -1;
    // Records that begin past the file's end would leave a gap of zero bytes
    // before them, which no record reads as; nor may one begin inside the
    // header or the descriptors.
    if (st.st_size < at || inside_layout(d, at)) {
        errno = EINVAL;
        return -1;
    }
    const int64_t size = int64_t{count} * d->head.rec_size;
    int64_t held = st.st_size - at < size ? st.st_size - at : size;
    char *saved = held > 0 ? static_cast<char *>(std::malloc(static_cast<size_t>(held))) : nullptr;
    if (held > 0 && saved == nullptr) {
        errno = ENOMEM;
        return -1;
    }
    held = read_fully_at(d->handle, saved, held, at);
    int32_t result = count;
    if (held < 0) {
        result = -1;
    } else if (!write_at(d->handle, buffer, static_cast<size_t>(size), at)) {
        result = put_back(d, saved, held, at, st.st_size, size);
    } else if (d->recnum >= first && d->recnum - first < count) {
        // The current record is among them: the buffer holds what the file does.
        const size_t width = static_cast<size_t>(d->head.rec_size);
        std::memcpy(d->record, buffer + static_cast<size_t>(d->recnum - first) * width, width);
    }
    std::free(saved);
    return result;
}
