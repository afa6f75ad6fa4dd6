// The .cpg file beside a table, in which other dBASE tools name the table's
// encoding, replaced whole right after the table (text/code_page_file.h
// reads it). Besides the list reader, the one place where `words` writes a
// file itself; no byte of a table passes here.
#ifndef WORDTABLE_CODE_PAGE_REPLACEMENT_H
#define WORDTABLE_CODE_PAGE_REPLACEMENT_H

#include <string>
#include <string_view>
#include <vector>

namespace wordtable {

// A new .cpg file on its way: written whole under a name of its own beside
// `path` (".NAME.replacement-XXXXXX"), flushed to the disk, with the old
// file's permissions, owner and group, then renamed over `path`. One that is
// never put in place is removed when it goes.
class CodePageFileReplacement {
public:
    // Throws TableError when the new file cannot be written whole or given
    // the old one's owner and group.
    CodePageFileReplacement(std::string path, std::string_view contents);
    ~CodePageFileReplacement();
    CodePageFileReplacement(const CodePageFileReplacement &) = delete;
    CodePageFileReplacement &operator=(const CodePageFileReplacement &) = delete;

    const std::string &path() const { return path_; }
    // Renames the new file over `path`: the empty text when done, else why
    // not (the new file is then removed when this goes).
    std::string put_in_place();
    // Flushes the folder after the rename, so that it lasts: the empty text
    // when done, else why not.
    std::string flush_folder() const;

private:
    std::string path_;
    std::string new_path_;  // empty once put in place
};

// The files a replacement names as its copies of `path` (a table or a .cpg
// file) beside it, ".NAME.replacement-XXXXXX", as a kill may leave them;
// sorted. Throws TableError when the folder cannot be read.
std::vector<std::string> replacement_copies(const std::string &path);

// Renames the copy `copy` over `path` and flushes the folder: the empty
// text when done, else why not.
std::string put_copy_in_place(const std::string &copy, const std::string &path);

}  // namespace wordtable

#endif
