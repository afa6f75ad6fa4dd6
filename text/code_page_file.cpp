/*
 * Wraps the table library's buffer-and-length calls for a .cpg file in strings cut to the length
 * returned.
 */
#include "code_page_file.h"

#include "dbf.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace text {

std::string code_page_file_path(const std::string &table) {
    const int32_t size = db_code_page_name(table.c_str(), nullptr, 0);
    if (size < 0) throw std::bad_alloc();
    std::string name(static_cast<size_t>(size), '\0');
    // The size passed counts the terminating zero that std::string keeps past its characters.
    const int32_t filled = db_code_page_name(table.c_str(), name.data(), name.size() + 1);
    // A failed second call gives an empty name; a longer result is cut to the buffer.
    name.resize(std::min(name.size(), static_cast<size_t>(std::max(filled, 0))));
    return name;
}

CodePageFile read_code_page_file_of(const std::string &table) {
    std::string contents(DBF_CODE_PAGE_MAX + 1, '\0');
    const int32_t got = db_read_code_page(table.c_str(), contents.data(), contents.size());
    // A missing file is no error: no contents, error 0.
    if (got < 0) return {std::nullopt, errno == ENOENT ? 0 : errno};
    contents.resize(static_cast<size_t>(got));
    return {std::move(contents), 0};
}

}  // namespace text
