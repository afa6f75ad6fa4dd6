// Private helpers of the table library: byte coding, field placement and the
// system-call loops that every operation shares.
#include "dbf_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace dbf_internal {

// The bytes are promoted to int before the shift, so the result is at most 65535 and the cast
// loses nothing: 0x21 0x01 gives 0x0121, or 289.
uint16_t get_le16(const unsigned char *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t get_le32(const unsigned char *p) {
    // Each byte is widened to unsigned before it is shifted; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void put_le16(unsigned char *p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put_le32(unsigned char *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The count and both lengths become signed here, so a stored length of 0x8000 reads as -32768.
// encode_header casts them back, which keeps the stored bits unchanged through a read and a write.
void decode_header(const unsigned char *bytes, DBF_HEADER &head) {
    head.signature = bytes[0];
    std::memcpy(head.ymd, bytes + 1, sizeof head.ymd);
    head.last_rec = static_cast<int32_t>(get_le32(bytes + 4));
    head.data_off = static_cast<int16_t>(get_le16(bytes + 8));
    head.rec_size = static_cast<int16_t>(get_le16(bytes + 10));
    std::memcpy(head.pad, bytes + 12, sizeof head.pad);
}

void encode_header(const DBF_HEADER &head, unsigned char *bytes) {
    bytes[0] = head.signature;
    std::memcpy(bytes + 1, head.ymd, sizeof head.ymd);
    put_le32(bytes + 4, static_cast<uint32_t>(head.last_rec));
    put_le16(bytes + 8, static_cast<uint16_t>(head.data_off));
    put_le16(bytes + 10, static_cast<uint16_t>(head.rec_size));
    std::memcpy(bytes + 12, head.pad, sizeof head.pad);
}

// Leaves `field.offset` as it was, so whoever decodes the descriptors must set it before
// field_span can use it.
void decode_descriptor(const unsigned char *bytes, DBF_STRUCT &field) {
    std::memcpy(field.name, bytes, sizeof field.name);
    field.type = static_cast<char>(bytes[11]);
    std::memcpy(field.xtra, bytes + 12, sizeof field.xtra);
    field.left = bytes[16];
    field.right = bytes[17];
    std::memcpy(field.waste, bytes + 18, sizeof field.waste);
}

void encode_descriptor(const DBF_STRUCT &field, unsigned char *bytes) {
    std::memcpy(bytes, field.name, sizeof field.name);
    bytes[11] = static_cast<unsigned char>(field.type);
    std::memcpy(bytes + 12, field.xtra, sizeof field.xtra);
    bytes[16] = field.left;
    bytes[17] = field.right;
    std::memcpy(bytes + 18, field.waste, sizeof field.waste);
}

// Records count from 1: with data starting at 97 and a width of 20, record 3 begins at 97 + 2 * 20
// = 137.
int64_t record_offset(const DBF *d, int64_t n) {
    return int64_t{d->head.data_off} + (n - 1) * int64_t{d->head.rec_size};
}

bool inside_layout(const DBF *d, int64_t at) {
    // The 1 is the end byte after the descriptors: two fields give 32 + 64 + 1 = 97, so offset 96
    // is inside and 97 is not.
    const int64_t layout_end = header_size + int64_t{descriptor_size} * db_fcount(d) + 1;
    return at < layout_end;
}

bool width_as_stored(const DBF *d) { return d->stored_size == d->head.rec_size; }

ssize_t read_at(int fd, void *buf, size_t n, int64_t at) {
    ssize_t got;
    while ((got = pread(fd, buf, n, static_cast<off_t>(at))) < 0 && errno == EINTR) {
    }
    return got;
}

int64_t read_fully_at(int fd, void *buf, int64_t n, int64_t at) {
    // Linux moves at most about 2 GiB in one call: larger reads go in pieces.
    constexpr int64_t piece = int64_t{1} << 30;
    int64_t done = 0;
    while (done < n) {
        const int64_t want = n - done < piece ? n - done : piece;
        const ssize_t got = read_at(fd, static_cast<char *>(buf) + done, static_cast<size_t>(want), at + done);
        // An error after earlier pieces still returns -1; what those pieces put in `buf` is not
        // reported.
        if (got < 0) return -1;
        if (got == 0) break;  // the file's end
        done += got;
    }
    return done;
}

// The record width must not be zero, as it divides below. The result is built in `found` and
// copied out last, so a failed read leaves `layout` untouched.
bool layout_for(const DBF *d, int64_t file_size, int64_t count, DBF_LAYOUT &layout) {
    const int64_t width = d->head.rec_size;
    const int64_t first = d->head.data_off;
    const int64_t end = first + count * width;
    DBF_LAYOUT found{file_size, first, 0, 0, end, 0, -1};
    const int64_t held_end = file_size < end ? file_size : end;
    int64_t in_records = held_end > first ? held_end - first : 0;
    // Starts as zero so that a read delivering no byte cannot pass for an end mark.
    unsigned char byte = 0;
    if (file_size < end) {
        // A file cut short: its last byte is the end mark written after the
        // records held when it ends a partly held record or stands at a
        // record's start; a last byte that completes a record is the record's.
        if (in_records > 0 && (in_records % width != 0 || width == 1)) {
            // With data at 97, width 20 and 3 records counted, a file of 138 bytes holds 41 record
            // bytes. A mark at 137 leaves 40: two whole records and no partial one.
            if (read_at(d->handle, &byte, 1, file_size - 1) < 0) return false;
            if (byte == end_of_file_mark) {
                found.end_mark = file_size - 1;
                --in_records;
            }
        }
    } else if (file_size > end) {
        found.tail_size = file_size - end;
        if (read_at(d->handle, &byte, 1, end) < 0) return false;
        if (byte == end_of_file_mark) {
            found.end_mark = end;
        } else if (found.tail_size > 1) {
            if (read_at(d->handle, &byte, 1, file_size - 1) < 0) return false;
            if (byte == end_of_file_mark) found.end_mark = file_size - 1;
        }
    }
    found.records_held = in_records / width;
    found.partial_size = in_records % width;
    layout = found;
    return true;
}

bool may_write(const DBF *d) {
    if (d->read_only == 0) return true;
    errno = EBADF;
    return false;
}

// Closes and frees nothing: whatever the handle owns must be released first, or the descriptor and
// buffers are lost.
void clear_handle(DBF *d) {
    d->handle = -1;
    d->record = d->memo = nullptr;
    d->read_only = 0;
    d->refusal = nullptr;
}

// A failure may come after some bytes were written, and those stay in the file.
bool write_at(int fd, const void *buf, size_t n, int64_t at) {
    size_t done = 0;
    while (done < n) {
        ssize_t w = pwrite(fd, static_cast<const char *>(buf) + done, n - done, static_cast<off_t>(at) + static_cast<off_t>(done));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return false;
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

// Only the descriptor is taken from `d`; `d->head` is neither read nor updated.
bool write_header(const DBF *d, const DBF_HEADER &head) {
    unsigned char bytes[header_size];
    encode_header(head, bytes);
    return write_at(d->handle, bytes, sizeof bytes, 0);
}

void fill_field(char *bytes, size_t width, char type, const char *text) {
    const size_t n = std::strlen(text);
    const size_t kept = n < width ? n : width;
    // In a width of 5, "12" in an "N" field gets a lead of 3, while "1234567" is cut to "12345"
    // with no lead. No zero byte is added.
    const size_t lead = type == 'N' ? width - kept : 0;
    std::memset(bytes, ' ', width);
    std::memcpy(bytes + lead, text, kept);
}

// The system error printed comes from errno, so nothing that may change it should run between the
// failed call and this one.
void fatal(const char *message) {
    std::perror(message);
    std::exit(EXIT_FAILURE);
}

}  // namespace dbf_internal
