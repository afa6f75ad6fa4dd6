// Opens a table file into a handle: reads the header and the field
// descriptors, computes where each field lies in a record and how wide a
// record is, and loads record 1. A file whose layout cannot be walked safely
// is refused with a null result and no file left open.
#include "dbf.h"
#include "dbf_internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dbf_internal;

namespace {

// A "C" field is `left` + 256 * `right` bytes wide in the long reading, where
// `right` is the high byte of the length; otherwise, and for every other type,
// a field is `left` bytes wide.
int field_width(const DBF_STRUCT &f, bool long_char_fields) {
    return f.type == 'C' && long_char_fields ? f.left + 256 * f.right : f.left;
}

// Takes the descriptors up to the terminator from the `got` bytes read after
// the header into the field slots. Returns the number of fields, or -1 with
// the reason for a list that is cut short or has no terminator within the
// 255 slots.
int take_descriptors(DBF *d, const unsigned char *slots, ssize_t got) {
    for (int k = 0; k < descriptor_slots; ++k) {
        const unsigned char *bytes = slots + k * descriptor_size;
        const ssize_t avail = got - k * descriptor_size;
        if (avail > 0 && bytes[0] == descriptor_end) {
            std::memcpy(&d->fields[k], bytes, static_cast<size_t>(avail < descriptor_size ? avail : descriptor_size));
            return k;
        }
        if (avail < descriptor_size) {
            d->refusal = "the file ends before its field descriptors end";
            return -1;
        }
        decode_descriptor(bytes, d->fields[k]);
    }
    d->refusal = "its field descriptors do not end within 255 of them";
    return -1;
}

// Whether "C" fields take the long reading. Spreadsheet programs write "C"
// fields with a decimal count (C8.2) that are only `left` bytes wide; read
// long, such a field is 520 bytes and every field after it is misplaced. The
// stored record width tells the two apart: where it equals the width from the
// length bytes alone and the long reading differs, the length bytes win.
bool long_char_fields(const DBF *d, int fields) {
    int long_width = 1;
    int short_width = 1;
    for (int k = 0; k < fields; ++k) {
        long_width += field_width(d->fields[k], true);
        short_width += field_width(d->fields[k], false);
    }
    return d->head.rec_size != short_width || short_width == long_width;
}

// Refuses the layout as not a table: errno EINVAL, `reason` in the handle.
bool not_a_table(DBF *d, const char *reason) {
    if (reason != nullptr) d->refusal = reason;
    errno = EINVAL;
    return false;
}

// Reads the header and the descriptors and computes the field offsets and
// the record width. False with errno set: from the read, or EINVAL with the
// reason in the handle for a layout that is cut short, has no terminator
// within the 255 slots, or is out of range.
bool read_layout(DBF *d) {
    // One read covers the header and every descriptor slot.
    unsigned char layout[header_size + descriptor_slots * descriptor_size];
    const ssize_t got = read_at(d->handle, layout, sizeof layout, 0);
    if (got < 0) return false;
    if (got < header_size) return not_a_table(d, "the file ends inside its 32-byte header");
    decode_header(layout, d->head);
    d->stored_size = d->head.rec_size;
    // The header's unsigned count and length read as int32_t and int16_t: a
    // count past most_records and a length past max_header_length are negative.
    if (d->head.last_rec < 0) return not_a_table(d, "the header counts more than 2147483647 records");
    if (d->head.data_off < 0) return not_a_table(d, "the header gives a header length past 32767 bytes");

    const int fields = take_descriptors(d, layout + header_size, got - header_size);
    if (fields < 0) return not_a_table(d, nullptr);
    const bool long_char = long_char_fields(d, fields);
    int width = 1;  // the flag byte
    for (int k = 0; k < fields; ++k) {
        d->fields[k].offset = static_cast<int16_t>(width);
        width += field_width(d->fields[k], long_char);
        if (width > max_record_width) return not_a_table(d, "its records would be wider than 32767 bytes");
    }
    d->fields[fields].offset = static_cast<int16_t>(width);
    d->head.rec_size = static_cast<int16_t>(width);  // written back by appends
    return true;
}

// Loads record 1, leaving the file position just past what was read. An
// empty table loads nothing: its buffer holds spaces.
bool load_first_record(DBF *d) {
    const int32_t width = d->head.rec_size;
    int64_t end = d->head.data_off;
    if (d->head.last_rec == 0) {
        std::memset(d->record, ' ', static_cast<size_t>(width));
    } else {
        ssize_t got = read_at(d->handle, d->record, static_cast<size_t>(width), end);
        if (got < 0) return false;
        std::memset(d->record + got, ' ', static_cast<size_t>(width - got));
        end += got;
    }
    d->record[width] = '\0';
    return lseek(d->handle, static_cast<off_t>(end), SEEK_SET) >= 0;
}

DBF *refuse(DBF *d) {
    const int saved = errno;
    close(d->handle);
    d->handle = -1;
    std::free(d->record);
    d->record = nullptr;
    errno = saved;
    return nullptr;
}

// Opens `name` as db_open and db_open_read do, the handle read-only or not.
DBF *open_table(const char *name, DBF *d, int flags) {
    // A refused table leaves no buffer behind, so db_close may take any handle
    // that db_open gave back null.
    clear_handle(d);
    const int fd = open_shared(name, flags);
    if (fd < 0) return nullptr;
    if (open_descriptor(fd, name, d) == nullptr) return nullptr;
    d->read_only = flags == O_RDONLY ? 1 : 0;
    return d;
}

}  // namespace

bool dbf_internal::still_named(int fd, const char *name) {
    struct stat open_file {};
    struct stat named {};
    return fstat(fd, &open_file) == 0 && stat(name, &named) == 0 && open_file.st_dev == named.st_dev &&
           open_file.st_ino == named.st_ino;
}

// A program that replaces the table by renaming a new file over it holds the
// old file's lock exclusively until the new one is in place; the open waits
// for that and then opens what the name leads to by then, so that nothing is
// ever written into a file that has stopped being the table.
int dbf_internal::open_shared(const char *name, int flags) {
    for (;;) {
        const int fd = open(name, flags | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return -1;
        if (take_shared_lock(fd)) return fd;
        int failure = errno;
        if (failure == EWOULDBLOCK) {
            if (flock(fd, LOCK_SH) == 0) {
                if (still_named(fd, name)) return fd;
                failure = EAGAIN;  // replaced while waiting: open the new file
            } else {
                failure = errno;
            }
        }
        close(fd);
        if (failure != EAGAIN && failure != EINTR) {
            errno = failure;
            return -1;
        }
    }
}

bool dbf_internal::take_shared_lock(int fd) {
    if (flock(fd, LOCK_SH | LOCK_NB) == 0) return true;
    // A file system without locks (ENOLCK, EINVAL, EOPNOTSUPP) opens the
    // table without one, as a table always opened before.
    return errno != EWOULDBLOCK && errno != EINTR && errno != EBADF;
}

DBF *dbf_internal::open_descriptor(int fd, const char *name, DBF *d) {
    d->handle = fd;
    std::strncpy(d->fname, name, sizeof d->fname - 1);  // the name is kept for reference only
    d->fname[sizeof d->fname - 1] = '\0';
    d->name_cut = std::strlen(name) >= sizeof d->fname ? 1 : 0;

    if (!read_layout(d)) return refuse(d);
    d->record = static_cast<char *>(std::malloc(static_cast<size_t>(d->head.rec_size) + 1));
    if (d->record == nullptr) return refuse(d);
    if (!load_first_record(d)) return refuse(d);

    d->bof = d->eof = d->head.last_rec == 0 ? 1 : 0;
    d->recnum = 1;
    d->memo = static_cast<char *>(std::malloc(512));  // reserved; a null memo is harmless
    return d;
}

DBF *db_open(const char *name, DBF *d) { return open_table(name, d, O_RDWR); }

DBF *db_open_read(const char *name, DBF *d) { return open_table(name, d, O_RDONLY); }

const char *db_open_reason(const DBF *d) { return d->refusal; }
