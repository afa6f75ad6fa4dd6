// The .cpg file beside a table, in which other dBASE tools name the table's
// encoding in one short line: its name and its bytes through the table
// library (db_code_page_name, db_read_code_page), for every program that
// learns a table's encoding, and what its line says.
#ifndef WORDTABLE_CODE_PAGE_FILE_H
#define WORDTABLE_CODE_PAGE_FILE_H

#include <optional>
#include <string>
#include <string_view>

namespace wordtable {

// The .cpg file of `table`: the table's name with ".cpg" for its extension
// ("data.d": "data.cpg", "t": "t.cpg"), or with ".CPG" where only that one
// is there, as tools that write upper-case names make it.
std::string code_page_file_path(std::string_view table);

// What reading the .cpg file of a table gave: its bytes, nothing when there
// is no such file, or why it is not used: "not a regular file" (a FIFO
// would make a read wait), "holds control characters" (a zero byte too),
// "longer than a line" (more than the library reads), "cannot read: REASON"
// ("cannot read: Is a directory"), or what side_file_refusal says of it
// ("belongs to another user (uid 65534), not used").
struct CodePageFile {
    std::optional<std::string> contents;
    std::string problem;  // empty when there is none
};

CodePageFile read_code_page_file_of(std::string_view table);

// The encoding a .cpg file beside a table names, from its `contents` as
// other dBASE tools write them: the first line, a byte-order mark and spaces
// dropped, read by canonical_encoding. Nothing when that names no encoding
// iconv knows ("OEM", an empty file) or one no table can be in (UTF-16).
std::optional<std::string> cpg_encoding(std::string_view contents);

// What a .cpg file for a table in `encoding` holds, as other dBASE tools
// write it (one line, no line end): "UTF-8"; a code page's number ("1252",
// "850"); "8859N" for ISO-8859-N ("88591"); any other encoding by its name.
std::string cpg_contents(std::string_view encoding);

}  // namespace wordtable

#endif
