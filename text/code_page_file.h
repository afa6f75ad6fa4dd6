// The .cpg file beside a table, in which other dBASE tools name the table's
// encoding in one short line. A side file, no table file: read here
// directly, for every program that learns a table's encoding.
#ifndef TEXT_CODE_PAGE_FILE_H
#define TEXT_CODE_PAGE_FILE_H

#include <optional>
#include <string>
#include <string_view>

namespace text {

// The .cpg file of `table`: the table's name with ".cpg" for its extension
// ("data.d": "data.cpg", "t": "t.cpg"), or with ".CPG" where only that one
// is there, as tools that write upper-case names make it.
std::string code_page_file_path(std::string_view table);

// What reading a .cpg file gave: its first few KiB (which hold its one
// line), nothing when there is no such file, or the errno of a failure.
struct CodePageFile {
    std::optional<std::string> contents;
    int error = 0;
};

CodePageFile read_code_page_file(const std::string &path);

}  // namespace text

#endif
