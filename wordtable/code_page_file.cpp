// The .cpg file through the table library, judged as every file beside a
// table is (side_file.h), and its one line read and written as other dBASE
// tools do.
#include "code_page_file.h"

#include "dbf.h"
#include "encoding.h"
#include "side_file.h"
#include "text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

namespace wordtable {
namespace {

// Turns a table's name into the path of its .cpg file, reads that file whole, and translates its
// line to an encoding name and back. Reading and meaning are kept apart: read_code_page_file_of
// hands over raw bytes or a problem, and cpg_encoding later decides what the bytes name.
// cpg_contents goes the other way, from a canonical name to the short form written into the file.
bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string code_page_file_path(std::string_view table) {
    const std::string name_of_table(table);
    const int32_t size = db_code_page_name(name_of_table.c_str(), nullptr, 0);
    if (size < 0) throw std::bad_alloc();
    std::string name(static_cast<size_t>(size), '\0');
    const int32_t filled = db_code_page_name(name_of_table.c_str(), name.data(), name.size() + 1);
    // The folder can change between the two calls, so the second result is bounded: a negative one
    // gives an empty name, a larger one keeps the size first reported.
    name.resize(std::min(name.size(), static_cast<size_t>(std::max(filled, 0))));
    return name;
}

CodePageFile read_code_page_file_of(std::string_view table) {
    const std::string table_path(table);
    std::string contents(DBF_CODE_PAGE_MAX + 1, '\0');
    DBF_FILE_STATUS status{};
    const int32_t got = db_read_code_page_status(table_path.c_str(), contents.data(), contents.size(), &status);
    if (got < 0) {
        switch (errno) {
        // A missing file gives neither contents nor a problem, so callers can tell it from a
        // refused one.
        case ENOENT: return {};
        case EINVAL: return {std::nullopt, "not a regular file"};
        case EFBIG: return {std::nullopt, "longer than a line"};
        default: return {std::nullopt, std::string("cannot read: ") + std::strerror(errno)};
        }
    }
    if (auto refusal = side_file_refusal(status, side_file_owners(table_path))) return {std::nullopt, std::move(*refusal)};
    contents.resize(static_cast<size_t>(got));
    const bool controlled = std::any_of(contents.begin(), contents.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be taken
        // for control characters.
        return (static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\n' && c != '\t') || c == 0x7F;
    });
    if (controlled) return {std::nullopt, "holds control characters"};
    return {std::move(contents), ""};
}

std::string cpg_contents(std::string_view encoding) {
    const std::string name = text::canonical_encoding(encoding);
    // The prefix is nine characters long, so "ISO-8859-15" becomes "885915".
    if (name.starts_with("ISO-8859-")) return "8859" + name.substr(9);
    if (name.starts_with("cp") && all_digits(std::string_view(name).substr(2))) return name.substr(2);
    return name;
}

std::optional<std::string> cpg_encoding(std::string_view contents) {
    if (contents.starts_with("\xEF\xBB\xBF")) contents.remove_prefix(3);
    // Only the first line counts: contents that begin with a line end name nothing, whatever
    // follows.
    const std::string_view line = text::trim_spaces(contents.substr(0, contents.find_first_of("\r\n")));
    if (line.empty() || !text::encoding_known(line) || !text::keeps_ascii(line)) return std::nullopt;
    return text::canonical_encoding(line);
}

}  // namespace wordtable
