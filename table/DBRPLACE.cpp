// Replaces a table whole: a copy beside it, in the same folder, with the
// table's owner, group, permissions and extended attributes, changed by the
// caller through the usual calls, then flushed and renamed over the table;
// or a new table made beside its name and linked into place only where no
// file has the name. The old file is held alone (the exclusive half of the
// lock every open takes shared) until the new one is in place, so that no
// program goes on writing into a file that has stopped being the table. A
// kill at any moment leaves the old table or the new one, whole, and at
// most a copy whose name says what it is.
#include "dbf.h"
#include "dbf_internal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

using namespace dbf_internal;

namespace {

// The bytes of a copy the kernel cannot make go through a buffer of this size.
constexpr size_t copy_piece = size_t{1} << 20;
// Symbolic links followed to a new table's place, at most (as the system does).
constexpr int most_links = 40;

// The texts joined, from the heap; null with errno ENOMEM.
char *joined(const char *a, size_t a_size, const char *b, const char *c) {
    const size_t b_size = std::strlen(b), c_size = std::strlen(c);
    char *text = static_cast<char *>(std::malloc(a_size + b_size + c_size + 1));
    if (text == nullptr) return nullptr;
    std::memcpy(text, a, a_size);
    std::memcpy(text + a_size, b, b_size);
    std::memcpy(text + a_size + b_size, c, c_size + 1);
    return text;
}

// The folder part of `path`, and where its last part begins.
size_t folder_size(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash == nullptr ? 0 : static_cast<size_t>(slash - path);
}

// Whether the two paths lie in the same folder, as their texts say.
bool same_folder(const char *a, const char *b) {
    const size_t size = folder_size(a);
    return size == folder_size(b) && std::strncmp(a, b, size) == 0;
}

// The folder of `path` from the heap ("." or "/" where it names none).
char *folder_of(const char *path) {
    const size_t size = folder_size(path);
    const char *slash = std::strrchr(path, '/');
    if (slash == nullptr) return joined(".", 1, "", "");
    return size == 0 ? joined("/", 1, "", "") : joined(path, size, "", "");
}

DBF_REPLACEMENT *new_replacement() {
    auto *r = static_cast<DBF_REPLACEMENT *>(std::malloc(sizeof(DBF_REPLACEMENT)));
    if (r == nullptr) return nullptr;
    *r = DBF_REPLACEMENT{};
    r->held = -1;
    return r;
}

// Makes the copy's file beside the table.
int make_copy_file(DBF_REPLACEMENT &r) { return dbf_internal::make_copy_beside(r.table, r.copy_name); }

// Removes the copy, keeping errno as it was; false when it is still there.
bool remove_copy(DBF_REPLACEMENT &r) { return dbf_internal::remove_copy_beside(r.copy_name); }

// Ends a replacement: the copy closed and removed (if it is still there),
// the table let go, the replacement freed, errno kept.
void give_up(DBF_REPLACEMENT *r) {
    const int failure = errno;
    if (r->copy != nullptr) static_cast<void>(db_close(r->copy));  // the copy is thrown away: what closing lost does not matter
    static_cast<void>(remove_copy(*r));
    drop_code_page(*r);
    if (r->held >= 0) close(r->held);  // held only, never written
    std::free(r->table);
    std::free(r->given);
    std::free(r);
    errno = failure;
}

// Takes the table named `name` alone: open under the shared lock (waiting
// out a replacement), then the lock made exclusive without waiting. The name
// is followed to the file it leads to, which is what gets replaced.
bool hold_alone(const char *name, DBF_REPLACEMENT &r) {
    for (;;) {
        const int fd = open_shared(name, O_RDWR);
        if (fd < 0) return false;
        // A file system without locks goes on without one, as an open does.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            close(fd);
            errno = EBUSY;  // another program has it open through the library
            return false;
        }
        std::free(r.table);
        r.table = realpath(name, nullptr);
        if (r.table == nullptr) {
            const int failure = errno;
            close(fd);
            errno = failure;
            return false;
        }
        if (still_named(fd, r.table)) {
            r.held = fd;
            return true;
        }
        close(fd);  // replaced before it could be held: hold the new file
    }
}

// Nanoseconds on the monotonic clock.
int64_t now_ns() {
    timespec t{};
    static_cast<void>(clock_gettime(CLOCK_MONOTONIC, &t));  // the monotonic clock is always there
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// Takes the table alone as hold_alone does, trying again while another
// program has it open, for as long as `wait` allows. The pauses between
// tries vary, so that two programs that began together and both found the
// other's shared lock do not meet again at every try. `wait.waiting` is told
// once, after `wait.notice_ms`.
bool hold_alone_waiting(const char *name, DBF_REPLACEMENT &r, const DBF_WAIT *wait) {
    constexpr int64_t per_ms = 1000000;
    const int64_t start = now_ns();
    auto jitter = static_cast<uint32_t>(start) ^ (static_cast<uint32_t>(getpid()) << 12);
    bool told = false;
    for (;;) {
        if (hold_alone(name, r)) return true;
        const int64_t waited = now_ns() - start;
        if (errno != EBUSY || wait == nullptr || waited >= wait->limit_ms * per_ms) return false;
        if (!told && waited >= wait->notice_ms * per_ms && wait->waiting != nullptr) {
            wait->waiting(name, wait->context);
            told = true;
        }
        jitter = jitter * 1103515245u + 12345u;
        const int64_t pause = std::min<int64_t>((5 + (jitter >> 16) % 20) * per_ms, wait->limit_ms * per_ms - waited);
        const timespec t{static_cast<time_t>(pause / 1000000000), static_cast<long>(pause % 1000000000)};
        static_cast<void>(nanosleep(&t, nullptr));  // a signal only makes the pause shorter
        errno = EBUSY;
    }
}

bool refuse_to_lose(DBF_UNKEPT *unkept, DBF_KEPT what, const char *attribute) {
    if (unkept != nullptr) {
        unkept->what = what;
        unkept->error = errno;
        if (attribute != nullptr) std::snprintf(unkept->attribute, sizeof unkept->attribute, "%s", attribute);
    }
    errno = EPERM;
    return false;
}

// The value of attribute `name`, or the names of the attributes (each
// zero-terminated) when `name` is null, of the file open on `fd`, into
// `bytes` from the heap. -1 with errno; no attributes at all on a file
// system without them.
ssize_t attributes(int fd, const char *name, char *&bytes) {
    bytes = nullptr;
    for (;;) {
        const ssize_t size = name != nullptr ? fgetxattr(fd, name, nullptr, 0) : flistxattr(fd, nullptr, 0);
        if (size < 0) return name == nullptr && errno == ENOTSUP ? 0 : -1;
        std::free(bytes);
        bytes = static_cast<char *>(std::malloc(static_cast<size_t>(size) + 1));
        if (bytes == nullptr) return -1;
        const ssize_t got = name != nullptr ? fgetxattr(fd, name, bytes, static_cast<size_t>(size))
                                            : flistxattr(fd, bytes, static_cast<size_t>(size));
        if (got >= 0) return got;
        if (errno != ERANGE) {  // else grown meanwhile: ask again
            const int failure = errno;
            std::free(bytes);
            bytes = nullptr;
            errno = failure;
            return -1;
        }
    }
}

bool listed(const char *names, ssize_t size, const char *name) {
    for (const char *at = names; at < names + size; at += std::strlen(at) + 1)
        if (std::strcmp(at, name) == 0) return true;
    return false;
}

// Whether attribute `name` of `copy` holds `value` already.
bool holds_alike(int copy, const char *name, const char *value, ssize_t size) {
    char *held = nullptr;
    const ssize_t held_size = attributes(copy, name, held);
    const bool alike = held_size == size && std::memcmp(held, value, static_cast<size_t>(size)) == 0;
    std::free(held);
    return alike;
}

// Sets attribute `name` of `copy` to the table's value. False with errno.
bool keep_attribute(int table, int copy, const char *name, DBF_UNKEPT *unkept) {
    char *value = nullptr;
    const ssize_t size = attributes(table, name, value);
    if (size < 0) return false;
    bool kept = holds_alike(copy, name, value, size) || fsetxattr(copy, name, value, static_cast<size_t>(size), 0) == 0;
    std::free(value);
    return kept || refuse_to_lose(unkept, DBF_KEPT_NOT_ATTRIBUTE, name);
}

// Gives the copy exactly the table's extended attributes (the ACL among
// them, as "system.posix_acl_access"): those it has already and holds alike
// stay, others are set, and those the table lacks (inherited from the
// folder's default ACL, say) are removed.
bool keep_attributes(int table, int copy, DBF_UNKEPT *unkept) {
    char *wanted = nullptr, *present = nullptr;
    const ssize_t wanted_size = attributes(table, nullptr, wanted);
    const ssize_t present_size = wanted_size < 0 ? -1 : attributes(copy, nullptr, present);
    bool kept = present_size >= 0;
    for (const char *at = present; kept && at < present + present_size; at += std::strlen(at) + 1)
        if (!listed(wanted, wanted_size, at) && fremovexattr(copy, at) != 0)
            kept = refuse_to_lose(unkept, DBF_KEPT_NOT_ATTRIBUTE, at);
    for (const char *at = wanted; kept && at < wanted + wanted_size; at += std::strlen(at) + 1)
        kept = keep_attribute(table, copy, at, unkept);
    const int failure = errno;
    std::free(wanted);
    std::free(present);
    errno = failure;
    return kept;
}

// Gives the copy the table's owner, group, attributes and permission bits,
// in this order: a change of owner clears the set-user-ID bit, and an ACL
// set moves the group's bits. False with errno: EPERM with `unkept` saying
// what cannot be kept.
bool keep_all(int table, int copy, DBF_UNKEPT *unkept) {
    struct stat st {};
    struct stat made {};
    if (fstat(table, &st) != 0 || fstat(copy, &made) != 0) return false;
    if (unkept != nullptr) {
        unkept->owner = st.st_uid;
        unkept->group = st.st_gid;
        unkept->mode = st.st_mode & 07777;
    }
    if (st.st_uid != made.st_uid && fchown(copy, st.st_uid, static_cast<gid_t>(-1)) != 0)
        return refuse_to_lose(unkept, DBF_KEPT_NOT_OWNER, nullptr);
    if (st.st_gid != made.st_gid && fchown(copy, static_cast<uid_t>(-1), st.st_gid) != 0)
        return refuse_to_lose(unkept, DBF_KEPT_NOT_GROUP, nullptr);
    if (!keep_attributes(table, copy, unkept)) return false;
    const mode_t mode = st.st_mode & 07777;
    if (fchmod(copy, mode) != 0) return refuse_to_lose(unkept, DBF_KEPT_NOT_MODE, nullptr);
    // The system may drop a set-group-ID bit silently, for a group the caller is not in.
    if (fstat(copy, &made) != 0) return false;
    if ((made.st_mode & 07777) != mode) {
        errno = EPERM;
        return refuse_to_lose(unkept, DBF_KEPT_NOT_MODE, nullptr);
    }
    return true;
}

// Copies `size` bytes from offset `at` of `from` to the same offset of `to`
// through a buffer.
bool copy_through_buffer(int from, int to, int64_t at, int64_t size) {
    char *buffer = static_cast<char *>(std::malloc(copy_piece));
    if (buffer == nullptr) return false;
    bool copied = true;
    for (const int64_t end = at + size; at < end;) {
        const ssize_t got = read_at(from, buffer, static_cast<size_t>(std::min<int64_t>(copy_piece, end - at)), at);
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        if (!write_at(to, buffer, static_cast<size_t>(got), at)) {
            copied = false;
            break;
        }
        at += got;
    }
    const int failure = errno;
    std::free(buffer);
    errno = failure;
    return copied;
}

// Copies `size` bytes from offset `at` of `from` to the same offset of `to`
// inside the kernel (a shared extent, where the file system has them), or
// through a buffer where it cannot copy between the two files.
bool copy_range(int from, int to, int64_t at, int64_t size) {
    loff_t in = at, out = at;
    for (const int64_t end = at + size; in < end;) {
        const ssize_t copied = copy_file_range(from, &in, to, &out, static_cast<size_t>(end - in), 0);
        if (copied > 0) continue;
        if (copied == 0) return true;  // the file ends sooner: what it holds is copied
        if (errno == EINTR) continue;
        if (in == at && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL))
            return copy_through_buffer(from, to, at, size);
        return false;
    }
    return true;
}

// Copies every byte of the file open on `from` into the empty file `to`,
// each run of data alone, so that the holes of a sparse table stay holes
// in the copy (a file system that keeps no holes has one run).
bool copy_bytes(int from, int to) {
    struct stat st {};
    if (fstat(from, &st) != 0) return false;
    for (off_t at = 0; at < st.st_size;) {
        off_t data = lseek(from, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // a hole to the end
        if (data < 0) return false;
        const off_t hole = lseek(from, data, SEEK_HOLE);
        if (hole < 0) return false;
        if (!copy_range(from, to, data, hole - data)) return false;
        at = hole;
    }
    if (ftruncate(to, st.st_size) != 0) return false;  // a hole at the end
    // The copy starts on its way to the disk while the caller works on it,
    // so that the flush of the commit waits for less. Advice only: the
    // flush writes whatever this did not.
    static_cast<void>(sync_file_range(to, 0, 0, SYNC_FILE_RANGE_WRITE));
    return true;
}

// Where a new table named `name` goes, from the heap: the name itself, or
// where the symbolic links it is lead when the last of them points at
// nothing yet. Null with errno: EEXIST when a file has the name, ELOOP for
// links that go on and on.
char *place_for_new(const char *name) {
    char *place = joined(name, std::strlen(name), "", "");
    for (int links = 0; place != nullptr; ++links) {
        if (links > most_links) {
            errno = ELOOP;
            break;
        }
        struct stat st {};
        if (lstat(place, &st) != 0) {
            if (errno == ENOENT) return place;
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            errno = EEXIST;
            break;
        }
        char target[PATH_MAX];
        const ssize_t got = readlink(place, target, sizeof target - 1);
        if (got < 0) break;
        target[got] = '\0';
        char *next = target[0] == '/' ? joined(target, static_cast<size_t>(got), "", "")
                                      : joined(place, folder_size(place) + (std::strchr(place, '/') ? 1 : 0), target, "");
        std::free(place);
        place = next;
    }
    const int failure = errno;
    std::free(place);
    errno = failure;
    return nullptr;
}

// Puts the new table in place under its name only if no file has it by
// then: renameat2's no-replace, or where the file system lacks it a hard
// link, which never replaces a file either, and the copy's name removed.
// Returns 0, 1 with errno when the table is in place but the copy's name
// stays, or -1 with errno.
int link_new_table(const DBF_REPLACEMENT &r) {
    if (renameat2(AT_FDCWD, r.copy_name, AT_FDCWD, r.table, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    if (link(r.copy_name, r.table) != 0) return -1;
    return unlink(r.copy_name) == 0 ? 0 : 1;
}

}  // namespace

int dbf_internal::make_copy_beside(const char *path, char *&copy_name) {
    const char *slash = std::strrchr(path, '/');
    const size_t folder = slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
    std::free(copy_name);
    copy_name = nullptr;
    char *name = joined(path, folder, ".", path + folder);
    if (name == nullptr) return -1;
    char *pattern = joined(name, std::strlen(name), ".replacement-XXXXXX", "");
    std::free(name);
    if (pattern == nullptr) return -1;
    const int fd = mkostemp(pattern, O_CLOEXEC);
    if (fd < 0) {
        const int failure = errno;
        std::free(pattern);
        errno = failure;
        return -1;
    }
    copy_name = pattern;
    return fd;
}

bool dbf_internal::remove_copy_beside(char *&copy_name) {
    const int failure = errno;
    const bool removed = copy_name == nullptr || unlink(copy_name) == 0 || errno == ENOENT;
    std::free(copy_name);
    copy_name = nullptr;
    errno = failure;
    return removed;
}

bool dbf_internal::keep_what_the_table_has(int table, int copy, DBF_UNKEPT *unkept) {
    return keep_all(table, copy, unkept);
}

char *dbf_internal::new_table_place(const char *name) { return place_for_new(name); }

char *dbf_internal::folder_name_of(const char *path) { return folder_of(path); }

// Flushes the folder of `path`, so that a rename in it lasts.
bool dbf_internal::flush_folder_of(const char *path) {
    char *name = folder_of(path);
    if (name == nullptr) return false;
    const int folder = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::free(name);
    if (folder < 0) return false;
    const bool flushed = fsync(folder) == 0;
    const int failure = errno;
    close(folder);  // read only: closing loses nothing
    errno = failure;
    return flushed;
}

DBF_REPLACEMENT *db_begin_replace(const char *name, DBF *copy, DBF_UNKEPT *unkept) {
    return db_begin_replace_waiting(name, copy, unkept, nullptr);
}

namespace {

// Begins a replacement of the existing table `name`: the table held alone
// (waiting as `wait` says), the copy's file beside it with what the table
// has, filled by `fill(table, copy)` and opened into `copy`. Null with
// errno and nothing left behind when any step fails.
template <class Fill>
DBF_REPLACEMENT *begin_held_copy(const char *name, DBF *copy, DBF_UNKEPT *unkept, const DBF_WAIT *wait, Fill fill) {
    clear_handle(copy);
    if (unkept != nullptr) *unkept = DBF_UNKEPT{};
    DBF_REPLACEMENT *r = new_replacement();
    if (r == nullptr) return nullptr;
    r->given = joined(name, std::strlen(name), "", "");
    if (r->given == nullptr || !hold_alone_waiting(name, *r, wait)) {
        give_up(r);
        return nullptr;
    }
    const int fd = make_copy_file(*r);
    if (fd < 0) {
        give_up(r);
        return nullptr;
    }
    if (!keep_all(r->held, fd, unkept) || !fill(r->held, fd) || !take_shared_lock(fd)) {
        const int failure = errno;
        close(fd);  // thrown away
        errno = failure;
        give_up(r);
        return nullptr;
    }
    if (open_descriptor(fd, r->copy_name, copy) == nullptr) {  // the descriptor is closed
        give_up(r);
        return nullptr;
    }
    r->copy = copy;
    return r;
}

}  // namespace

DBF_REPLACEMENT *db_begin_replace_waiting(const char *name, DBF *copy, DBF_UNKEPT *unkept, const DBF_WAIT *wait) {
    return begin_held_copy(name, copy, unkept, wait, copy_bytes);
}

DBF_REPLACEMENT *db_begin_reshape(const char *name, const DBF_FIELD *fields, uint16_t count, DBF *copy, DBF *old,
                                  DBF_UNKEPT *unkept, const DBF_WAIT *wait) {
    clear_handle(copy);
    clear_handle(old);
    if (unkept != nullptr) *unkept = DBF_UNKEPT{};
    unsigned char bytes[most_new_table_bytes];
    const size_t size = new_table_bytes(fields, count, bytes);
    if (size == 0) return nullptr;
    DBF_REPLACEMENT *r =
        begin_held_copy(name, copy, unkept, wait, [&](int, int fd) { return write_at(fd, bytes, size, 0); });
    if (r == nullptr) return nullptr;
    // The old file, for reading only: a descriptor of its own, without a
    // lock, as the replacement holds the file alone.
    const int old_fd = open(r->table, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (old_fd < 0 || open_descriptor(old_fd, r->table, old) == nullptr) {
        const int failure = errno;
        static_cast<void>(db_abort_replace(r));  // the copy goes; what removing it says does not change the outcome
        errno = failure;
        return nullptr;
    }
    old->read_only = 1;
    return r;
}

DBF_REPLACEMENT *db_begin_create(const char *name, const DBF_FIELD *fields, uint16_t count, DBF *copy) {
    clear_handle(copy);
    DBF_REPLACEMENT *r = new_replacement();
    if (r == nullptr) return nullptr;
    r->given = joined(name, std::strlen(name), "", "");
    r->table = r->given == nullptr ? nullptr : place_for_new(name);
    if (r->table == nullptr) {
        give_up(r);
        return nullptr;
    }
    // The library creates a table only where no file is: the copy's name is
    // taken, let go and created at once, and taken anew should another file
    // come between.
    for (;;) {
        const int fd = make_copy_file(*r);
        if (fd < 0 || close(fd) != 0 || unlink(r->copy_name) != 0) {
            give_up(r);
            return nullptr;
        }
        if (db_create(r->copy_name, fields, count, copy) == copy) break;
        if (errno != EEXIST) {
            std::free(r->copy_name);  // db_create leaves no file behind
            r->copy_name = nullptr;
            give_up(r);
            return nullptr;
        }
    }
    r->copy = copy;
    return r;
}

int16_t db_commit_replace(DBF_REPLACEMENT *r) {
    if (db_flush(r->copy) != 0) {
        give_up(r);
        return -1;
    }
    DBF *copy = r->copy;
    r->copy = nullptr;
    if (db_close(copy) != 0) {
        give_up(r);
        return -1;
    }
    int16_t result = 0;
    if (r->held >= 0) {
        if (rename(r->copy_name, r->table) != 0) {
            give_up(r);
            return -1;
        }
    } else {
        result = static_cast<int16_t>(link_new_table(*r));
        if (result < 0) {
            give_up(r);
            return -1;
        }
    }
    std::free(r->copy_name);  // in place: nothing to remove
    r->copy_name = nullptr;
    // The change is made: what fails from here on is said as such.
    int failure = errno;
    if (!commit_code_page(*r)) {
        result = 2;
        failure = errno;
    }
    // Only now may an open waiting for the table go on: it finds the new
    // file, and the .cpg that goes with it.
    if (r->held >= 0) close(r->held);  // held only, never written: closing loses nothing
    r->held = -1;
    const bool cpg_elsewhere = r->code_page != cpg_kept && !same_folder(r->cpg, r->table);
    if ((!flush_folder_of(r->table) || (cpg_elsewhere && !flush_folder_of(r->cpg))) && result == 0) {
        result = 1;
        failure = errno;
    }
    give_up(r);
    errno = failure;
    return result;
}

int16_t db_abort_replace(DBF_REPLACEMENT *r) {
    if (r->copy != nullptr) static_cast<void>(db_close(r->copy));  // thrown away: what closing lost does not matter
    r->copy = nullptr;
    const bool removed = remove_copy(*r);
    give_up(r);
    return removed ? 0 : -1;
}
