// The .cpg file read directly (a side file, never a table), and its one
// line read and written as other dBASE tools do.
#include "code_page_file.h"

#include "encoding.h"
#include "text.h"

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace wordtable {
namespace {

// A .cpg file holds one short line; more than this is not read.
constexpr size_t most_read = 4096;

// Whether anything is there under `path` (a folder too: reading it fails,
// and says so).
bool there(const std::string &path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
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

std::string cpg_contents(std::string_view encoding) {
    const std::string name = text::canonical_encoding(encoding);
    if (name.starts_with("ISO-8859-")) return "8859" + name.substr(9);
    if (name.starts_with("cp") && all_digits(std::string_view(name).substr(2))) return name.substr(2);
    return name;
}

std::optional<std::string> cpg_encoding(std::string_view contents) {
    if (contents.starts_with("\xEF\xBB\xBF")) contents.remove_prefix(3);
    const std::string_view line = text::trim_spaces(contents.substr(0, contents.find_first_of("\r\n")));
    if (line.empty() || !text::encoding_known(line) || !text::keeps_ascii(line)) return std::nullopt;
    return text::canonical_encoding(line);
}

}  // namespace wordtable
