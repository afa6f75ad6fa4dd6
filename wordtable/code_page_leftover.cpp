// The .cpg file's copy a kill left: found by its name, read, renamed into place.
#include "code_page_leftover.h"

#include "word_table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace wordtable {
namespace {

// A .cpg file's one line, and more than any holds.
constexpr size_t most_read = 4096;

std::string reason() { return std::strerror(errno); }

// Flushes the folder of `path` to the disk, so that a rename in it lasts:
// the empty text when done, else why not.
std::string flush_folder_of(const std::string &path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return reason();
    const bool flushed = fsync(fd) == 0;
    const std::string why = flushed ? "" : reason();
    close(fd);  // only read
    return why;
}

}  // namespace

std::vector<std::string> replacement_copies(const std::string &path) {
    const std::filesystem::path target(path);
    const std::filesystem::path parent = target.parent_path();
    const std::string prefix = "." + target.filename().string() + ".replacement-";
    std::vector<std::string> copies;
    std::error_code error;
    for (std::filesystem::directory_iterator it(parent.empty() ? "." : parent, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix)) copies.push_back((parent / name).string());
    }
    if (error) throw TableError{(parent.empty() ? std::string(".") : parent.string()) + ": cannot read: " + error.message()};
    std::sort(copies.begin(), copies.end());
    return copies;
}

CodePageFile read_copy(const std::string &copy) {
    const int fd = open(copy.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {std::nullopt, std::strerror(errno)};
    std::string bytes(most_read, '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int failure = errno;
            close(fd);  // only read
            return {std::nullopt, std::strerror(failure)};
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);  // only read
    bytes.resize(got);
    return {std::move(bytes), {}};
}

std::string put_copy_in_place(const std::string &copy, const std::string &path) {
    if (rename(copy.c_str(), path.c_str()) != 0) return reason();
    return flush_folder_of(path);
}

}  // namespace wordtable
