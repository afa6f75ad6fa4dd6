// The floor of an import: the least work that turns the benchmark's word
// list into a durable new table. One read of the list; the finished table
// built in memory (header, two descriptors, the records, the end mark);
// one write of it to a new file beside the table; fsync; rename into place;
// fsync of the folder, so that the new name is on the disk too. Bare system
// calls, no table library: what the list's lines hold goes straight into
// the records. The list is the benchmark's own: a header line, then lines
// "WORD,MEANING" without quotes, each text at most 24 bytes, upper case.
//
//   import_floor LIST.csv TABLE
#include "little_endian.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t field_width = 24;
constexpr size_t record_width = 1 + 2 * field_width;
constexpr size_t header_length = 32 + 2 * 32 + 1;

[[noreturn]] void fail(const char *what, const std::string &path) {
    std::fprintf(stderr, "import_floor: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    std::exit(EXIT_FAILURE);
}

std::string read_list(const std::string &path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) fail("cannot open", path);
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    if (read(fd, bytes.data(), bytes.size()) != st.st_size || close(fd) != 0) fail("cannot read", path);
    return bytes;
}

// The header and the descriptors, the record count still 0.
std::string header() {
    std::string out(header_length, '\0');
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    if (localtime_r(&now, &today) == nullptr) today = std::tm{};
    out[0] = '\x03';
    out[1] = static_cast<char>(today.tm_year);
    out[2] = static_cast<char>(today.tm_mon + 1);
    out[3] = static_cast<char>(today.tm_mday);
    bench::put_le(&out[8], header_length, 2);
    bench::put_le(&out[10], record_width, 2);
    const char *names[] = {"WORD", "MEANING"};
    for (size_t k = 0; k < 2; ++k) {
        const size_t at = 32 + 32 * k;
        std::memcpy(&out[at], names[k], std::strlen(names[k]));
        out[at + 11] = 'C';
        out[at + 16] = static_cast<char>(field_width);
    }
    out[header_length - 1] = '\x0d';
    return out;
}

void put_field(std::string &table, size_t at, std::string_view text) {
    std::memcpy(&table[at], text.data(), std::min(text.size(), field_width));
}

// The header, then a record per line after the first, then the end mark.
std::string table_of(std::string_view list, const std::string &path) {
    std::string table = header();
    size_t line_start = list.find('\n') + 1;  // past the header line
    uint32_t count = 0;
    while (line_start < list.size()) {
        size_t line_end = list.find('\n', line_start);
        if (line_end == std::string_view::npos) line_end = list.size();
        const std::string_view line = list.substr(line_start, line_end - line_start);
        const size_t comma = line.find(',');
        if (comma == std::string_view::npos) {
            std::fprintf(stderr, "import_floor: %s, line %u: no comma\n", path.c_str(), count + 2);
            std::exit(EXIT_FAILURE);
        }
        const size_t at = table.size();
        table.append(record_width, ' ');
        put_field(table, at + 1, line.substr(0, comma));
        put_field(table, at + 1 + field_width, line.substr(comma + 1));
        ++count;
        line_start = line_end + 1;
    }
    bench::put_le(&table[4], count, 4);
    table.push_back('\x1a');
    return table;
}

void write_durably(const std::string &path, const std::string &bytes) {
    const std::string temporary = path + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot create", temporary);
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) fail("cannot write", temporary);
    if (fsync(fd) != 0 || close(fd) != 0) fail("cannot flush", temporary);
    if (rename(temporary.c_str(), path.c_str()) != 0) fail("cannot rename into", path);
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || fsync(dir) != 0 || close(dir) != 0) fail("cannot flush the folder", folder);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: import_floor LIST.csv TABLE\n");
        return 2;
    }
    write_durably(argv[2], table_of(read_list(argv[1]), argv[1]));
    return 0;
}
