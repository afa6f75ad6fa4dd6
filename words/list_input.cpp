#include "list_input.h"

#include "large_room.h"
#include "word_table.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace words {
namespace {

// Reads `fd` to its end into room for `expected` bytes and one more, so
// that a file of that size takes one read and the one that finds its end;
// the room doubles for anything longer.
ListBytes read_all(int fd, const std::string &name, size_t expected) {
    ListBytes list;
    size_t room = 0;
    for (;;) {
        if (list.size == room) {
            const bool first = room == 0;
            room = first ? expected + 1 : 2 * room;
            char *grown = static_cast<char *>(first ? wordtable::large_room(room) : std::realloc(list.bytes.get(), room));
            if (grown == nullptr) throw std::bad_alloc();  // reported as the list's
            static_cast<void>(list.bytes.release());
            list.bytes.reset(grown);
        }
        const ssize_t got = read(fd, list.bytes.get() + list.size, room - list.size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw wordtable::TableError{name + ": cannot read: " + std::strerror(errno)};
        if (got == 0) return list;
        list.size += static_cast<size_t>(got);
    }
}

// The size to expect of what `fd` reads: a regular file's, else a guess.
size_t expected_size(int fd) {
    struct stat st {};
    constexpr size_t guess = size_t{1} << 16;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : guess;
}

ListBytes read_opened(int fd, const std::string &name) {
    try {
        ListBytes bytes = read_all(fd, name, expected_size(fd));
        close(fd);  // read-only: nothing that closing could lose
        return bytes;
    } catch (...) {
        close(fd);
        throw;
    }
}

}  // namespace

ListBytes read_list(const std::string &list, const std::string &name) {
    if (list == "-") return read_all(STDIN_FILENO, name, expected_size(STDIN_FILENO));
    const int fd = open(list.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw wordtable::TableError{name + ": cannot read: " + std::strerror(errno)};
    return read_opened(fd, name);
}

std::optional<ListBytes> read_file_if_there(const std::string &path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return std::nullopt;
    if (fd < 0) throw wordtable::TableError{path + ": cannot read: " + std::strerror(errno)};
    return read_opened(fd, path);
}

}  // namespace words
