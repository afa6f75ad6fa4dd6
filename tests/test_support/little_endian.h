// Little-endian coding of the integers in a table file's header, for the
// tests that build or take apart table files byte by byte, independently of
// the library's own coding.
#ifndef TESTS_TEST_SUPPORT_LITTLE_ENDIAN_H
#define TESTS_TEST_SUPPORT_LITTLE_ENDIAN_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace test_support {

// Appends the `size` low bytes of `value`, least significant first.
inline void put_le(std::string &out, uint32_t value, size_t size) {
    for (size_t i = 0; i < size; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// The unsigned value of the `size` bytes (at most 4) at offset `at`, least
// significant first. Throws std::out_of_range when `bytes` ends before them.
inline uint32_t get_le(std::string_view bytes, size_t at, size_t size) {
    if (at > bytes.size() || bytes.size() - at < size) throw std::out_of_range("a value past the end of the bytes");
    uint32_t value = 0;
    for (size_t i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

}  // namespace test_support

#endif
