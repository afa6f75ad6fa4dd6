// Creates a new, empty table file from field descriptions and opens it. The
// file is written whole in one write, as the other dBASE III tools write an
// empty table: the header, the descriptors, 0x0D and the end mark 0x1A. A
// description the dBASE III tools would not take is refused before any file
// exists.
#include "dbf.h"
#include "dbf_internal.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

using namespace dbf_internal;

namespace {

constexpr int max_fields = 254;
constexpr size_t max_name_length = 10;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A letter, then letters, digits and underscores: what dBASE III takes.
bool valid_name(const char *name) {
    if (name == nullptr || !is_letter(name[0])) return false;
    size_t n = 0;
    for (; name[n] != '\0'; ++n)
        if (n == max_name_length || !(is_letter(name[n]) || is_digit(name[n]) || name[n] == '_')) return false;
    return true;
}

bool same_name(const char *a, const char *b) {
    for (; *a != '\0' || *b != '\0'; ++a, ++b) {
        const char ua = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 'a' + 'A') : *a;
        const char ub = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 'a' + 'A') : *b;
        if (ua != ub) return false;
    }
    return true;
}

// The widths the type can have: "C" 1 to 254, "N" 1 to 19 with room for the
// point and a digit before it when it has decimals (at most 15), "D" 8 and
// "L" 1; only "N" has decimals.
bool valid_width(const DBF_FIELD &f) {
    switch (f.type) {
    case 'C': return f.width >= 1 && f.width <= 254 && f.decimals == 0;
    case 'N': return f.width >= 1 && f.width <= 19 && f.decimals <= 15 && (f.decimals == 0 || f.decimals + 2 <= f.width);
    case 'D': return f.width == 8 && f.decimals == 0;
    case 'L': return f.width == 1 && f.decimals == 0;
    default: return false;
    }
}

bool valid_fields(const DBF_FIELD *fields, uint16_t count) {
    if (fields == nullptr || count == 0 || count > max_fields) return false;
    int width = 1;
    for (uint16_t k = 0; k < count; ++k) {
        if (!valid_name(fields[k].name) || !valid_width(fields[k])) return false;
        for (uint16_t j = 0; j < k; ++j)
            if (same_name(fields[j].name, fields[k].name)) return false;
        width += fields[k].width;
    }
    return width <= max_record_width;
}

// Today's date as the header holds it: years since 1900, month, day.
void today(uint8_t ymd[3]) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == -1 || localtime_r(&now, &local) == nullptr) local = std::tm{};
    ymd[0] = static_cast<uint8_t>(local.tm_year);
    ymd[1] = static_cast<uint8_t>(local.tm_mon + 1);
    ymd[2] = static_cast<uint8_t>(local.tm_mday);
}

// The bytes of the empty table; returns their number.
size_t empty_table(const DBF_FIELD *fields, uint16_t count, unsigned char *out) {
    DBF_HEADER head{};
    head.signature = 0x03;  // dBASE III without memo
    today(head.ymd);
    head.data_off = static_cast<int16_t>(header_size + descriptor_size * count + 1);
    head.rec_size = 1;
    for (uint16_t k = 0; k < count; ++k) head.rec_size = static_cast<int16_t>(head.rec_size + fields[k].width);
    encode_header(head, out);

    unsigned char *descriptor = out + header_size;
    for (uint16_t k = 0; k < count; ++k, descriptor += descriptor_size) {
        DBF_STRUCT field{};
        std::memcpy(field.name, fields[k].name, std::strlen(fields[k].name));
        field.type = fields[k].type;
        field.left = fields[k].width;
        field.right = fields[k].decimals;
        encode_descriptor(field, descriptor);
    }
    descriptor[0] = descriptor_end;
    descriptor[1] = end_of_file_mark;
    return static_cast<size_t>(descriptor + 2 - out);
}

DBF *remove_created(const char *name, int fd) {
    const int failure = errno;
    if (fd >= 0) close(fd);
    unlink(name);
    errno = failure;
    return nullptr;
}

// Keeps errno while the descriptor goes.
void close_keeping_errno(int fd) {
    const int failure = errno;
    close(fd);
    errno = failure;
}

// Makes the file `name` with `bytes` already in it and gives its descriptor,
// the shared lock held: the file is written unnamed in the folder
// (O_TMPFILE), then linked under the name, which never replaces a file. So
// no other program sees it without its header, not even one that found the
// name taken (EEXIST) and opens it at once. -2, nothing made, where the file
// system or the system has no unnamed files or no /proc to link one by;
// else -1 with errno (EEXIST when the name is taken).
int create_named_when_written(const char *name, const unsigned char *bytes, size_t size) {
    const char *slash = std::strrchr(name, '/');
    char folder[PATH_MAX];
    const size_t folder_size = slash == nullptr || slash == name ? 1 : static_cast<size_t>(slash - name);
    if (folder_size >= sizeof folder || access("/proc/self/fd", F_OK) != 0) return -2;
    std::memcpy(folder, slash == nullptr ? "." : name, folder_size);
    folder[folder_size] = '\0';
    const int fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) return -2;
    if (!take_shared_lock(fd) || !write_at(fd, bytes, size, 0)) {
        close_keeping_errno(fd);  // unnamed: nothing is left behind
        return -1;
    }
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, self, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) return fd;
    close_keeping_errno(fd);
    return -1;
}

}  // namespace

DBF *db_create(const char *name, const DBF_FIELD *fields, uint16_t count, DBF *d) {
    clear_handle(d);
    if (!valid_fields(fields, count)) {
        errno = EINVAL;
        return nullptr;
    }
    unsigned char bytes[header_size + descriptor_size * max_fields + 2];
    const size_t size = empty_table(fields, count, bytes);

    int fd = create_named_when_written(name, bytes, size);
    if (fd == -1) return nullptr;
    if (fd == -2) {
        // Created under its name and written there: an open in the moment
        // between may find it without its header and refuse it.
        fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) return nullptr;
        // No other process can hold the new file exclusively: it has not been
        // there to open.
        if (!take_shared_lock(fd) || !write_at(fd, bytes, size, 0)) return remove_created(name, fd);
    }
    if (open_descriptor(fd, name, d) == nullptr) return remove_created(name, -1);
    return d;
}
