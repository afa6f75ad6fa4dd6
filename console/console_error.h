// How the console layer fails: one exception, whose what() is the whole
// message to show, with the errno of the call that failed.
#ifndef CONSOLE_CONSOLE_ERROR_H
#define CONSOLE_CONSOLE_ERROR_H

#include <stdexcept>
#include <string>

namespace console {

struct ConsoleError : std::runtime_error {
    ConsoleError(const std::string &message, int errno_value) : std::runtime_error(message), error(errno_value) {}
    int error;  // errno of the failed call
};

}  // namespace console

#endif
