// How the word-table layer fails: one exception, whose what() is the whole
// message to show (without the program's name), with the errno of the call
// that failed where one did.
#ifndef WORDTABLE_TABLE_ERROR_H
#define WORDTABLE_TABLE_ERROR_H

#include <stdexcept>
#include <string>

namespace wordtable {

struct TableError : std::runtime_error {
    explicit TableError(const std::string &message, int errno_value = 0) : std::runtime_error(message), error(errno_value) {}
    // errno of the call that failed, where one did; EBUSY: another program
    // has the table open, so it cannot be replaced now.
    int error;
};

}  // namespace wordtable

#endif
