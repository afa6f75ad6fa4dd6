// Every record of an open table in turn, read through the library in large
// pieces of whole records (db_read_records), for the review log and for the
// word table of review mode: a start reads both whole.
#ifndef REVIEW_RECORDS_H
#define REVIEW_RECORDS_H

#include "dbf.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace review {

// Records read at once: a few hundred KiB of a log or a word table.
inline constexpr int32_t records_per_read = 4096;

// Calls `take(first, count, bytes)` for every piece of counted records of
// `d` in file order: records `first` (from 1) to `first` + `count` - 1, whole,
// each db_record_width bytes, its flag byte first. 0, or -1 with errno from
// the read that failed, after the pieces before it.
template <typename Take>
int for_each_piece(DBF *d, Take take) {
    const auto width = static_cast<size_t>(db_record_width(d));
    const int32_t count = db_lastrec(d);
    std::vector<char> buffer(width * static_cast<size_t>(std::min(count, records_per_read)));
    for (int32_t first = 1; first <= count; first += records_per_read) {
        const int32_t records = std::min(records_per_read, count - first + 1);
        if (db_read_records(d, first, records, buffer.data()) != records) return -1;
        take(first, records, std::string_view(buffer.data(), width * static_cast<size_t>(records)));
    }
    return 0;
}

// Calls `take(number, bytes)` for every counted record of `d` in file
// order, `number` from 1 and `bytes` the whole record, its flag byte first.
// 0, or -1 with errno from the read that failed, after the records before it.
template <typename Take>
int for_each_record(DBF *d, Take take) {
    const auto width = static_cast<size_t>(db_record_width(d));
    return for_each_piece(d, [&](int32_t first, int32_t count, std::string_view bytes) {
        for (int32_t k = 0; k < count; ++k) take(first + k, bytes.substr(static_cast<size_t>(k) * width, width));
    });
}

}  // namespace review

#endif
