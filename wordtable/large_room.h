// Room on the heap for large blocks (a word list read whole, the lookup of
// a pair index): from a size of a huge page on, aligned to one
// and given the system's advice to back it with huge pages, so that
// filling and searching it takes fewer page faults and misses of the
// address cache. Freed with std::free, grown with std::realloc.
#ifndef WORDTABLE_LARGE_ROOM_H
#define WORDTABLE_LARGE_ROOM_H

#include <cstddef>

namespace wordtable {

// `bytes` of uninitialised room, or null when the heap has none.
void *large_room(size_t bytes);

}  // namespace wordtable

#endif
