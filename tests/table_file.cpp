/*
 * Builds table files byte by byte for the tests and reads them back. A TableSpec becomes a byte
 * string in table_bytes, which write_table hands to write_file; that puts it on disk and may keep
 * a second copy as a fuzzer seed. Header and records are built independently, so a spec can
 * describe a file whose header contradicts its contents. Failures throw, except in grow_sparse,
 * which returns false and explains itself in `why`.
 */
#include "table_file.h"

#include "test_support/little_endian.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace testing_tables {

namespace {

using test_support::put_le;

// A character field keeps the high byte of its width in the decimals byte: length 44 with decimals
// 1 is 44 + 256 = 300 bytes wide.
int width_of(const FieldSpec &f) {
    return f.type == 'C' ? f.length + 256 * f.decimals : f.length;
}

void save_bytes(const std::filesystem::path &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// With TABLE_SEED_DIR set (scripts/fuzz sets it), every file the tests write
// is also kept there, named by its content, as a starting input for the fuzzer.
void keep_as_seed(const std::string &bytes) {
    const char *dir = std::getenv("TABLE_SEED_DIR");
    if (dir == nullptr || *dir == '\0') return;
    char name[32];
    // Equal contents get the same name, so a repeated write replaces its seed instead of adding
    // another.
    std::snprintf(name, sizeof name, "test-%016zx", std::hash<std::string>{}(bytes));
    save_bytes(std::filesystem::path(dir) / name, bytes);
}

}  // namespace

std::string table_bytes(const TableSpec &spec) {
    // Starts at 1 for the flag byte before the fields: 1 + 20 + 30 + 5 = 56 for the word table.
    int width = 1;
    for (const FieldSpec &f : spec.fields) width += width_of(f);
    const int header_length = 32 * (static_cast<int>(spec.fields.size()) + 1) + 1 +
                              static_cast<int>(spec.after_terminator.size());

    std::string out;
    out.push_back(static_cast<char>(spec.signature));
    out += std::string("\x7a\x0c\x16", 3);  // 2022-12-22
    // The three overrides change only what the header claims; the descriptors and records below
    // are laid out the same whatever they say.
    put_le(out, static_cast<uint32_t>(spec.count.value_or(static_cast<int32_t>(spec.records.size()))), 4);
    put_le(out, static_cast<uint16_t>(spec.data_off.value_or(static_cast<int16_t>(header_length))), 2);
    put_le(out, static_cast<uint16_t>(spec.stored_width.value_or(static_cast<int16_t>(width))), 2);
    out.append(20, '\0');
    // The 12 bytes so far and these 20 zeros make the 32-byte header, so byte 29 already exists.
    out[29] = static_cast<char>(spec.language_driver);
    for (const FieldSpec &f : spec.fields) {
        std::string name = f.name.substr(0, 10);
        // Cut to 10 characters and padded to 11, the name always ends in a zero byte.
        name.resize(11, '\0');
        out += name;
        out.push_back(f.type);
        out.append(4, '\0');
        out.push_back(static_cast<char>(f.length));
        out.push_back(static_cast<char>(f.decimals));
        out.append(14, '\0');
    }
    out.push_back('\x0d');
    out += spec.after_terminator;
    for (const std::string &r : spec.records) out += r;
    if (spec.end_mark) out.push_back('\x1a');
    return out;
}

void write_table(const std::filesystem::path &path, const TableSpec &spec) {
    write_file(path, table_bytes(spec));
}

std::string record(const std::vector<int> &widths, const std::vector<std::string> &texts, char flag) {
    std::string out(1, flag);
    for (size_t i = 0; i < widths.size(); ++i) {
        std::string text = i < texts.size() ? texts[i] : std::string();
        // Cuts a text that is too long as well as padding a short one, so the record's width
        // depends on `widths` alone.
        text.resize(static_cast<size_t>(widths[i]), ' ');
        out += text;
    }
    return out;
}

std::string read_file(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const std::filesystem::path &path, const std::string &bytes) {
    save_bytes(path, bytes);
    keep_as_seed(bytes);
}

bool grow_sparse(const std::filesystem::path &path, int32_t count, const std::vector<std::string> &last,
                 std::string &why) {
    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0) {
        why = path.string() + ": " + std::strerror(errno);
        return false;
    }
    std::string header(12, '\0');
    bool grown = pread(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
    const int64_t first = test_support::get_le(header, 8, 2), width = test_support::get_le(header, 10, 2);
    // Computed in 64 bits: a million records of 56 bytes from offset 129 end at 56000129, where
    // the mark goes.
    const int64_t end = first + int64_t{count} * width;
    std::string counted;
    put_le(counted, static_cast<uint32_t>(count), 4);
    std::string tail;
    for (const std::string &r : last) tail += r;
    tail += '\x1a';
    const auto written = static_cast<ssize_t>(tail.size());
    // The count goes in first, then the file is stretched, leaving a gap that reads as zeros, and
    // `last` is written so that its mark is the final byte. A failure partway leaves the earlier
    // steps in place.
    grown = grown && pwrite(fd, counted.data(), counted.size(), 4) == 4 && ftruncate(fd, end + 1) == 0 &&
            pwrite(fd, tail.data(), tail.size(), end + 1 - written) == written;
    if (!grown) why = "a sparse file of " + std::to_string(end + 1) + " bytes: " + std::strerror(errno);
    close(fd);
    return grown;
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tables-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the path is taken from it afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace testing_tables
