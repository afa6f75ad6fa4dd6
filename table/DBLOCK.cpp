// The append lock: an exclusive byte-range lock of the open file description
// on the header's 32 bytes, where the record count lives, held by an append
// from reading the count until the raised count is written.
#include "dbf_internal.h"

#include <cerrno>
#include <fcntl.h>

namespace {

// The header's bytes: the lock covers what every append reads and rewrites.
struct flock header_range(short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = dbf_internal::header_size;
    return range;
}

// A kernel without locks of the open file description (EINVAL) or a file
// system without byte-range locks goes on without one, as an open does
// without its shared lock.
bool no_locks_here(int error) { return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP; }

}  // namespace

namespace dbf_internal {

AppendLock::AppendLock(int fd) : fd_(fd), held_(false), error_(0) {
    struct flock range = header_range(F_WRLCK);
    int result;
    while ((result = fcntl(fd, F_OFD_SETLKW, &range)) != 0 && errno == EINTR) {
    }
    held_ = result == 0;
    if (!held_ && !no_locks_here(errno)) error_ = errno;
}

AppendLock::~AppendLock() {
    if (!held_) return;
    const int failure = errno;
    struct flock range = header_range(F_UNLCK);
    // Letting go of a lock held on an open descriptor cannot fail; closing
    // the table would let it go in any case.
    static_cast<void>(fcntl(fd_, F_OFD_SETLK, &range));
    errno = failure;
}

}  // namespace dbf_internal
