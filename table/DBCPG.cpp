// The .cpg file beside a table, in which other dBASE tools name the table's
// code page in one short line: read by its name, and written with a
// replacement, as the language-driver byte is kept in the header. The
// library stores and hands out its bytes and never interprets them.
#include "dbf.h"
#include "dbf_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dbf_internal;

namespace {

// Whether anything is there under `path`, a dangling symbolic link too.
bool there(const char *path) {
    struct stat st {};
    return lstat(path, &st) == 0;
}

// Where the extension of `path`'s last part begins, or its end when it has
// none: a name's first character, "." and ".." begin none.
size_t extension_at(const char *path, size_t size) {
    const char *slash = std::strrchr(path, '/');
    const size_t name = slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
    const char *dot = std::strrchr(path + name, '.');
    const bool special = (size - name == 1 && path[name] == '.') || (size - name == 2 && path[name] == '.' && path[name + 1] == '.');
    return dot == nullptr || dot == path + name || special ? size : static_cast<size_t>(dot - path);
}

// The .cpg name of `table` with the given extension, from the heap; null with
// errno ENOMEM.
char *with_extension(const char *table, const char *extension) {
    const size_t size = std::strlen(table);
    const size_t stem = extension_at(table, size);
    const size_t ext = std::strlen(extension);
    char *name = static_cast<char *>(std::malloc(stem + ext + 1));
    if (name == nullptr) return nullptr;
    std::memcpy(name, table, stem);
    std::memcpy(name + stem, extension, ext + 1);
    return name;
}

// The .cpg name of `table` by the rule of db_code_page_name, from the heap.
char *code_page_name(const char *table) {
    char *lower = with_extension(table, ".cpg");
    if (lower == nullptr || there(lower)) return lower;
    char *upper = with_extension(table, ".CPG");
    if (upper == nullptr || !there(upper)) {
        std::free(upper);
        return lower;
    }
    std::free(lower);
    return upper;
}

// Opens the .cpg file `name` for reading without waiting on what is not a
// regular file (a FIFO would wait for a writer). The descriptor, or -1 with
// errno: EISDIR for a folder, EINVAL for any other file that is not a
// regular one.
int open_regular(const char *name) {
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int failure = S_ISREG(st.st_mode) ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);  // only read
        errno = failure;
        return -1;
    }
    return fd;
}

// Reads the whole small file open on `fd` into `buffer`, then a zero byte.
int32_t read_small(int fd, char *buffer, size_t size) {
    char bytes[DBF_CODE_PAGE_MAX + 1];
    const int64_t got = read_fully_at(fd, bytes, sizeof bytes, 0);
    if (got < 0) return -1;
    if (got > DBF_CODE_PAGE_MAX) {
        errno = EFBIG;
        return -1;
    }
    if (static_cast<size_t>(got) >= size) {
        errno = ERANGE;
        return -1;
    }
    std::memcpy(buffer, bytes, static_cast<size_t>(got));
    buffer[got] = '\0';
    return static_cast<int32_t>(got);
}

// Writes all of `bytes` into the new file open on `fd` and flushes it.
bool write_flushed(int fd, const char *bytes, size_t size) {
    return (size == 0 || write_at(fd, bytes, size, 0)) && fsync(fd) == 0;
}

// The .cpg file the replacement changes, symbolic links followed as the
// table's are; from the heap, or null with errno.
char *code_page_to_change(const DBF_REPLACEMENT &r) {
    char *name = code_page_name(r.given);
    if (name == nullptr) return nullptr;
    char *followed = realpath(name, nullptr);
    if (followed == nullptr && errno == ENOENT) followed = new_table_place(name);
    const int failure = errno;
    std::free(name);
    errno = failure;
    return followed;
}

// Makes the new .cpg beside `r.cpg` with `bytes`: the old one's owner,
// group, permissions and attributes, or where there is none the table's.
bool make_new_code_page(DBF_REPLACEMENT &r, const char *bytes, size_t size, DBF_UNKEPT *unkept) {
    const int old = there(r.cpg) ? open_regular(r.cpg) : -2;
    if (old == -1) return false;
    const int fd = make_copy_beside(r.cpg, r.cpg_copy_name);
    if (fd < 0) {
        const int failure = errno;
        if (old >= 0) close(old);  // only read
        errno = failure;
        return false;
    }
    const int model = old >= 0 ? old : r.held >= 0 ? r.held : r.copy->handle;
    bool made = keep_what_the_table_has(model, fd, unkept) && write_flushed(fd, bytes, size);
    int failure = errno;
    if (old >= 0) close(old);  // only read
    if (close(fd) != 0) {
        if (made) failure = errno;
        made = false;
    }
    errno = failure;
    if (!made) static_cast<void>(remove_copy_beside(r.cpg_copy_name));
    return made;
}

}  // namespace

int32_t db_code_page_name(const char *table, char *buffer, size_t size) {
    char *name = code_page_name(table);
    if (name == nullptr) return -1;
    const size_t length = std::strlen(name);
    if (size > 0) {
        const size_t kept = length < size - 1 ? length : size - 1;
        std::memcpy(buffer, name, kept);
        buffer[kept] = '\0';
    }
    std::free(name);
    return static_cast<int32_t>(length);
}

int32_t db_read_code_page(const char *table, char *buffer, size_t size) {
    char *name = code_page_name(table);
    if (name == nullptr) return -1;
    const int fd = open_regular(name);
    std::free(name);
    if (fd < 0) return -1;
    const int32_t got = read_small(fd, buffer, size);
    const int failure = errno;
    close(fd);  // only read
    errno = failure;
    return got;
}

int32_t db_code_page(const DBF *d, char *buffer, size_t size) {
    if (d->handle < 0 || d->name_cut) {
        errno = d->handle < 0 ? EBADF : ENAMETOOLONG;
        return -1;
    }
    return db_read_code_page(d->fname, buffer, size);
}

int16_t db_set_code_page(DBF_REPLACEMENT *r, const char *bytes, size_t size, DBF_UNKEPT *unkept) {
    if (unkept != nullptr) *unkept = DBF_UNKEPT{};
    if (size > DBF_CODE_PAGE_MAX || (bytes == nullptr && size > 0)) {
        errno = EINVAL;
        return -1;
    }
    char *cpg = code_page_to_change(*r);
    if (cpg == nullptr) return -1;
    char *previous = r->cpg_copy_name;  // kept until the new one is made: a failure changes nothing
    r->cpg_copy_name = nullptr;
    char *previous_cpg = r->cpg;
    r->cpg = cpg;
    if (bytes != nullptr && !make_new_code_page(*r, bytes, size, unkept)) {
        r->cpg_copy_name = previous;
        r->cpg = previous_cpg;
        std::free(cpg);
        return -1;
    }
    static_cast<void>(remove_copy_beside(previous));
    std::free(previous_cpg);
    r->code_page = bytes != nullptr ? cpg_written : cpg_removed;
    return 0;
}

bool dbf_internal::commit_code_page(DBF_REPLACEMENT &r) {
    if (r.code_page == cpg_written) {
        if (rename(r.cpg_copy_name, r.cpg) != 0) return false;
        std::free(r.cpg_copy_name);  // in place: nothing to remove
        r.cpg_copy_name = nullptr;
        return true;
    }
    return r.code_page != cpg_removed || unlink(r.cpg) == 0 || errno == ENOENT;
}

void dbf_internal::drop_code_page(DBF_REPLACEMENT &r) {
    static_cast<void>(remove_copy_beside(r.cpg_copy_name));
    std::free(r.cpg);
    r.cpg = nullptr;
}
