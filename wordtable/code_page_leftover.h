// The new .cpg file that a kill left under its copy's name beside a table's
// .cpg file (".NAME.cpg.replacement-XXXXXX", as the library names the copies
// of a replacement), between the table's rename and the .cpg's: found, read
// and renamed into place here. It is no table file, and no byte of a table
// passes here; the library writes every .cpg file but this one, which a
// killed replacement of its own left behind.
#ifndef WORDTABLE_CODE_PAGE_LEFTOVER_H
#define WORDTABLE_CODE_PAGE_LEFTOVER_H

#include "code_page_file.h"

#include <string>
#include <vector>

namespace wordtable {

// The files a replacement names as its copies of `path` (a table or a .cpg
// file) beside it, ".NAME.replacement-XXXXXX", as a kill may leave them;
// sorted. Throws TableError when the folder cannot be read.
std::vector<std::string> replacement_copies(const std::string &path);

// The bytes of the copy `copy` of a .cpg file (its first few KiB), or the
// errno of a failure.
CodePageFile read_copy(const std::string &copy);

// Renames the copy `copy` over `path` and flushes the folder: the empty
// text when done, else why not.
std::string put_copy_in_place(const std::string &copy, const std::string &path);

}  // namespace wordtable

#endif
