// Reading a word list whole, from a file or standard input: the one place
// where `words` reads a file that is not a table (tables go through the
// table library).
#ifndef WORDS_LIST_INPUT_H
#define WORDS_LIST_INPUT_H

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace words {

struct FreeBytes {
    void operator()(char *bytes) const { std::free(bytes); }
};

// A list's bytes, read whole.
struct ListBytes {
    std::unique_ptr<char, FreeBytes> bytes;
    size_t size = 0;
    std::string_view view() const { return {bytes.get(), size}; }
};

// Reads the list file `list`, or standard input for "-", whole; throws
// TableError naming `name` when it cannot, std::bad_alloc when there is no
// room for it.
ListBytes read_list(const std::string &list, const std::string &name);

// Reads the file `path` (another file of a list, as a dictionary's index
// beside its data) as read_list does; unset when there is no such file.
std::optional<ListBytes> read_file_if_there(const std::string &path);

}  // namespace words

#endif
