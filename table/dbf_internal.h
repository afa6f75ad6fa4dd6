// Private helpers shared by the table operations: little-endian coding of
// the header, field placement, record offsets, whole reads and writes at an
// offset, and the fatal-error exit. Nothing here is part of the interface.
#ifndef TABLE_DBF_INTERNAL_H
#define TABLE_DBF_INTERNAL_H

#include "dbf.h"

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

static_assert(sizeof(off_t) == 8, "file offsets are 64 bits wide: a table may pass 2 GiB");

namespace dbf_internal {

constexpr unsigned char descriptor_end = 0x0D;  // first byte after the last descriptor
constexpr unsigned char end_of_file_mark = 0x1A;
constexpr int header_size = 32;
constexpr int descriptor_size = 32;
// The most fields a table the library makes has, and the most bytes of such
// a table without records.
constexpr int most_fields = 254;
constexpr size_t most_new_table_bytes = header_size + descriptor_size * most_fields + 2;
constexpr int descriptor_slots = 255;
constexpr int max_record_width = 32767;  // the widest record a table may have
constexpr int max_header_length = 32767;  // the longest header a table may have
// The most records a table may count. The header's count has 32 bits, but
// the calls number records in int32_t, and GDAL's reader takes only the
// count's low 31 bits (a table of 2^31 + 1 records shows it one).
constexpr int32_t most_records = INT32_MAX;
// Where the records of the largest table end: every record offset is worked
// out in int64_t, and none can overflow it (or off_t), so that no append or
// move needs to check a position, only the count.
constexpr int64_t largest_table_end = max_header_length + int64_t{most_records} * max_record_width + 1;
static_assert(largest_table_end < INT64_MAX / 2, "every record offset fits in 64 bits");

uint16_t get_le16(const unsigned char *p);
uint32_t get_le32(const unsigned char *p);
void put_le16(unsigned char *p, uint16_t v);
void put_le32(unsigned char *p, uint32_t v);

void decode_header(const unsigned char *bytes, DBF_HEADER &head);
void encode_header(const DBF_HEADER &head, unsigned char *bytes);

// A field descriptor's 32 file bytes; `offset` is not among them.
void decode_descriptor(const unsigned char *bytes, DBF_STRUCT &field);
void encode_descriptor(const DBF_STRUCT &field, unsigned char *bytes);

// Header offset of the language-driver byte.
constexpr int language_offset = 29;

// Where field i lies in the record buffer: the offsets computed at opening.
struct FieldSpan {
    int start;
    int width;
};
// False for a field number outside 0 to the field count - 1. Inline: a
// text is measured for every field of every record a program reads.
inline bool field_span(const DBF *d, int16_t field, FieldSpan &span) {
    if (field < 0 || field >= descriptor_slots) return false;
    // Below the field count (db_fcount): no end of the descriptors up to it.
    for (int16_t n = 0; n <= field; ++n)
        if (static_cast<unsigned char>(d->fields[n].name[0]) == descriptor_end) return false;
    // Opening gives the slot after the last field the record width as its
    // offset, so every field, the last included, ends where the next begins.
    span.start = d->fields[field].offset;
    span.width = d->fields[field + 1].offset - span.start;
    return true;
}

// The text of field `field` in `record` by the rule db_getd gives, uncut:
// a "C", "N" or "D" field's bytes up to a zero byte, "T" or "F" for an "L"
// field, nothing for any other type. False for a field number out of range.
// `trailing_spaces` false: without the spaces that end it, as db_field_text gives it.
struct FieldText {
    const char *bytes;
    size_t size;
};
bool field_text(const DBF *d, const char *record, int16_t field, FieldText &text, bool trailing_spaces = true);

// File offset of record n (from 1 to the count + 1, where the next record
// goes), in 64 bits so that no count can overflow it.
int64_t record_offset(const DBF *d, int64_t n);

// True when a record at file offset `at` would begin inside the header or
// the field descriptors, as it does where the header length is shorter than
// the descriptor list. Such a record reads like any other but is never
// written: writing it would overwrite the table's own layout.
bool inside_layout(const DBF *d, int64_t at);

// True when the stored record width is the fields' width. Other readers
// place records by the stored width, so a table where it differs is read as
// the fields say but never written: a record written by the fields' width
// would land inside another as those readers see it.
bool width_as_stored(const DBF *d);

// Reads up to n bytes at offset `at` in one positioned read: a regular file
// delivers fewer only where it ends. Returns the bytes delivered, or -1 with
// errno set.
ssize_t read_at(int fd, void *buf, size_t n, int64_t at);

// Reads n bytes at offset `at`, or as many as the file holds from there: one
// positioned read for up to 1 GiB, the rest of a short read tried again
// until the file's end. Returns the bytes read, or -1 with errno set.
int64_t read_fully_at(int fd, void *buf, int64_t n, int64_t at);

// What the file of `file_size` bytes holds against `count` records, by the
// rules DBF_LAYOUT gives; reads at most two bytes. False with errno set when
// a read fails.
bool layout_for(const DBF *d, int64_t file_size, int64_t count, DBF_LAYOUT &layout);

// Writes all n bytes at offset `at`, retrying the rest of a short write.
// Returns false with errno set when the system reports an error, or with
// ENOSPC when a write makes no progress.
bool write_at(int fd, const void *buf, size_t n, int64_t at);

// The bytes of an empty table of the `count` fields described, as db_create
// writes it, into `out` (most_new_table_bytes of room); returns their
// number, or 0 with errno EINVAL for fields db_create refuses.
size_t new_table_bytes(const DBF_FIELD *fields, uint16_t count, unsigned char *out);

// Writes `head` as the file's header, as write_at does.
bool write_header(const DBF *d, const DBF_HEADER &head);

// Fills a field's `width` bytes with `text` as a store does: a numeric text
// stands right-justified, every other one left-justified, padded with spaces;
// a text longer than the field keeps its leading part.
void fill_field(char *bytes, size_t width, char type, const char *text);

// Takes a shared lock on the table file open on `fd` without waiting: true
// when it is held, or when the file system keeps no locks; false with errno
// EWOULDBLOCK while another process holds the file exclusively.
bool take_shared_lock(int fd);

// Opens `name` with `flags` (O_RDWR or O_RDONLY) under a shared lock, waiting
// while another program replaces the table and then opening what the name
// leads to by then. Returns the descriptor, or -1 with errno.
int open_shared(const char *name, int flags);

// Whether `name` still leads to the file open on `fd`.
bool still_named(int fd, const char *name);

// Makes `d` a handle without a table, as a refused open leaves it.
void clear_handle(DBF *d);

// Takes the table file open on `fd` (named `name`) into `d` as db_open does:
// the descriptor belongs to `d` from here on, and is closed when the table
// is refused (errno EINVAL with the reason in `d->refusal`, or the error of
// the call that failed).
DBF *open_descriptor(int fd, const char *name, DBF *d);

// EBADF for a handle open for reading only: true when `d` may be written.
bool may_write(const DBF *d);

// The append lock, taken for the life of the object: an exclusive lock of
// the open file description (fcntl F_OFD_SETLKW) on the header's 32 bytes,
// which holds the record count. Every append takes it before it reads the
// count and the file's size, and lets it go once the raised count is written,
// so that appends by other processes, or other handles of this one, wait and
// then land after its records. It is a byte-range lock, unrelated to the
// flock(2) lock that every open holds shared for its whole life: neither
// waits for the other. The wait lasts as long as the other append. A kernel
// or file system without such locks appends without one, as an open goes on
// without its shared lock.
class AppendLock {
public:
    explicit AppendLock(int fd);
    ~AppendLock();  // keeps errno
    AppendLock(const AppendLock &) = delete;
    AppendLock &operator=(const AppendLock &) = delete;
    // False when the lock could not be had; error() then gives fcntl's errno
    // (EBADF for a descriptor open for reading only, ...).
    bool taken() const { return error_ == 0; }
    int error() const { return error_; }

private:
    int fd_;
    bool held_;
    int error_;
};

// Fills record `index` (from 0) of an append into `record`, which holds the
// record's width of spaces; `source` is the caller's.
using RecordFiller = void (*)(const DBF *d, char *record, int32_t index, const void *source);

// Appends `count` records, each filled by `fill` (null: blank), after the last
// counted record of a table whose file is `file_size` bytes long, and writes
// the raised count into the header; the last new record becomes current. The
// caller took `lock` and found the size under it; the count is read from the
// file's header here, so that the records of another process's append since
// the handle last looked are kept. Returns 0, or -1 with errno set and the
// file and the handle as before (errno from the lock when it was not taken).
int16_t append_records(DBF *d, const AppendLock &lock, int64_t file_size, int32_t count, RecordFiller fill, const void *source);

// ---- Replacements (DBRPLACE.cpp) and the .cpg file they carry (DBCPG.cpp) ----

}  // namespace dbf_internal

struct DBF_REPLACEMENT {
    char *table;      // the file replaced or made, symbolic links followed; from the heap
    char *given;      // the name the caller gave, which the .cpg's name comes from; from the heap
    char *copy_name;  // the copy beside it, from the heap; null when there is none
    DBF *copy;
    int held;             // the old file, held alone; -1 for a new table
    int code_page;        // what the commit does to the .cpg: one of the CodePageChange values
    char *cpg;            // the .cpg file changed, symbolic links followed; from the heap
    char *cpg_copy_name;  // its new contents beside it, from the heap; null when there are none
};

namespace dbf_internal {

enum CodePageChange { cpg_kept = 0, cpg_written, cpg_removed };

// Makes a file beside `path` named ".NAME.replacement-XXXXXX" (six random
// characters), its name into `copy_name` from the heap (the name held there
// before freed). The descriptor, or -1 with errno.
int make_copy_beside(const char *path, char *&copy_name);
// Removes the file `copy_name` names (if any) and frees the name, keeping
// errno; false when it is still there.
bool remove_copy_beside(char *&copy_name);
// Gives the file open on `copy` the owner, group, extended attributes (ACL
// among them) and permission bits of the file open on `table`; false with
// errno (EPERM with `unkept`, which may be null, saying what is not kept).
bool keep_what_the_table_has(int table, int copy, DBF_UNKEPT *unkept);
// Where a new file named `name` goes, dangling symbolic links followed,
// from the heap; null with errno (EEXIST when a file has the name).
char *new_table_place(const char *name);
// Flushes the folder that holds `path` to the disk; false with errno.
bool flush_folder_of(const char *path);
// The folder that holds `path` ("." or "/" where it names none), from the
// heap; null with errno ENOMEM.
char *folder_name_of(const char *path);

// Puts the new .cpg in place, or removes the old one, after the table is in
// place. False with errno when it could not be done: the old .cpg stays.
bool commit_code_page(DBF_REPLACEMENT &r);
// Removes the new .cpg's copy, if there is one, keeping errno.
void drop_code_page(DBF_REPLACEMENT &r);

// Prints "message: <system error>" on standard error and ends the process
// with a failure status.
[[noreturn]] void fatal(const char *message);

}  // namespace dbf_internal

#endif
