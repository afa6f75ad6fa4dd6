// The .cpg file beside a table, in which other dBASE tools name the table's
// code page in one short line: read by its name, and written with a
// replacement, as the language-driver byte is kept in the header; the new
// .cpg a kill left under its copy's name found, read and finished. The
// library stores and hands out its bytes and never interprets them. Also
// the owner and mode of a file the library opened (an open table, a .cpg),
// for a program that judges what lies beside a table.
#include "dbf.h"
#include "dbf_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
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
// regular file (a FIFO would wait for a writer), with `flags` added. The
// descriptor, or -1 with errno: EISDIR for a folder, EINVAL for any other
// file that is not a regular one.
int open_regular(const char *name, int flags = 0) {
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);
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

// The owner and mode of the file open on `fd`, of its name `name` and of
// the folder that holds that, into `status`; false with errno.
bool status_of(int fd, const char *name, DBF_FILE_STATUS &status) {
    struct stat file {}, link {}, folder {};
    if (fstat(fd, &file) != 0 || lstat(name, &link) != 0) return false;
    char *place = folder_name_of(name);
    if (place == nullptr) return false;
    const bool found = stat(place, &folder) == 0;
    const int failure = errno;
    std::free(place);
    errno = failure;
    if (!found) return false;
    status = DBF_FILE_STATUS{static_cast<uint64_t>(file.st_dev), static_cast<uint64_t>(file.st_ino),
                             static_cast<uint32_t>(file.st_uid), static_cast<uint32_t>(file.st_gid),
                             static_cast<uint32_t>(file.st_mode & 07777), static_cast<uint32_t>(link.st_uid),
                             static_cast<uint32_t>(folder.st_uid),
                             static_cast<uint32_t>(folder.st_mode & 07777)};
    return true;
}

// Reads the small file `name` whole into `buffer` as db_read_code_page does,
// its status into `status` when given; `flags` are added to the open's.
int32_t read_code_page_file(const char *name, char *buffer, size_t size, DBF_FILE_STATUS *status, int flags) {
    const int fd = open_regular(name, flags);
    if (fd < 0) return -1;
    int32_t got = read_small(fd, buffer, size);
    if (got >= 0 && status != nullptr && !status_of(fd, name, *status)) got = -1;
    const int failure = errno;
    close(fd);  // only read
    errno = failure;
    return got;
}

// Where `name` is once a symbolic link as its last part is followed, as a
// replacement follows it to make its copies beside the file (a name with
// nothing there yet stays itself); from the heap, or null with errno.
char *followed_place(const char *name) {
    struct stat st {};
    if (lstat(name, &st) != 0 || !S_ISLNK(st.st_mode)) {
        const size_t size = std::strlen(name) + 1;
        char *same = static_cast<char *>(std::malloc(size));
        if (same != nullptr) std::memcpy(same, name, size);
        return same;
    }
    char *followed = realpath(name, nullptr);
    if (followed == nullptr && errno == ENOENT) followed = new_table_place(name);
    return followed;
}

// Whether `entry`, a name in the folder of `place`, is one a replacement
// gives its copy of `place`: ".NAME.replacement-XXXXXX".
bool names_a_copy(const char *place, const char *entry) {
    const char *slash = std::strrchr(place, '/');
    const char *name = slash == nullptr ? place : slash + 1;
    constexpr const char marker[] = ".replacement-";
    const size_t name_size = std::strlen(name), marker_size = sizeof marker - 1;
    return std::strlen(entry) == 1 + name_size + marker_size + 6 && entry[0] == '.' &&
           std::strncmp(entry + 1, name, name_size) == 0 && std::strncmp(entry + 1 + name_size, marker, marker_size) == 0;
}

// The names a replacement gives its copies of `place` that are in its
// folder, each as `place`'s folder part followed by the name, sorted, from
// the heap (`names` and each of its texts); false with errno from reading
// the folder, or ENOMEM.
struct CopyNames {
    char **names = nullptr;
    size_t count = 0;
    ~CopyNames() {
        for (size_t k = 0; k < count; ++k) std::free(names[k]);
        std::free(names);
    }
};

bool copies_of(const char *place, CopyNames &copies) {
    char *folder = folder_name_of(place);
    if (folder == nullptr) return false;
    DIR *dir = opendir(folder);
    int failure = errno;
    std::free(folder);
    if (dir == nullptr) {
        errno = failure;
        return false;
    }
    const char *slash = std::strrchr(place, '/');
    const size_t folder_part = slash == nullptr ? 0 : static_cast<size_t>(slash - place) + 1;
    bool listed = true;
    for (;;) {
        errno = 0;
        const dirent *entry = readdir(dir);
        if (entry == nullptr) {
            listed = errno == 0;
            break;
        }
        if (!names_a_copy(place, entry->d_name)) continue;
        auto **more = static_cast<char **>(std::realloc(copies.names, (copies.count + 1) * sizeof(char *)));
        if (more == nullptr) {
            listed = false;
            break;
        }
        copies.names = more;
        char *name = static_cast<char *>(std::malloc(folder_part + std::strlen(entry->d_name) + 1));
        if (name == nullptr) {
            listed = false;
            break;
        }
        std::memcpy(name, place, folder_part);
        std::strcpy(name + folder_part, entry->d_name);
        copies.names[copies.count++] = name;
    }
    failure = errno;
    closedir(dir);  // only read
    errno = failure;
    std::sort(copies.names, copies.names + copies.count, [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
    return listed;
}

// The .cpg `table` has, symbolic links followed, and refuses with EBUSY when
// a copy of the table itself lies beside it: a replacement may be under
// way, whose new .cpg is no leftover. From the heap, or null with errno.
char *code_page_without_replacement(const char *table) {
    char *table_place = followed_place(table);
    if (table_place == nullptr) return nullptr;
    CopyNames table_copies;
    const bool listed = copies_of(table_place, table_copies);
    const int failure = errno;
    std::free(table_place);
    if (!listed || table_copies.count > 0) {
        errno = listed ? EBUSY : failure;
        return nullptr;
    }
    char *name = code_page_name(table);
    if (name == nullptr) return nullptr;
    char *place = followed_place(name);
    std::free(name);
    return place;
}

}  // namespace

int16_t db_file_status(const DBF *d, DBF_FILE_STATUS *status) {
    if (d->handle < 0 || d->name_cut) {
        errno = d->handle < 0 ? EBADF : ENAMETOOLONG;
        return -1;
    }
    return status_of(d->handle, d->fname, *status) ? 0 : -1;
}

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

int32_t db_read_code_page_status(const char *table, char *buffer, size_t size, DBF_FILE_STATUS *status) {
    char *name = code_page_name(table);
    if (name == nullptr) return -1;
    const int32_t got = read_code_page_file(name, buffer, size, status, 0);
    const int failure = errno;
    std::free(name);
    errno = failure;
    return got;
}

int32_t db_read_code_page(const char *table, char *buffer, size_t size) {
    return db_read_code_page_status(table, buffer, size, nullptr);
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

int32_t db_code_page_leftover(const char *table, int32_t which, char *name, size_t name_size, char *buffer, size_t size,
                              DBF_FILE_STATUS *status) {
    if (which < 0) {
        errno = EINVAL;
        return -1;
    }
    char *place = code_page_without_replacement(table);
    if (place == nullptr) return -1;
    CopyNames copies;
    const bool listed = copies_of(place, copies);
    int failure = errno;
    std::free(place);
    if (!listed) {
        errno = failure;
        return -1;
    }
    int32_t readable = 0;
    for (size_t k = 0; k < copies.count; ++k) {
        // A copy is never a link: one there is passed over, as any file that cannot be read.
        const int32_t got = read_code_page_file(copies.names[k], buffer, size, status, O_NOFOLLOW);
        if (got < 0 && errno == ERANGE) return -1;
        if (got < 0 || readable++ < which) continue;
        if (std::strlen(copies.names[k]) >= name_size) {
            errno = ERANGE;
            return -1;
        }
        std::strcpy(name, copies.names[k]);
        return got;
    }
    errno = ENOENT;
    return -1;
}

int16_t db_finish_code_page(const char *table, const char *leftover, const DBF_FILE_STATUS *as_read, int16_t keep) {
    char *place = code_page_without_replacement(table);
    if (place == nullptr) return -1;
    const char *slash = std::strrchr(place, '/');
    const size_t folder_part = slash == nullptr ? 0 : static_cast<size_t>(slash - place) + 1;
    const bool beside = std::strncmp(leftover, place, folder_part) == 0 && std::strchr(leftover + folder_part, '/') == nullptr &&
                        names_a_copy(place, leftover + folder_part);
    struct stat st {};
    int16_t result = -1;
    if (!beside) {
        errno = EINVAL;
    } else if (lstat(leftover, &st) == 0) {  // else errno from lstat: ENOENT when it went meanwhile
        const bool same = as_read == nullptr || (static_cast<uint64_t>(st.st_dev) == as_read->device &&
                                                 static_cast<uint64_t>(st.st_ino) == as_read->inode);
        if (!same)
            errno = ESTALE;
        else if ((keep != 0 ? rename(leftover, place) : unlink(leftover)) == 0)
            result = flush_folder_of(place) ? 0 : 1;
    }
    const int failure = errno;
    std::free(place);
    errno = failure;
    return result;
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
