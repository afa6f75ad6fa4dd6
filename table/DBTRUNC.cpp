// Cuts a table back to its first records: the header's count lowered (or
// raised over uncounted records the file holds), the file cut right after
// the last record kept, the end mark written there when asked. Every step
// is undone if a later one fails, and the cut, the one step that cannot be
// undone, comes last.
#include "dbf.h"
#include "dbf_internal.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace dbf_internal;

namespace {

// What the file holds and what a truncation writes.
struct Cut {
    int64_t file_size;
    int64_t end;     // where the kept records end
    int64_t filled;  // where the spaces completing a partly held last record begin; `end` when none
    bool mark;
    bool mark_saved;  // the byte at `end` was read, to be put back
    unsigned char saved;
};

// Puts back what the steps before a failure changed, as far as the system
// lets it; returns -1 with errno from the step that failed.
int16_t undo(const DBF *d, const Cut &cut, bool header_written) {
    const int failure = errno;
    bool repaired = !header_written || write_header(d, d->head);
    if (cut.mark_saved) repaired = write_at(d->handle, &cut.saved, 1, cut.end) && repaired;
    if (cut.file_size < cut.end + (cut.mark ? 1 : 0))
        repaired = ftruncate(d->handle, static_cast<off_t>(cut.file_size)) == 0 && repaired;
    if (cut.filled < cut.end && cut.filled < cut.file_size)  // the spaces went over the mark
        repaired = write_at(d->handle, &end_of_file_mark, 1, cut.filled) && repaired;
    static_cast<void>(repaired);  // nothing better can be done about a failed repair
    errno = failure;
    return -1;
}

// The handle after the cut: a current record that is no longer in the table
// gives way to the end of the table, as a skip past the last record leaves
// it, or, with no record left, as opening an empty table does.
void settle(DBF *d, int32_t count) {
    d->head.last_rec = count;
    if (d->recnum <= count) {
        static_cast<void>(lseek(d->handle, static_cast<off_t>(record_offset(d, d->recnum)), SEEK_SET));
        return;
    }
    std::memset(d->record, ' ', static_cast<size_t>(d->head.rec_size));
    d->recnum = count > 0 ? count : 1;
    d->eof = 1;
    d->bof = count == 0 ? 1 : 0;
    // The seek cannot fail: the file is seekable and the offset in range.
    static_cast<void>(lseek(d->handle, static_cast<off_t>(record_offset(d, int64_t{count} + 1)), SEEK_SET));
}

}  // namespace

int16_t db_truncate(DBF *d, int32_t count, int16_t mark) {
    if (!may_write(d) || db_writable(d) != 1) return -1;  // errno EBADF, or EINVAL
    struct stat st {};
    if (fstat(d->handle, &st) != 0) return -1;
    DBF_LAYOUT kept;
    if (count >= 0 && !layout_for(d, st.st_size, count, kept)) return -1;
    // The kept records must be in the file, the last one at least in part;
    // a cut inside the header or the descriptors (a header length shorter
    // than the descriptor list) would destroy the table's own layout.
    const bool short_of_count = count >= 0 && kept.file_size < kept.tail_offset;
    const bool last_in_part = kept.records_held == int64_t{count} - 1 && (kept.partial_size > 0 || kept.end_mark >= 0);
    if (count < 0 || (short_of_count && !last_in_part) || inside_layout(d, record_offset(d, int64_t{count} + 1))) {
        errno = EINVAL;
        return -1;
    }
    // The spaces completing a partly held last record begin at the file's
    // end, or over its end mark.
    const int64_t filled = !short_of_count ? kept.tail_offset : kept.end_mark >= 0 ? kept.end_mark : kept.file_size;
    Cut cut{st.st_size, kept.tail_offset, filled, mark != 0, false, 0};
    if (cut.mark && cut.file_size > cut.end) {
        if (read_at(d->handle, &cut.saved, 1, cut.end) != 1) return -1;
        cut.mark_saved = true;
    }
    if (cut.filled < cut.end) {
        char spaces[max_record_width];
        std::memset(spaces, ' ', static_cast<size_t>(cut.end - cut.filled));
        if (!write_at(d->handle, spaces, static_cast<size_t>(cut.end - cut.filled), cut.filled))
            return undo(d, cut, false);
    }
    if (cut.mark && !write_at(d->handle, &end_of_file_mark, 1, cut.end)) return undo(d, cut, false);
    DBF_HEADER cut_head = d->head;
    cut_head.last_rec = count;
    if (!write_header(d, cut_head)) return undo(d, cut, true);
    if (ftruncate(d->handle, static_cast<off_t>(cut.end + (cut.mark ? 1 : 0))) != 0) return undo(d, cut, true);
    settle(d, count);
    return 0;
}
