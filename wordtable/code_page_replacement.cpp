// A new .cpg file written beside the old one, flushed, and renamed over it,
// with the old one's permissions, owner and group.
#include "code_page_replacement.h"

#include "word_table.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace wordtable {
namespace {

std::string reason() { return std::strerror(errno); }

// Writes all of `bytes` to `fd`; false with errno when it cannot.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// The permission bits a new file gets from the process's umask.
mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Gives the new file `fd` the old file's permissions, owner and group, or a
// new file's permissions when there is no old one; false with errno.
bool keep_attributes(int fd, const std::string &old_path) {
    struct stat old {};
    if (stat(old_path.c_str(), &old) != 0) return errno == ENOENT && fchmod(fd, new_file_mode()) == 0;
    struct stat made {};
    if (fstat(fd, &made) != 0) return false;
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0) return false;
    return fchmod(fd, old.st_mode & 07777) == 0;
}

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

CodePageFileReplacement::CodePageFileReplacement(std::string path, std::string_view contents) : path_(std::move(path)) {
    const std::filesystem::path target(path_);
    std::string name = (target.parent_path() / ("." + target.filename().string() + ".replacement-XXXXXX")).string();
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) throw TableError{path_ + ": cannot write: " + reason()};
    new_path_ = name;
    const bool written = write_all(fd, contents) && keep_attributes(fd, path_) && fsync(fd) == 0;
    const int write_error = errno;
    if (close(fd) != 0 || !written) {
        if (!written) errno = write_error;
        const TableError error{path_ + ": cannot write: " + reason()};
        static_cast<void>(unlink(new_path_.c_str()));  // no destructor runs for a constructor that throws
        throw error;
    }
}

CodePageFileReplacement::~CodePageFileReplacement() {
    // A new file left behind by a failed removal is named in words(1) and harmless.
    if (!new_path_.empty()) static_cast<void>(unlink(new_path_.c_str()));
}

std::string CodePageFileReplacement::put_in_place() {
    if (rename(new_path_.c_str(), path_.c_str()) != 0) return reason();
    new_path_.clear();
    return "";
}

std::string CodePageFileReplacement::flush_folder() const { return flush_folder_of(path_); }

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

std::string put_copy_in_place(const std::string &copy, const std::string &path) {
    if (rename(copy.c_str(), path.c_str()) != 0) return reason();
    return flush_folder_of(path);
}

}  // namespace wordtable
