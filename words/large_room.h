// Room on the heap for the large blocks of an import (a list read whole,
// the lookup of its pairs): from a size of a huge page on, aligned to one
// and given the system's advice to back it with huge pages, so that
// filling and searching it takes fewer page faults and misses of the
// address cache. Freed with std::free, grown with std::realloc.
#ifndef WORDS_LARGE_ROOM_H
#define WORDS_LARGE_ROOM_H

#include <cstddef>

namespace words {

// `bytes` of uninitialised room, or null when the heap has none.
void *large_room(size_t bytes);

}  // namespace words

#endif
