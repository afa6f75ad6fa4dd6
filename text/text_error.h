// How the text helpers fail: one exception, whose what() is the whole
// message to show, with the errno of the call that failed where there is one.
#ifndef TEXT_TEXT_ERROR_H
#define TEXT_TEXT_ERROR_H

#include <stdexcept>
#include <string>

namespace text {

struct TextError : std::runtime_error {
    explicit TextError(const std::string &message, int errno_value = 0) : std::runtime_error(message), error(errno_value) {}
    int error;  // errno of the failed call; 0 for a text that is not what it should be
};

}  // namespace text

#endif
