// Appends records after the last counted record, writes the raised count into
// the header, and makes the last new record current, all under the append
// lock, so that appends of other processes keep every record. An append that
// cannot be written whole leaves the file as it was. db_append_blank appends one blank
// record; db_append_records shares the writing below.
#include "dbf.h"
#include "dbf_internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace dbf_internal;

namespace {

// A long append goes out in writes of about this size: few system calls,
// bounded memory.
constexpr size_t piece_size = size_t{4} << 20;

// The file bytes an append writes, [start, end): the counted records the
// file lacks (as blanks), the new records from `at` on, and the end mark when
// the table had one. `saved` holds the bytes of the old file the append
// overwrites, so that a failed append can put them back: nothing for a file
// that ends right after its last record, the 0x1A end mark of most files of
// other programs, or an uncounted part left by a process that stopped
// between its record write and its header write.
struct Plan {
    int64_t file_size;
    int64_t start;
    int64_t at;
    int64_t end;
    bool marked;
    char *saved;
    size_t saved_size;
};

int64_t records_end(const DBF *d, const Plan &plan, int32_t count) {
    return plan.at + int64_t{count} * d->head.rec_size;
}

// Where the writing starts. After a file that ends past the last counted
// record, at the new record's place. A file cut short of its count is
// filled from where it ends, or from its end mark where that stands at a
// record's start: the mark goes after the new records. False with errno set
// when the file cannot be read.
bool find_start(const DBF *d, Plan &plan) {
    plan.start = plan.at;
    if (plan.file_size >= plan.at) return true;
    DBF_LAYOUT held;
    if (!layout_for(d, plan.file_size, d->head.last_rec, held)) return false;
    if (held.end_mark >= 0 && held.partial_size == 0) {
        plan.start = held.end_mark;
        return true;
    }
    plan.start = plan.file_size > d->head.data_off ? plan.file_size : d->head.data_off;
    return true;
}

// Whether the old file holds the end mark where one of the new records
// begins: appended one by one, the records would have moved it along. (In a
// file cut short, the writing starts at the mark.)
bool marked(const DBF *d, const Plan &plan, int32_t count) {
    const auto width = static_cast<size_t>(d->head.rec_size);
    const auto first = static_cast<size_t>(plan.at - plan.start);
    for (size_t k = first, n = 0; k < plan.saved_size && n < static_cast<size_t>(count); k += width, ++n)
        if (static_cast<unsigned char>(plan.saved[k]) == end_of_file_mark) return true;
    return plan.start < plan.at && static_cast<unsigned char>(plan.saved[0]) == end_of_file_mark;
}

// Saves the old bytes the append will overwrite and decides whether the end
// mark goes after the new records. False with errno set when they cannot be
// read or kept.
bool save_overwritten(const DBF *d, Plan &plan, int32_t count) {
    plan.saved = nullptr;
    plan.saved_size = 0;
    const int64_t reach = records_end(d, plan, count) + 1;
    const int64_t held = (plan.file_size < reach ? plan.file_size : reach) - plan.start;
    if (held <= 0) {
        plan.marked = false;
    } else {
        plan.saved = static_cast<char *>(std::malloc(static_cast<size_t>(held)));
        if (plan.saved == nullptr) return false;
        const ssize_t got = read_at(d->handle, plan.saved, static_cast<size_t>(held), plan.start);
        if (got < 0) return false;
        plan.saved_size = static_cast<size_t>(got);
        plan.marked = marked(d, plan, count);
    }
    plan.end = records_end(d, plan, count) + (plan.marked ? 1 : 0);
    return true;
}

// Gathers the bytes of an append into pieces and writes each at its place. A
// process killed in the middle of a write can leave it cut where it crosses
// from one page of the file to the next, so on a marked file the old mark is
// overwritten last: every byte but the first goes out first, the new mark
// included, then that one byte over the old mark. No moment leaves the file
// without its mark, and an append after a stop anywhere finds the mark at
// its place again and repairs the rest. (A mark behind an uncounted part is
// moved without that care.)
struct Pieces {
    int fd;
    char *buffer;
    size_t capacity;
    size_t used;
    int64_t offset;  // file offset of buffer[0]
    bool hold_first;
    char first;
};

bool write_piece(Pieces &p) {
    size_t skip = 0;
    if (p.hold_first && p.used > 0) {
        p.first = p.buffer[0];
        p.hold_first = false;
        skip = 1;
    }
    const bool written = write_at(p.fd, p.buffer + skip, p.used - skip, p.offset + static_cast<int64_t>(skip));
    p.offset += static_cast<int64_t>(p.used);
    p.used = 0;
    return written;
}

// Room for n more bytes, writing out what the buffer holds first if need be.
char *room(Pieces &p, size_t n, bool &written) {
    if (p.capacity - p.used < n) written = write_piece(p) && written;
    char *free_part = p.buffer + p.used;
    p.used += n;
    return free_part;
}

bool write_append(DBF *d, const Plan &plan, int32_t count, RecordFiller fill, const void *source) {
    const auto width = static_cast<size_t>(d->head.rec_size);
    const auto total = static_cast<size_t>(plan.end - plan.start);
    const bool over_mark = plan.saved_size > 0 && static_cast<unsigned char>(plan.saved[0]) == end_of_file_mark;
    Pieces p{d->handle, nullptr, total < piece_size ? total : (piece_size > width ? piece_size : width), 0, plan.start,
             over_mark, 0};
    p.buffer = static_cast<char *>(std::malloc(p.capacity));
    if (p.buffer == nullptr) return false;
    bool written = true;
    for (auto gap = static_cast<size_t>(plan.at - plan.start); written && gap > 0;) {
        const size_t space = p.capacity > p.used ? p.capacity - p.used : p.capacity;
        const size_t n = gap < space ? gap : space;
        std::memset(room(p, n, written), ' ', n);
        gap -= n;
    }
    for (int32_t k = 0; written && k < count; ++k) {
        char *record = room(p, width, written);
        std::memset(record, ' ', width);
        if (fill != nullptr) fill(d, record, k, source);
    }
    if (written && plan.marked) *room(p, 1, written) = static_cast<char>(end_of_file_mark);
    if (written) written = write_piece(p);
    if (written && over_mark) written = write_at(d->handle, &p.first, 1, plan.start);
    const int failure = errno;
    std::free(p.buffer);
    errno = failure;
    return written;
}

// Puts the file position back where a move to the current record leaves it:
// the appends found the file's size by moving it to the end.
int16_t refuse(const DBF *d) {
    const int failure = errno;
    static_cast<void>(lseek(d->handle, static_cast<off_t>(record_offset(d, d->recnum)), SEEK_SET));
    errno = failure;
    return -1;
}

// Puts back what a failed append changed, as far as the system lets it.
// Returns -1 with errno from the step that failed: that is the error to
// report, whatever the repair meets.
int16_t roll_back(DBF *d, const Plan &plan, bool header_touched) {
    const int failure = errno;
    bool repaired = plan.saved_size == 0 || write_at(d->handle, plan.saved, plan.saved_size, plan.start);
    repaired = ftruncate(d->handle, static_cast<off_t>(plan.file_size)) == 0 && repaired;
    if (header_touched) repaired = write_header(d, d->head) && repaired;
    static_cast<void>(repaired);  // nothing better can be done about a failed repair
    std::free(plan.saved);
    errno = failure;
    return refuse(d);
}

// Reads the record count the file's header holds now: another process may
// have appended since this handle last looked. False with errno set (EINVAL
// for a header cut short or a count past the largest record number).
bool count_on_file(const DBF *d, int32_t &count) {
    unsigned char bytes[4];
    const ssize_t got = read_at(d->handle, bytes, sizeof bytes, 4);
    if (got < 0) return false;
    const uint32_t stored = get_le32(bytes);
    if (got == static_cast<ssize_t>(sizeof bytes) && stored <= uint32_t{most_records}) {
        count = static_cast<int32_t>(stored);
        return true;
    }
    errno = EINVAL;
    return false;
}

int16_t append_at_end(DBF *d, int64_t file_size, int32_t count, RecordFiller fill, const void *source) {
    // Append at the computed place, not at the physical end: files from other
    // programs end with a 0x1A byte that the new record would be shifted over.
    Plan plan{file_size, 0, record_offset(d, int64_t{d->head.last_rec} + 1), 0, false, nullptr, 0};
    if (db_writable(d) != 1) return refuse(d);  // errno EINVAL: the callers refused a read-only handle
    if (count > most_records - d->head.last_rec) {
        errno = EFBIG;  // the raised count would be past the largest record number
        return refuse(d);
    }
    if (!find_start(d, plan)) return refuse(d);
    if (!save_overwritten(d, plan, count)) return roll_back(d, plan, false);
    if (!write_append(d, plan, count, fill, source)) return roll_back(d, plan, false);

    DBF_HEADER raised = d->head;
    raised.last_rec += count;
    if (!write_header(d, raised)) return roll_back(d, plan, true);
    std::free(plan.saved);
    d->head.last_rec = raised.last_rec;

    // The new current record is the last one written; filling it again costs
    // less than keeping it. The positioned writes left the file position at
    // the old end of the file, already its start when the append wrote one
    // record right there. The seek cannot fail: the file was seekable and the
    // offset is in range.
    const int64_t last_at = records_end(d, plan, count - 1);
    std::memset(d->record, ' ', static_cast<size_t>(d->head.rec_size));
    if (fill != nullptr) fill(d, d->record, count - 1, source);
    if (file_size != last_at) static_cast<void>(lseek(d->handle, static_cast<off_t>(last_at), SEEK_SET));
    d->recnum = d->head.last_rec;
    d->bof = d->eof = 0;
    return 0;
}

}  // namespace

int16_t dbf_internal::append_records(DBF *d, const AppendLock &lock, int64_t file_size, int32_t count, RecordFiller fill,
                                     const void *source) {
    if (!lock.taken()) {
        errno = lock.error();
        return refuse(d);
    }
    int32_t counted = 0;
    if (!count_on_file(d, counted)) return refuse(d);
    const int32_t cached = d->head.last_rec;
    d->head.last_rec = counted;
    const int16_t result = append_at_end(d, file_size, count, fill, source);
    if (result != 0) d->head.last_rec = cached;  // a failed append leaves the handle as it was
    return result;
}

int16_t db_append_blank(DBF *d) {
    if (!may_write(d)) return -1;  // nothing changed, the file position included
    const AppendLock lock(d->handle);
    // A descriptor that cannot seek ends the process, whether the lock was had or not.
    const off_t file_size = lseek(d->handle, 0, SEEK_END);
    if (file_size < 0) fatal("KESTRA FATAL ERROR");
    return append_records(d, lock, file_size, 1, nullptr, nullptr);
}
