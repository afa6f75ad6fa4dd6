// What a file is, told by its first bytes whatever its name: the kinds of
// file `words import` reads besides text, and the kinds it can only name.
#ifndef IMPORTS_FILE_KIND_H
#define IMPORTS_FILE_KIND_H

#include <string>
#include <string_view>

namespace imports {

enum class FileKind {
    text,    // none of the others: a word list, read as text
    zip,     // a ZIP archive: a deck, a spreadsheet, a card set
    sqlite,  // an SQLite database: a collection
    xml,     // an XML document: a vocabulary document
    dictzip, // dictzip's compressed data: a dictionary's entries
    other,   // a file of another known kind, which holds no word list
};

struct Recognised {
    FileKind kind;
    std::string looks_like;  // for `other`: what it is, as "a PNG image"
};

// The kind of the file whose bytes are `bytes`, from its first ones.
Recognised recognise(std::string_view bytes);

}  // namespace imports

#endif
