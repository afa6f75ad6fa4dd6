#include "code_page_file.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace text {
namespace {

// A .cpg file holds one short line; more than this is not read.
constexpr size_t most_read = 4096;

// Whether anything is there under `path` (a folder too: reading it fails,
// and says so).
bool there(const std::string &path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace

std::string code_page_file_path(std::string_view table) {
    const std::string lower = std::filesystem::path(table).replace_extension(".cpg").string();
    const std::string upper = std::filesystem::path(table).replace_extension(".CPG").string();
    return !there(lower) && there(upper) ? upper : lower;
}

CodePageFile read_code_page_file(const std::string &path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {std::nullopt, errno == ENOENT ? 0 : errno};
    std::string contents(most_read, '\0');
    size_t got = 0;
    while (got < contents.size()) {
        const ssize_t n = read(fd, contents.data() + got, contents.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            close(fd);  // only read
            return {std::nullopt, error};
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);  // only read
    contents.resize(got);
    return {std::move(contents), 0};
}

}  // namespace text
