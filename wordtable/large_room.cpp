// Large blocks aligned to a huge page, with the advice to back them with
// huge pages.
#include "large_room.h"

#include <cstdlib>
#include <sys/mman.h>

namespace wordtable {

namespace {
constexpr size_t huge_page = size_t{1} << 21;
}  // namespace

void *large_room(size_t bytes) {
    if (bytes < huge_page) return std::malloc(bytes);
    const size_t rounded = (bytes + huge_page - 1) / huge_page * huge_page;  // aligned_alloc wants a multiple
    void *room = std::aligned_alloc(huge_page, rounded);
    // Advice only: without huge pages the room works the same, slower.
    if (room != nullptr) static_cast<void>(madvise(room, rounded, MADV_HUGEPAGE));
    return room;
}

}  // namespace wordtable
