// Upper-casing as word entry does it to ASCII and latin-1 text, for the tests
// that work out what a table must hold: there it changes only the letters
// a-z, byte by byte (UTF-8 text it upper-cases by whole characters).
#ifndef TESTS_TEST_SUPPORT_UPPER_CASE_H
#define TESTS_TEST_SUPPORT_UPPER_CASE_H

#include <string>

namespace test_support {

inline std::string upper_ascii(std::string text) {
    for (char &c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace test_support

#endif
