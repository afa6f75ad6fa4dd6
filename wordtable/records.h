// The one reader of a table's records in pieces: counted records read
// through the library in large pieces of whole records (db_read_records),
// for every walk through a word table or a review log, so that a start, a
// check or an import reads a large table in few calls.
#ifndef WORDTABLE_RECORDS_H
#define WORDTABLE_RECORDS_H

#include "dbf.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace wordtable {

// Bytes read at once: few calls, and a buffer that stays in the processor's
// cache.
inline constexpr int64_t piece_bytes = int64_t{1} << 18;

// Calls `take(first, count, bytes)` for pieces of counted records `from`
// to `to` (from 1) of `d` in file order: records `first` to `first` +
// `count` - 1, whole, each db_record_width bytes, its flag byte first;
// `take` gives false to stop. 0, or -1 with errno from the read that
// failed, after the pieces before it. Threads may read parts of one table
// at once: db_read_records changes nothing in the handle.
template <typename Take>
int for_each_piece(DBF *d, int32_t from, int32_t to, Take take) {
    const auto width = static_cast<size_t>(db_record_width(d));
    const int32_t per_piece = std::max<int32_t>(1, static_cast<int32_t>(piece_bytes / static_cast<int64_t>(width)));
    std::vector<char> buffer(width * static_cast<size_t>(std::clamp(to - from + 1, 0, per_piece)));
    for (int32_t first = from; first <= to;) {
        const int32_t count = std::min(per_piece, to - first + 1);
        if (db_read_records(d, first, count, buffer.data()) != count) return -1;
        if (!take(first, count, std::string_view(buffer.data(), width * static_cast<size_t>(count))) || count == to - first + 1)
            break;
        first += count;
    }
    return 0;
}

// The same for every counted record of `d`, to the end.
template <typename Take>
int for_each_piece(DBF *d, Take take) {
    return for_each_piece(d, 1, db_lastrec(d), take);
}

// Calls `take(number, bytes)` for every counted record of `d` in file
// order, `number` from 1 and `bytes` the whole record, its flag byte first.
// 0, or -1 with errno from the read that failed, after the records before it.
template <typename Take>
int for_each_record(DBF *d, Take take) {
    const auto width = static_cast<size_t>(db_record_width(d));
    return for_each_piece(d, [&](int32_t first, int32_t count, std::string_view bytes) {
        for (int32_t k = 0; k < count; ++k) take(first + k, bytes.substr(static_cast<size_t>(k) * width, width));
        return true;
    });
}

}  // namespace wordtable

#endif
