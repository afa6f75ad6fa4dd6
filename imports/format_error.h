// A file of a kind `words import` reads that cannot be read as one: what
// is wrong, as the message after "LIST: " says it.
#ifndef IMPORTS_FORMAT_ERROR_H
#define IMPORTS_FORMAT_ERROR_H

#include <stdexcept>
#include <string>

namespace imports {

struct FormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace imports

#endif
