// The .cpg file beside a table, in which other dBASE tools name the table's
// encoding in one short line: found and read through the table library
// (db_code_page_name, db_read_code_page), for every program that learns a
// table's encoding.
#ifndef TEXT_CODE_PAGE_FILE_H
#define TEXT_CODE_PAGE_FILE_H

#include <optional>
#include <string>

namespace text {

// The .cpg file of `table`: the table's name with ".cpg" for its extension
// ("data.d": "data.cpg", "t": "t.cpg"), or with ".CPG" where only that one
// is there, as tools that write upper-case names make it.
std::string code_page_file_path(const std::string &table);

// What reading the .cpg file of a table gave: its bytes, nothing when there
// is no such file, or the errno of a failure (EINVAL for one that is not a
// regular file, EFBIG for one longer than the library reads).
struct CodePageFile {
    std::optional<std::string> contents;
    int error = 0;
};

CodePageFile read_code_page_file_of(const std::string &table);

}  // namespace text

#endif
