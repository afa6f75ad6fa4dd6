// The one reader of a table's records in pieces: counted records read
// through the library in large pieces of whole records (db_read_records),
// for every walk through a word table or a review log, so that a start, a
// check or an import reads a large table in few calls.
#ifndef WORDTABLE_RECORDS_H
#define WORDTABLE_RECORDS_H

#include "dbf.h"
#include "table_error.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <future>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace wordtable {

// Bytes read at once: few calls, and a buffer that stays in the processor's
// cache.
inline constexpr int64_t piece_bytes = int64_t{1} << 18;

// The counted records that the file of `d` holds, whole or in part: a walk
// reads no further and a reservation counts on no more, since a header may
// count far more records than its file holds. The count itself when the
// file's size cannot be learnt (the read that follows says why).
inline int32_t records_in_file(DBF *d) {
    const int32_t count = db_lastrec(d);
    DBF_LAYOUT layout{};
    if (db_layout(d, &layout) != 0) return count;
    return static_cast<int32_t>(std::min<int64_t>(count, layout.records_held + (layout.partial_size > 0 ? 1 : 0)));
}

// What a read of the piece from record `first` that failed with `error`
// throws unless the caller says otherwise.
[[noreturn]] inline void throw_read_failure(int32_t first, int error) {
    throw TableError("cannot read record " + std::to_string(first) + ": " + std::strerror(error), error);
}

// Calls `take(first, count, bytes)` for pieces of counted records `from`
// to `to` (from 1) of `d` that its file holds, in file order: records
// `first` to `first` + `count` - 1, whole, each db_record_width bytes, its
// flag byte first; `take` gives false to stop. A read that fails, after the
// pieces before it, calls `failed(first, errno)` with the first record of the
// piece it could not read, which throws: the caller's own error, or by default
// TableError with the errno (what `take` throws passes as it is). Threads may
// read parts of one table at once: db_read_records changes nothing in the handle.
template <typename Take, typename Failed = void (*)(int32_t, int)>
void for_each_piece(DBF *d, int32_t from, int32_t to, Take take, Failed failed = throw_read_failure) {
    to = std::min(to, records_in_file(d));
    const auto width = static_cast<size_t>(db_record_width(d));
    const int32_t per_piece = std::max<int32_t>(1, static_cast<int32_t>(piece_bytes / static_cast<int64_t>(width)));
    std::vector<char> buffer(width * static_cast<size_t>(std::clamp(to - from + 1, 0, per_piece)));
    for (int32_t first = from; first <= to;) {
        const int32_t count = std::min(per_piece, to - first + 1);
        if (db_read_records(d, first, count, buffer.data()) != count) {
            const int error = errno;
            failed(first, error);
            throw_read_failure(first, error);  // a `failed` that returned
        }
        if (!take(first, count, std::string_view(buffer.data(), width * static_cast<size_t>(count))) || count == to - first + 1)
            break;
        first += count;
    }
}

// The same for every counted record of `d` that its file holds.
template <typename Take, typename Failed = void (*)(int32_t, int)>
void for_each_piece(DBF *d, Take take, Failed failed = throw_read_failure) {
    for_each_piece(d, 1, db_lastrec(d), take, failed);
}

// Calls `take(number, bytes)` for every counted record of `d` that its file
// holds, in file order, `number` from 1 and `bytes` the whole record, its flag byte first.
// A read that fails calls `failed` as for_each_piece does.
template <typename Take, typename Failed = void (*)(int32_t, int)>
void for_each_record(DBF *d, Take take, Failed failed = throw_read_failure) {
    const auto width = static_cast<size_t>(db_record_width(d));
    for_each_piece(d, [&](int32_t first, int32_t count, std::string_view bytes) {
        for (int32_t k = 0; k < count; ++k) take(first + k, bytes.substr(static_cast<size_t>(k) * width, width));
        return true;
    }, failed);
}

// Records a thread takes at least when a table is read in parts, and the
// most parts (threads) it is read in.
inline constexpr int64_t records_per_part = int64_t{1} << 17;
inline constexpr int64_t most_parts = 4;

// `part(first, last)` for parts of records 1 to `count` (a part for the
// empty table too), each on a thread of its own but the first, which runs
// on this one (as does a part no thread can be had for); their results in
// record order. Each part must read the table through a handle's
// db_read_records alone, which changes nothing in the handle.
template <typename Part>
auto in_parts(int32_t count, Part part) -> std::vector<decltype(part(int32_t{1}, int32_t{1}))> {
    using Result = decltype(part(int32_t{1}, int32_t{1}));
    const int64_t threads = std::clamp<int64_t>(std::thread::hardware_concurrency(), 1, most_parts);
    const auto parts = static_cast<int32_t>(std::clamp<int64_t>(count / records_per_part, 1, threads));
    const auto run = [&](int32_t p) {
        return part(static_cast<int32_t>(1 + int64_t{count} * p / parts), static_cast<int32_t>(int64_t{count} * (p + 1) / parts));
    };
    std::vector<std::future<Result>> others;
    for (int32_t p = 1; p < parts; ++p) {
        try {
            others.push_back(std::async(std::launch::async, run, p));
        } catch (const std::system_error &) {  // no thread to be had: this one reads the part
            others.push_back(std::async(std::launch::deferred, run, p));
        }
    }
    std::vector<Result> results;
    results.push_back(run(0));
    for (std::future<Result> &other : others) results.push_back(other.get());
    return results;
}

}  // namespace wordtable

#endif
