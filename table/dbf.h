// The table file library: one open table per DBF handle, in the dBASE III
// table layout.
//
// A table file is a 32-byte header, one 32-byte descriptor per field closed by
// the byte 0x0D, and, from the header's data offset on, fixed-width records:
// a flag byte ("*" marks a deleted record) followed by the fields in
// descriptor order. Multi-byte numbers are little-endian.
//
// Rules every operation keeps:
// - Nothing is cached. Every move reads the file and every store and append
//   writes it at once, so the file is up to date after each call.
// - After opening, the header held in the handle gives the record count that
//   moves and reads go by; an append takes the count from the file's header
//   under its lock (other programs may have appended), raises it, writes it
//   back, and the handle holds it from then on.
// - db_getd's field texts pass through the one shared buffer db_xcg, which
//   every db_getd overwrites; db_field_text reads into the caller's buffer.
// - A field is placed by the widths computed at opening. A field is `left`
//   bytes wide, but a "C" field is `left` + 256 * `right` (a long character
//   field, with the high byte of its length in the decimal byte) unless the
//   header's stored record width equals the width from the length bytes
//   alone and differs from that long reading: such a table comes from a
//   program that writes "C" fields with a decimal count (C8.2 is 8 bytes),
//   and all its "C" fields are `left` bytes wide. Reading and storing field i
//   always touch the same bytes of the record.
// - A table whose header stores a record width other than its fields' width
//   (outside the rule for "C" fields above) is read by the fields' width but
//   never written: every other reader places its records by the stored
//   width, and a record written by the fields' would land inside another.
// - Sizes: every record offset (the header length + (n - 1) * the record
//   width) is worked out in 64 bits, so a table is read, stored into,
//   rewritten, cut, copied and appended to past 2 GiB and 4 GiB as before
//   them, up to 2^31 - 1 records of at most 32767 bytes after a header of at
//   most 32767 bytes (some 64 TiB). The layout's count has 32 bits, but the
//   calls number records in int32_t and GDAL's reader takes only the count's
//   low 31 bits, so 2^31 - 1 is the most records a table counts here: an
//   append past it fails with EFBIG, and a table counting more is refused
//   at opening. The file system's own limit (or RLIMIT_FSIZE) fails an
//   append with EFBIG too, the file as it was.
// - Results are values, never exceptions: null, -1 or 0 as given below, with
//   errno as each call names it; no call lets an exception escape, and the
//   heap is used only as each call says, its exhaustion being a documented
//   failure. Only a failed write of a stored record and a failed seek before
//   db_append_blank end the process, with one line on standard error.
//
// A table stays open until db_close releases its file and buffers. Every call
// runs on the caller's thread. The locks (see db_open): an open table holds
// a shared flock(2) lock on its file for its whole life; an append holds an
// exclusive byte-range lock on the header only while it appends; a
// replacement holds the old file's flock lock exclusively until the new file
// is in place. The header is C as well as C++: the calls are C functions.
#ifndef TABLE_DBF_H
#define TABLE_DBF_H

#include <stddef.h>
#include <stdint.h>

// The calls below are what a shared build of the library exports; every
// other symbol stays inside it.
#if defined(__GNUC__) || defined(__clang__)
#define DBF_API __attribute__((visibility("default")))
#else
#define DBF_API
#endif

// The library's version, which the build takes from here: the major number
// goes up with a change that breaks a caller built against an older header
// or library, the minor one with calls added, the patch with fixes alone.
// The shared library's soname carries its own ABI number (see dbf(3)).
#define DBF_VERSION_MAJOR 2
#define DBF_VERSION_MINOR 1
#define DBF_VERSION_PATCH 0

#ifdef __cplusplus
extern "C" {
#define DBF_STATIC_ASSERT static_assert
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define DBF_STATIC_ASSERT _Static_assert
#endif

// The 32-byte file header, members in file order.
typedef struct DBF_HEADER {
    uint8_t signature;  // 0: version byte; never checked, written back as read
    uint8_t ymd[3];     // 1: date of last update, year/month/day; never refreshed
    int32_t last_rec;   // 4: record count
    int16_t data_off;   // 8: file offset of record 1 (the header length)
    int16_t rec_size;   // 10: record width; in memory the width computed at opening,
                        //     the stored one only deciding how "C" fields are read
    uint8_t pad[20];    // 12: reserved, written back as read
} DBF_HEADER;
#ifdef DBF_STATIC_ASSERT
DBF_STATIC_ASSERT(sizeof(DBF_HEADER) == 32, "the file header is 32 bytes");
DBF_STATIC_ASSERT(offsetof(DBF_HEADER, last_rec) == 4 && offsetof(DBF_HEADER, data_off) == 8 &&
                      offsetof(DBF_HEADER, rec_size) == 10 && offsetof(DBF_HEADER, pad) == 12,
                  "header members sit at their file offsets");
#endif

// One field descriptor: the 32 file bytes in file order, then `offset`.
typedef struct DBF_STRUCT {
    char name[11];      // 0: field name, zero-padded; a first byte 0x0D ends the list
    char type;          // 11: type letter "C", "N", "D", "L" or "M"
    uint8_t xtra[4];    // 12: reserved
    uint8_t left;       // 16: field length
    uint8_t right;      // 17: decimal count; of a long "C" field, the high byte of its length
    uint8_t waste[14];  // 18: reserved
    int16_t offset;     // not in the file: position of the field in the record
} DBF_STRUCT;
#ifdef DBF_STATIC_ASSERT
DBF_STATIC_ASSERT(offsetof(DBF_STRUCT, offset) == 32, "a descriptor is 32 file bytes");
#endif

// The open-table handle. The caller owns it; db_open or db_create fills it
// and db_close empties it. Its members are the library's: they stay public
// so that programs written against them still build, but programs use the
// calls (db_lastrec, db_field, db_recno, db_deleted, ...), which keep their
// meaning whatever the handle holds.
typedef struct DBF {
    DBF_HEADER head;         // header as read, rec_size as computed, last_rec as appended
    DBF_STRUCT fields[255];  // descriptors in field order; the slot after the last starts with 0x0D
    char *record;            // current record: rec_size bytes, then a zero byte
    char *memo;              // 512 bytes reserved for memo texts; unused
    int handle;              // the open file's descriptor; -1 when no file is open
    char fname[255];         // the name given to db_open (at most 254 characters kept)
    int32_t recnum;          // current record number, from 1
    int16_t bof;             // 1 when the last skip ran off the beginning
    int16_t eof;             // 1 when the last skip ran off the end
    int16_t stored_size;     // the record width the header stores (head.rec_size: the fields')
    int16_t read_only;       // 1 when opened by db_open_read: every writing call fails
    const char *refusal;     // why the last open refused the file as not a table, or null
    int16_t name_cut;        // 1 when the name given was longer than `fname` keeps
} DBF;

// The version of the library the program runs with, "MAJOR.MINOR.PATCH" as
// the DBF_VERSION_ macros of its header said: a static text, never null.
// With a shared library it may be newer than the header the program was
// built with. Cannot fail.
DBF_API const char *db_version(void);

// The shared result buffer of db_getd: at most 255 characters and a zero.
extern DBF_API char db_xcg[256];

// Opens the existing table file `name` for reading and writing (never creating
// it) into `d` and loads record 1. The record buffer (the width + 1 bytes) and
// the memo buffer come from the heap. Returns `d`, or null with `d->handle`
// -1, no buffer kept and no file left open: errno from open (ENOENT, EACCES,
// ...) when the file cannot be opened read-write (the descriptor may have
// any number), EINVAL when the file is shorter than its header, ends before
// its descriptor terminator, holds more than 254 descriptors, counts more
// than 2^31 - 1 records, gives a header length past 32767 bytes, or
// describes a record wider than 32767 bytes (see Sizes above), ENOMEM when
// the record buffer cannot be had, or errno from the read or seek that
// failed. On an empty table both flags are 1 and the record buffer holds
// spaces. Leaves the file position just past the bytes of record 1 that
// were read.
// The open table holds a shared flock(2) lock on its file until db_close. A
// program that replaces a table by renaming a new file over it holds the old
// file's lock exclusively until the new file is in place (db_begin_replace
// does so): db_open waits for that and then opens the file the name leads to
// by then. Where the file system keeps no locks, the table opens without one.
// Appends take another lock, of another kind: an exclusive fcntl(2) lock of
// the open file description (F_OFD_SETLKW) on the header's 32 bytes, from
// reading the count until the raised count is written. It never meets the
// flock lock, so programs that hold a table open for their whole life (and
// readers) append to it together, each append waiting only for another
// append in progress. Both locks are advisory and made for local file
// systems: a network file system that emulates flock(2) with byte-range
// locks makes an append wait for every other program's open. Programs that
// write a table without the library take neither lock: they are neither held
// back nor waited for.
// A file refused with EINVAL leaves a short reason in the handle, which
// db_open_reason gives.
DBF_API DBF *db_open(const char *name, DBF *d);

// Opens the existing table file `name` for reading only, as db_open does in
// every other way (the shared lock, the wait for a replacement, record 1
// loaded, the same refusals): for a table the caller may read but not write.
// Every writing call on the handle then fails with EBADF and changes nothing
// (db_append_blank, db_append_records, db_truncate, db_store,
// db_set_language); db_replace ends the process as its failed write does,
// with "DISK WRITE ERROR: Bad file descriptor"; db_writable gives 0 with
// EBADF. db_flush flushes nothing and succeeds. Returns `d`, or null as
// db_open does.
DBF_API DBF *db_open_read(const char *name, DBF *d);

// Why the last db_open, db_open_read or db_create on `d` refused the file as
// not a table (errno EINVAL): a short lower-case phrase, such as "the file
// ends before its field descriptors end", for a message of the form "not a
// dBASE III table (REASON)". Null after an open that succeeded or that failed
// for another reason. Touches nothing.
DBF_API const char *db_open_reason(const DBF *d);

// Number of fields of the open table.
DBF_API uint16_t db_fcount(const DBF *d);

// Record count held in the handle, appended records included: after an
// append, the file's count, records other programs appended included.
DBF_API int32_t db_lastrec(const DBF *d);

// Field `field` (from 0) of the open table, as the library places it.
typedef struct DBF_FIELD_INFO {
    char name[12];     // the descriptor's name, zero-terminated (11 bytes at most)
    char type;         // its type letter as stored
    int16_t width;     // the bytes the field takes in a record, by the rule for "C" fields above
    uint8_t decimals;  // the decimal count; 0 for a long "C" field, whose decimal byte is its width's high byte
    int16_t offset;    // where the field starts in a record (the flag byte is at 0)
} DBF_FIELD_INFO;

// Fills `info` with field `field`. Returns 0, or -1 with errno EINVAL for a
// field number outside 0 to the field count - 1, `info` untouched. Touches
// neither the handle nor the file.
DBF_API int16_t db_field(const DBF *d, int16_t field, DBF_FIELD_INFO *info);

// The width of every record, as opening computed it from the fields (the
// flag byte included); and the width the header stores, which other readers
// place records by (the library writes a table only where the two agree, see
// db_writable).
DBF_API int16_t db_record_width(const DBF *d);
DBF_API int16_t db_stored_width(const DBF *d);

// The current record's number, from 1 (1 on an empty table).
DBF_API int32_t db_recno(const DBF *d);

// 1 when the current record's flag byte is "*" (marked deleted), else 0.
DBF_API int16_t db_deleted(const DBF *d);

// The header's date of last update as stored: the year counted from 1900,
// the month and the day, into date[0], date[1] and date[2].
DBF_API void db_date(const DBF *d, uint8_t date[3]);

// The language-driver byte (header offset 29), which names the table's code
// page for the tools that read it (0: none named).
DBF_API uint8_t db_language(const DBF *d);

// Writes `driver` as the language-driver byte into the file's header and the
// handle. Returns 0; or -1 with the handle and the file unchanged: errno
// EBADF for a handle open for reading only, EINVAL for a table the library
// does not write (see db_writable), or errno from the write.
DBF_API int16_t db_set_language(DBF *d, uint8_t driver);

// Reads counted records `first` to `first` + `count` - 1 into `buffer`, which
// has room for `count` * db_record_width bytes: each record whole, its flag
// byte first, in file order, as db_goto would load them (bytes of a counted
// record that the file does not hold read as spaces), in one positioned read
// (a read of more than 1 GiB is split). Records past offset 2^31 - 1 are read
// too. Returns `count` (0 reads nothing); or -1 with errno: EINVAL for a
// range outside 1 to the count, a negative count or a null buffer, or errno
// from the read (`buffer` then holds what it held, or part of the records).
// Touches neither the handle (current record, record buffer, flags) nor the
// file position.
DBF_API int32_t db_read_records(const DBF *d, int32_t first, int32_t count, char *buffer);

// Writes counted records `first` to `first` + `count` - 1 from `buffer`,
// `count` * db_record_width bytes: each record whole, its flag byte first,
// over its place in the file, in one positioned write, as they are (no
// field is filled or cut: the bytes of db_read_records go back unchanged).
// A current record among them is loaded from `buffer`; the record number,
// flags, count, header and file position stay. Returns `count` (0 writes
// nothing); or -1 with the file as before, as far as the system lets it
// (the bytes overwritten, kept on the heap meanwhile, are written back and
// a file the write made longer is cut back): errno EINVAL for a range
// outside 1 to the count, a negative count, a null buffer, records that
// would begin past the end of the file (a gap before them would read as
// zero bytes) or inside the header or the descriptors, or a table the
// library does not write (see db_writable); EBADF for a handle open for
// reading only; ENOMEM when the heap has no room; or errno from the read or
// write that failed (ENOSPC too for a write that makes no progress).
DBF_API int32_t db_write_records(DBF *d, int32_t first, int32_t count, const char *buffer);

// Reads up to `size` bytes of the file from `offset`, which is at or after
// the first record (the header length), into `buffer`, counted records or
// not: the file's bytes as they are, fewer at its end. Returns the bytes
// read (0 at or past the end); or -1 with errno: EINVAL for an offset before
// the first record, a negative size or a null buffer, or errno from the
// read. Touches neither the handle nor the file position.
DBF_API int64_t db_read_bytes(const DBF *d, int64_t offset, void *buffer, int64_t size);

// What the file holds against the header's count. The end mark is the byte
// 0x1A that ends the records: right after the counted records, else the
// file's last byte when it is 0x1A and lies after them; in a file cut short,
// its last byte when it is 0x1A and the file ends inside a record, or at a
// record's start (a mark written after the records held).
typedef struct DBF_LAYOUT {
    int64_t file_size;      // the file's size in bytes
    int64_t first_record;   // where record 1 begins (the header length)
    int64_t records_held;   // counted records the file holds whole
    int64_t partial_size;   // bytes it holds of the next counted record (a partly written one), the end mark not counted
    int64_t tail_offset;    // where the counted records end, by the count: the uncounted bytes begin there
    int64_t tail_size;      // bytes from there to the end of the file (0 for a file cut short)
    int64_t end_mark;       // the end mark's offset, or -1 for none
} DBF_LAYOUT;

// Fills `layout` for the open table, reading at most two bytes of the file.
// Returns 0, or -1 with errno from fstat or the read and `layout` untouched.
// Touches neither the handle nor the file position.
DBF_API int16_t db_layout(const DBF *d, DBF_LAYOUT *layout);

// Loads record n (1 to the count) and clears both flags. Returns the record's
// file offset, with the file position there; or -1 with the record buffer,
// record number, flags and file position as before: errno EINVAL when n is
// out of range, or errno from the read or seek that failed. Offsets are 64
// bits wide: a record past 2 GiB loads as any other. Bytes of a counted
// record that the file does not hold read as spaces.
DBF_API int64_t db_goto(DBF *d, int32_t n);

// Moves by `distance` records from the current one: returns what db_goto gives
// for the target, with its errno. A target before record 1 sets bof and
// clears eof, one after the last record sets eof and clears bof; both return
// -1 with errno EINVAL and leave the current record and file position.
DBF_API int64_t db_skip(DBF *d, int32_t distance);

// The end flag and the begin flag, 1 or 0.
DBF_API int16_t db_eof(const DBF *d);
DBF_API int16_t db_bof(const DBF *d);

// Text of field `field` (from 0) of the current record, in db_xcg: "C", "N"
// and "D" fields give their stored bytes untrimmed (at most 255, cut at a zero
// byte); "L" gives "T" for a stored T, t, Y or y and "F" otherwise, an "L"
// field of no bytes included; "M", any other type and a field number out of
// range give the empty text. Touches neither the handle nor the file, and
// cannot fail.
DBF_API char *db_getd(const DBF *d, int16_t field);

// Text of field `field` (from 0) into the caller's `buffer` of `size` bytes:
// the reentrant read for programs that read many records, on any thread.
// `record` is a record as db_read_records gives it (db_record_width bytes,
// flag byte first), or null for the current record. The text is db_getd's
// without the 255-byte cut, and without its trailing spaces (a "C" field's
// filling; an "N" field keeps its leading ones): "C", "N" and "D" fields give
// their bytes up to a zero byte, the leading part of the field as it lies in
// the record, "L" gives "T" or "F", "M" and other types the empty text. At
// most `size` - 1 bytes are stored, then a zero byte; a `size` of 0 stores
// nothing (the call then only measures). Returns the text's length in bytes,
// the zero not counted: a result of `size` or more says the text was cut, at a
// byte that may lie inside a character (a buffer of the field's width + 1
// bytes never cuts). Or -1 with errno EINVAL for a field number out of range
// or a null `buffer` with a `size` above 0, nothing stored. Touches neither
// the handle nor the file, and uses no heap.
DBF_API int32_t db_field_text(const DBF *d, const char *record, int16_t field, char *buffer, size_t size);

// Copies at most n bytes of src, stopping after a zero byte, then stores one
// zero: never more than n + 1 bytes. A count of 0 or less stores only the zero.
// Cannot fail.
DBF_API void db_strncpy(char *dst, const char *src, int16_t n);

// Stores `text` into field `field` of the record buffer, filled with spaces
// to the field's width or cut to it ("N" right-justified, other types
// left-justified), then writes the whole record at its place in the file. The
// file position, record number and flags stay as they were. Does nothing for
// an "M" field; on a table without records only the buffer changes. Returns
// 0; or -1 with errno after the record buffer, and the record in the file as
// far as the system lets it, have been put back as they were before the
// store: EINVAL for a field number out of range (nothing changed), EBADF for
// a handle open for reading only (nothing changed), EINVAL for a record that
// begins inside the header or the descriptors (a header length shorter than
// the descriptor list) or a table whose stored record width differs from its
// fields' (see above), neither of which is ever written, so that the layout
// and the other tools' records survive; or errno from the write (ENOSPC,
// EFBIG, EIO, ...; ENOSPC too for a write that makes no progress). Uses no
// heap.
DBF_API int16_t db_store(DBF *d, int16_t field, const char *text);

// Stores as db_store does, but a store that fails ends the process: "DISK
// WRITE ERROR: <the error>" on standard error and a non-zero exit status,
// after the record has been put back as db_store puts it. A field number out
// of range does nothing.
DBF_API void db_replace(DBF *d, int16_t field, const char *text);

// Appends a blank record (all spaces) after the last counted record, writes
// the raised count into the header and makes the new record current, with the
// file position at its start. The append holds the append lock (see db_open),
// waiting for another append to end, and takes the count from the file's
// header under it, not from the handle: records other processes appended
// since the open are kept, the new record goes after them, and the handle's
// count becomes the file's. A file that ended with the mark 0x1A after its
// last record gets the mark again after the new one; bytes after the last
// counted record that the header does not count are overwritten. A file that
// holds fewer records than its count first gets the missing counted records
// as blanks, in the same write as the new one, so that they read afterwards
// as they read before; an end mark that stood at a record's start among them
// is overwritten and written again after the new record. The bytes the
// append overwrites and the new bytes are kept on the heap meanwhile.
// Returns 0; or -1 with the file cut back to what it was, the header, count,
// record buffer, record number and flags as before and the file position at
// the current record's place: errno EINVAL with nothing written when the
// table is not one the library writes (see db_writable), EFBIG when the count
// would pass 2^31 - 1 (see Sizes above) or the file its largest size,
// ENOMEM when the heap has no room, errno from the lock (fcntl) or from the
// read or write that failed (ENOSPC too for a write that makes no progress;
// EINVAL for a header that counts more than 2^31 - 1 records by then). A
// failed seek to the end of the file ends the process: "KESTRA FATAL ERROR:
// ..." on standard error and a non-zero exit status.
DBF_API int16_t db_append_blank(DBF *d);

// Whether the library writes the table: 1 when an append can be written; 0
// with errno EINVAL when the header's stored record width differs from its
// fields' width (db_stored_width differs from db_record_width) or its next
// record would begin inside the header or the descriptors (a header length
// shorter than the descriptor list), whoever opened it; else 0 with errno
// EBADF for a handle open for reading only. Appends to such a table fail and
// stores into it end the process. Touches neither the handle nor the file.
DBF_API int16_t db_writable(const DBF *d);

// One field of a table to create.
typedef struct DBF_FIELD {
    const char *name;  // 1 to 10 characters: a letter, then letters, digits or "_"
    char type;         // "C", "N", "D" or "L"
    uint8_t width;     // the field's length
    uint8_t decimals;  // decimal count ("N" only; 0 elsewhere)
} DBF_FIELD;

// Creates the table file `name` with the `count` fields described, never over
// an existing file, and opens it into `d` as db_open would: an empty table,
// both flags 1, the file position at the first record's place. The file
// holds the dBASE III header (version byte 0x03, today's date with the year
// counted from 1900, count 0), the descriptors, 0x0D and the end mark 0x1A;
// the handle's buffers come from the heap as db_open's. The file is written
// unnamed in its folder (O_TMPFILE) and then linked under `name`, never over
// a file, so that another program that finds the name taken and opens it at
// once never reads it without its header; where the file system has no
// unnamed files (or /proc is missing), it is made under its name and written
// there. Returns `d`, or null
// with `d->handle` -1, no buffer kept and no file left behind: errno EINVAL for a description the dBASE III tools would not take
// (no fields or more than 254; a name empty, longer than 10 characters, not
// a letter followed by letters, digits and "_", or given twice in any case;
// a type other than "C" 1 to 254 wide, "N" 1 to 19 wide with at most 15
// decimals and, when it has decimals, room for them, the point and a digit,
// "D" 8 wide or "L" 1 wide; decimals on a type other than "N"; a record
// wider than 32767 bytes), EEXIST when the file exists, ENOMEM when the
// heap has no room, or errno from the creation (EACCES, ENOENT, ...) or the
// write that failed.
DBF_API DBF *db_create(const char *name, const DBF_FIELD *fields, uint16_t count, DBF *d);

// Appends `count` records after the last counted record in a few large
// writes, then writes the raised count into the header once, under the
// append lock as db_append_blank (another process's append waits for the
// whole of it, and records appended meanwhile are kept). `texts`
// holds count * `per_record` texts, record by record; text k of a record goes
// into field k as db_replace would store it into a blank record (a null text,
// an "M" field and a text past the last field leave it blank), and fields
// from `per_record` on are spaces. The end mark and the uncounted part after
// the last counted record, and counted records the file lacks, are handled as
// by db_append_blank; the new bytes go out in pieces of a few MiB from the
// heap, and the bytes the append overwrites are kept there. Afterwards the
// last new record is current, both flags 0, the file position at its start.
// A count of 0 appends nothing and returns 0. Returns 0; or -1 with the file
// cut back to what it was, the header as before and the handle's count,
// record buffer, record number and flags unchanged, the file position at the
// current record's place: errno EINVAL for a negative count or null texts,
// EINVAL with nothing written when the table is not one the library writes
// (see db_writable), errno from the lock or the seek to the end of the file,
// EFBIG when the count would pass 2^31 - 1 (see Sizes above) or the file its
// largest size, ENOMEM when the buffers cannot be had, or the errno of the
// system call that failed (ENOSPC for a write that makes no progress).
DBF_API int16_t db_append_records(DBF *d, const char *const *texts, int32_t count, uint16_t per_record);

// Cuts the table back to its first `count` records, for mending a table
// whose count and file disagree: writes `count` into the header as its
// record count and cuts the file right after record `count`, dropping what
// follows it (uncounted records, a partly written one, an end mark), then
// writes the end mark 0x1A there when `mark` is non-zero. `count` is at most
// the records the file holds whole, uncounted ones included, or one more
// when the file ends inside that record: its missing bytes are written as
// the spaces they read as, a last byte 0x1A of the file being taken for the
// end mark of a file cut short and written over as well. Afterwards the
// current record stays when it is kept, with the file position at its
// start; otherwise the record buffer holds spaces, the record number is
// `count` (1 when it is 0), eof is 1 (bof too when `count` is 0) and the
// file position is where record `count` + 1 would begin. Returns 0; or -1 with errno: EINVAL
// with nothing written for a `count` out of that range, one whose cut would
// fall inside the header or the descriptors (a header length shorter than
// the descriptor list), or a table the library does not write (see
// db_writable), errno from the fstat or read
// that failed with nothing written, or errno from the write or ftruncate
// that failed (EBADF for a handle open only for reading, ENOSPC, EIO, ...)
// after the header and the file's bytes and size have been put back as far
// as the system lets it: the cut of the file comes last, so that no step
// that can fail follows one that cannot be undone. The handle is unchanged
// on failure. Uses no heap.
DBF_API int16_t db_truncate(DBF *d, int32_t count, int16_t mark);

// Flushes what the calls wrote to the table's file to the disk (fsync).
// Returns 0, or -1 with errno from fsync (EIO, ENOSPC, EBADF, ...). Touches
// nothing in the handle. A handle open for reading only has written
// nothing: its flush succeeds.
DBF_API int16_t db_flush(DBF *d);

// Closes the table's file and releases its buffers, leaving the handle as a
// refused db_open does: handle -1, no buffers. Also takes a handle that is in
// that state already (after a refused db_open or db_create, or a db_close),
// doing nothing and returning 0. Returns 0, or -1 with errno from close (EIO,
// ...) when closing reported an error; the handle is released either way.
DBF_API int16_t db_close(DBF *d);

// Replacing a table whole: the new table is made as a copy beside the old
// one, in the same folder, and renamed over it, so that a failure or a kill
// at any moment leaves the old table or the new one, whole.
//
//   DBF copy;
//   DBF_UNKEPT unkept;
//   DBF_REPLACEMENT *r = db_begin_replace("t.d", &copy, &unkept);
//   ... db_append_records(&copy, ...), db_truncate(&copy, ...) ...
//   db_set_code_page(r, "UTF-8", 5, &unkept);  (if the .cpg changes with it)
//   switch (db_commit_replace(r)) { 0: done; 1: done, but see errno; 2: done but
//                                   the .cpg; -1: nothing changed }
//
// While it runs, the old file is held alone: begin refuses a table that
// another program has open through the library (db_begin_replace_waiting
// tries again for a while first), and an open of the table
// meanwhile waits for the new file (see db_open). The name the table is
// opened by is followed through symbolic links: the file they lead to is
// replaced, the links stay. A hard link to the table keeps the old file: the
// rename replaces the one name. The copy is named ".NAME.replacement-XXXXXX"
// beside the table NAME (six random characters); a process killed during a
// replacement may leave it behind, and removing it loses nothing.
typedef struct DBF_REPLACEMENT DBF_REPLACEMENT;

// What begin refused to lose, when the copy cannot have the table's owner,
// group, permissions, ACL or an extended attribute.
typedef enum DBF_KEPT {
    DBF_KEPT_ALL = 0,
    DBF_KEPT_NOT_OWNER,       // only root or `owner` may own the copy
    DBF_KEPT_NOT_GROUP,       // only root or a member of `group` may give it the group
    DBF_KEPT_NOT_MODE,        // the permission bits `mode`
    DBF_KEPT_NOT_ATTRIBUTE    // the extended attribute `attribute` (an ACL: "system.posix_acl_access")
} DBF_KEPT;

typedef struct DBF_UNKEPT {
    DBF_KEPT what;
    uint32_t owner;        // the table's owner (user id)
    uint32_t group;        // the table's group (group id)
    uint32_t mode;         // the table's permission bits
    char attribute[256];   // the attribute's name, zero-terminated
    int error;             // the errno of the call that refused it
} DBF_UNKEPT;

// Begins replacing the existing table `name`: opens it read-write under the
// library's lock and takes it alone, makes the copy beside it with the
// table's owner, group, permission bits, ACL and every other extended
// attribute it can read, copies its bytes (inside the kernel, each run of
// data alone, so that holes stay holes), and opens the copy into `copy` as
// db_open would. The caller then changes the copy through the usual calls
// and ends with db_commit_replace or db_abort_replace, which close the copy:
// the caller never closes it. Returns the
// replacement, from the heap; or null with nothing changed, no copy left
// behind and `copy->handle` -1: errno EBUSY while another program has the
// table open through the library, EPERM when something of the table cannot
// be kept on the copy (`unkept`, which may be null, then says what), EINVAL
// with db_open_reason(copy) for a file that is not a table, ENOMEM, or errno
// from the call that failed (ENOENT, EACCES for a table the caller may not
// write, ENOSPC, EFBIG, ...).
DBF_API DBF_REPLACEMENT *db_begin_replace(const char *name, DBF *copy, DBF_UNKEPT *unkept);

// How db_begin_replace_waiting waits while another program has the table
// open. The callback runs on the caller's thread, between tries, and must
// return normally (no C++ exception may pass through the library).
typedef struct DBF_WAIT {
    int32_t limit_ms;   // gives up after this many milliseconds (0 or less: tries once)
    int32_t notice_ms;  // calls `waiting` once when still waiting after this many
    void (*waiting)(const char *name, void *context);  // null: says nothing
    void *context;      // handed to `waiting`
} DBF_WAIT;

// Begins replacing `name` as db_begin_replace does, but while another
// program has the table open it tries again, every 5 to 25 milliseconds
// (varied, so that two programs that began together do not keep meeting),
// until the limit has passed: then null with errno EBUSY. The library prints
// nothing: `wait->waiting` is for a message such as "NAME is locked by
// another program; waiting...". A null `wait` tries once, as
// db_begin_replace.
DBF_API DBF_REPLACEMENT *db_begin_replace_waiting(const char *name, DBF *copy, DBF_UNKEPT *unkept,
                                                  const DBF_WAIT *wait);

// Begins replacing the existing table `name` with a new table of the `count`
// fields described (db_create's rules), as db_begin_replace_waiting does
// (`wait` may be null): the table held alone, the copy beside it with the
// table's owner, group, permissions and attributes, but the copy empty, in
// the new layout, for the caller to fill from `old`: the table itself, open
// for reading only as db_open_read opens it, but without a lock of its own.
// The caller closes `old` with db_close, before or after the commit or
// abort. Returns the replacement; or null with nothing changed, no copy left
// behind and both handles without a table: errno EINVAL for fields
// db_create refuses (or as db_begin_replace says), or as db_begin_replace.
DBF_API DBF_REPLACEMENT *db_begin_reshape(const char *name, const DBF_FIELD *fields, uint16_t count, DBF *copy, DBF *old,
                                          DBF_UNKEPT *unkept, const DBF_WAIT *wait);

// Begins making the new table `name` with the `count` fields described, as
// db_create does, but beside it under the copy's name: db_commit_replace
// puts it in place only if no file has the name by then, so that a table
// made meanwhile is never overwritten. A dangling symbolic link as `name` is
// followed: the table is made where it leads. Returns the replacement; or
// null with nothing left behind: errno EEXIST when `name` exists, or as
// db_create.
DBF_API DBF_REPLACEMENT *db_begin_create(const char *name, const DBF_FIELD *fields, uint16_t count, DBF *copy);

// Puts the copy in place: flushes it to the disk, closes it, renames it over
// the table (or links the new table into place), then renames the new .cpg
// over the old one or removes the old one (after db_set_code_page), releases
// the old file's lock, so that an open waiting for it finds the new table
// and its .cpg, and flushes the folder (and the .cpg's, where that is
// another) so that the renames last. Frees the replacement, whatever it
// returns: 0 when done; 1 with errno when the new table (and .cpg) are in
// place but a folder could not be opened or flushed to the disk (EACCES for
// a folder the caller may write but not read, EIO, ...), so that a crash of
// the system may still bring the old ones back; 2 with errno when the new
// table is in place but the .cpg could not be renamed or removed: the old
// .cpg stays beside the new table (its new contents' file is removed); -1
// with errno when the copy could not be flushed, closed or put in place
// (EEXIST for a new table whose name was taken meanwhile): the table and
// the .cpg are as they were and the copy removed. A process killed between
// the table's rename and the .cpg's leaves the new table beside the old
// .cpg, and the new .cpg under its ".NAME.replacement-XXXXXX" name, which
// db_code_page_leftover finds and db_finish_code_page renames over the old
// one or removes.
DBF_API int16_t db_commit_replace(DBF_REPLACEMENT *r);

// The .cpg file beside a table, in which other dBASE tools name its code
// page in one short line ("UTF-8", "1252"): a file the library knows by its
// name and hands over as bytes, which it never interprets, as it keeps the
// language-driver byte. The .cpg of TABLE is TABLE with its extension (what
// follows the last "." of its last part, unless that part begins with it)
// replaced by ".cpg", or added: "data.d" has "data.cpg", "t" has "t.cpg";
// where only the upper-case ".CPG" is there (as tools that write upper-case
// names make it), that one.
#define DBF_CODE_PAGE_MAX 4096  // the most bytes a .cpg may hold for the library to read it

// The .cpg name of the table named `table`, into `buffer` as db_field_text
// stores a text: at most `size` - 1 bytes and a zero. Returns the name's
// length (a result of `size` or more: cut); or -1 with errno ENOMEM.
DBF_API int32_t db_code_page_name(const char *table, char *buffer, size_t size);

// Reads the .cpg of the table named `table` whole into `buffer`, then a zero
// byte. Returns the bytes read (0 for an empty file); or -1 with errno: ENOENT
// when there is none, EISDIR for a folder, EINVAL for any other file that is
// not a regular one (read, a FIFO would wait), EFBIG for one longer than
// DBF_CODE_PAGE_MAX bytes, ERANGE for a `size` of no room for its bytes and
// the zero, ENOMEM, or errno from the open or the read (EACCES, EIO, ...).
// `buffer` holds nothing meaningful after a failure. For a table about to be
// made too: the table need not exist.
DBF_API int32_t db_read_code_page(const char *table, char *buffer, size_t size);

// Reads the .cpg of the open table `d`, by the name it was opened by, as
// db_read_code_page does; also EBADF for a handle with no table and
// ENAMETOOLONG for one opened by a name longer than its `fname` keeps.
DBF_API int32_t db_code_page(const DBF *d, char *buffer, size_t size);

// Who owns a file the library opened and who may write it, for a program
// that judges a file beside a table before it uses it: taken from the open
// file itself (fstat), so that it is the file read, whatever the name
// leads to meanwhile; and the folder that holds the name it was opened by.
typedef struct DBF_FILE_STATUS {
    uint64_t device;        // the file's device and inode number: which file it is
    uint64_t inode;
    uint32_t owner;         // its owner (user id)
    uint32_t group;         // its group (group id)
    uint32_t mode;          // its permission bits (st_mode & 07777: 020 the group, 02 others may write)
    uint32_t name_owner;    // the owner of its name now: of a symbolic link, the link's
    uint32_t folder_owner;  // the owner of the folder that holds its name
    uint32_t folder_mode;   // that folder's permission bits (01000: sticky)
} DBF_FILE_STATUS;

// The status of the open table `d`'s file, its folder the one of the name
// it was opened by. Returns 0; or -1 with errno: EBADF for a handle with no
// table, ENAMETOOLONG for one opened by a name longer than its `fname`
// keeps, or errno from fstat, from the lstat of the name (ENOENT when it is
// gone) or from the stat of the folder. Touches neither the handle nor the
// file.
DBF_API int16_t db_file_status(const DBF *d, DBF_FILE_STATUS *status);

// Reads the .cpg of the table named `table` as db_read_code_page does, and
// the status of the file it read into `status` (which may be null), as
// db_file_status gives one; also -1 with errno from fstat or from the stat
// of its folder.
DBF_API int32_t db_read_code_page_status(const char *table, char *buffer, size_t size, DBF_FILE_STATUS *status);

// A replacement killed between the table's rename and the .cpg's (see
// db_commit_replace) leaves the new .cpg beside the old one under its
// copy's name, ".NAME.cpg.replacement-XXXXXX". These two calls find such a
// leftover and finish it: renamed over the .cpg (the rename the commit
// did not make) or removed. The program decides which (whether the table
// is in the encoding it names); the library never interprets its bytes.
//
// Finds the `which`-th (from 0, in the order of their names) leftover of
// the table `table`'s .cpg, in the folder of that .cpg (where a symbolic
// link as its name leads, as db_set_code_page follows it), that reads as a
// .cpg: a regular file, no symbolic link (a copy is never one), of at most
// DBF_CODE_PAGE_MAX bytes, that the caller may read; others are passed
// over. Its name goes into `name` (`name_size` bytes of room for it and a
// zero: the .cpg's folder as its name gives it, then the copy's name), its
// bytes into `buffer` and a zero byte, as db_read_code_page reads them, and
// its status into `status` (which may be null), as db_file_status gives
// one. Returns the bytes read; or -1 with errno: ENOENT when there is no
// `which`-th one (none at all for 0), EINVAL for a negative `which`, EBUSY when a copy of the table itself
// lies beside it (a replacement may be under way, whose new .cpg is no
// leftover: none is given while it is there), ERANGE for a `name_size` or
// `size` of no room, ENOMEM, or errno from reading the folder (EACCES,
// ...). Changes no file.
DBF_API int32_t db_code_page_leftover(const char *table, int32_t which, char *name, size_t name_size, char *buffer,
                                      size_t size, DBF_FILE_STATUS *status);

// Finishes the leftover `leftover` (a name db_code_page_leftover gave) of
// the table `table`'s .cpg: `keep` non-zero renames it over the .cpg, 0
// removes it; then flushes the folder to the disk, so that the change lasts.
// `as_read` (which may be null) is the status db_code_page_leftover gave:
// a file under the name that is not that one any more (another put there
// meanwhile) is left alone. Returns 0 when done; 1 with errno when done but
// the folder could not be flushed, so that a crash of the system may still
// bring the leftover back; or -1 with errno and no file changed: EINVAL
// when `leftover` is no name of a leftover of that .cpg, EBUSY as
// db_code_page_leftover, ESTALE when the file is not the one `as_read`
// says, ENOENT when it is gone, or errno from the rename or removal
// (EACCES, EISDIR for a folder in the .cpg's place, ...).
DBF_API int16_t db_finish_code_page(const char *table, const char *leftover, const DBF_FILE_STATUS *as_read, int16_t keep);

// Makes `bytes` (`size` of them, at most DBF_CODE_PAGE_MAX) the contents of
// the table's .cpg once db_commit_replace puts the table in place; null
// `bytes` (and a `size` of 0) removes it instead. The .cpg's name is the one
// db_code_page_name gives for the name begin was given, its symbolic links
// followed as the table's are. The new .cpg is written and flushed at once
// beside the old one, under the name ".NAME.replacement-XXXXXX", with the old
// one's owner, group, permission bits, ACL and other extended attributes kept
// or refused as db_begin_replace keeps the table's; a new .cpg where there was
// none gets the table's (the new table's for db_begin_create). Called again,
// the last call counts. Returns 0; or -1 with the replacement as before and no
// file changed: EINVAL for a `size` above DBF_CODE_PAGE_MAX or null bytes with
// a `size`, EISDIR or EINVAL for an old .cpg that is a folder or another file
// that is not a regular one, EPERM with `unkept` (which may be null) saying
// what of the old .cpg cannot be kept, or errno from the call that failed
// (EACCES, ENOSPC, ...).
DBF_API int16_t db_set_code_page(DBF_REPLACEMENT *r, const char *bytes, size_t size, DBF_UNKEPT *unkept);

// Gives up a replacement: closes and removes the copy and releases the
// table, unchanged. Frees the replacement. Returns 0, or -1 with errno when
// the copy could not be removed.
DBF_API int16_t db_abort_replace(DBF_REPLACEMENT *r);

#undef DBF_STATIC_ASSERT
#undef DBF_API

#ifdef __cplusplus
}
#endif

#endif
