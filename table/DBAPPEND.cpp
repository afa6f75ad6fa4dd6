// Appends a blank record after the last counted record, writes the raised
// count into the header, and makes the new record current. An append that
// cannot be written whole leaves the file as it was.
#include "dbf.h"
#include "dbf_internal.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace dbf_internal;

namespace {

// The bytes an append may overwrite, kept so that a failed append can put
// them back: nothing for a file that ends right after its last record, the
// 0x1A end mark for most files of other programs, or a blank left uncounted
// by a process that stopped between its record write and its header write.
struct Tail {
    int64_t file_size;
    std::string bytes;
};

bool save_tail(const DBF *d, int64_t at, int64_t file_size, Tail &tail) {
    tail.file_size = file_size;
    if (file_size <= at) return true;
    tail.bytes.resize(static_cast<size_t>(d->head.rec_size) + 1);
    ssize_t got = read_at(d->handle, tail.bytes.data(), tail.bytes.size(), at);
    if (got < 0) return false;
    tail.bytes.resize(static_cast<size_t>(got));
    return true;
}

// Writes the blank record at `at`, followed by the end mark when the file had
// one there. A process killed in the middle of a write can leave it cut where
// it crosses from one page of the file to the next, so the old mark is
// overwritten last: first the new mark, with every byte of the blank but its
// first, then that one byte over the old mark. No moment leaves the file
// without its mark, and an append after a stop anywhere finds the mark at
// `at` again and repairs the rest.
bool write_blank(const DBF *d, int64_t at, bool marked) {
    const auto width = static_cast<size_t>(d->head.rec_size);
    if (!marked) return write_at(d->handle, d->record, width, at);
    std::string rest(d->record + 1, width - 1);
    rest.push_back(static_cast<char>(end_of_file_mark));
    return write_at(d->handle, rest.data(), rest.size(), at + 1) && write_at(d->handle, d->record, 1, at);
}

bool write_header(const DBF *d, const DBF_HEADER &head) {
    unsigned char bytes[header_size];
    encode_header(head, bytes);
    return write_at(d->handle, bytes, sizeof bytes, 0);
}

// Puts back what a failed append changed, as far as the system lets it, and
// reloads the record that was current. Returns -1 with errno from the write
// that failed: that is the error to report, whatever the repair meets.
int16_t roll_back(DBF *d, int64_t at, const Tail &tail, bool header_touched) {
    const int failure = errno;
    bool repaired = tail.bytes.empty() || write_at(d->handle, tail.bytes.data(), tail.bytes.size(), at);
    repaired = ftruncate(d->handle, static_cast<off_t>(tail.file_size)) == 0 && repaired;
    if (header_touched) repaired = write_header(d, d->head) && repaired;
    static_cast<void>(repaired);  // nothing better can be done about a failed repair
    db_goto(d, d->recnum);        // an empty table has no record to reload: the buffer stays blank
    errno = failure;
    return -1;
}

}  // namespace

int16_t db_append_blank(DBF *d) {
    const off_t file_size = lseek(d->handle, 0, SEEK_END);
    if (file_size < 0) fatal("KESTRA FATAL ERROR");

    // Append at the computed place, not at the physical end: files from other
    // programs end with a 0x1A byte that the new record would be shifted over.
    const int64_t at = record_offset(d, int64_t{d->head.last_rec} + 1);
    const auto width = static_cast<size_t>(d->head.rec_size);
    if (d->head.last_rec == INT32_MAX || at > INT32_MAX - static_cast<int64_t>(width) - 1) {
        errno = EFBIG;  // the count or the new record's position would not fit
        return -1;
    }
    if (inside_layout(d, at)) {
        errno = EINVAL;
        return -1;
    }
    Tail tail;
    if (!save_tail(d, at, file_size, tail)) return -1;
    const bool marked = !tail.bytes.empty() && static_cast<unsigned char>(tail.bytes[0]) == end_of_file_mark;

    std::memset(d->record, ' ', width);
    if (!write_blank(d, at, marked)) return roll_back(d, at, tail, false);

    DBF_HEADER raised = d->head;
    ++raised.last_rec;
    if (!write_header(d, raised)) return roll_back(d, at, tail, true);
    d->head.last_rec = raised.last_rec;

    // The buffer already holds the blank just written, so positioning on the
    // new record needs no read back. The positioned writes left the file
    // position at the old end of the file, already the new record's start
    // unless the file held bytes after its last record. The seek cannot fail:
    // the file was seekable above and the offset is in range.
    if (file_size != at) static_cast<void>(lseek(d->handle, static_cast<off_t>(at), SEEK_SET));
    d->recnum = d->head.last_rec;
    d->bof = d->eof = 0;
    return 0;
}
