// The .cpg file through the table library, and its one line read and
// written as other dBASE tools do.
#include "code_page_file.h"

#include "dbf.h"
#include "encoding.h"
#include "text.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

namespace wordtable {
namespace {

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
    name.resize(std::min(name.size(), static_cast<size_t>(std::max(filled, 0))));
    return name;
}

CodePageFile read_code_page_file_of(std::string_view table) {
    std::string contents(DBF_CODE_PAGE_MAX + 1, '\0');
    const int32_t got = db_read_code_page(std::string(table).c_str(), contents.data(), contents.size());
    if (got < 0) return {std::nullopt, errno == ENOENT ? 0 : errno};
    contents.resize(static_cast<size_t>(got));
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
