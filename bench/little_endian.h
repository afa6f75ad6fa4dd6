// Little-endian numbers in file bytes, as the table layout stores them; for
// the benchmark's programs that write or read tables without the library.
#ifndef BENCH_LITTLE_ENDIAN_H
#define BENCH_LITTLE_ENDIAN_H

#include <cstddef>
#include <cstdint>

namespace bench {

// Stores the low `bytes` bytes of `value` at `at`, lowest first.
template <typename Byte>
void put_le(Byte *at, uint32_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) at[i] = static_cast<Byte>(value >> (8 * i));
}

inline uint32_t le32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace bench

#endif
