// A word table's first two fields of every record, read through the one
// piece reader.
#include "pairs.h"

#include "records.h"
#include "text.h"

#include <algorithm>
#include <string_view>

namespace wordtable {

int read_pairs(DBF *table, std::vector<Pair> &pairs) {
    constexpr size_t text_limit = 255;  // what db_getd gives at most
    struct Span {
        size_t offset = 0, width = 0;
    };
    const auto span_of = [&](int16_t field) {
        DBF_FIELD_INFO info{};
        if (db_field(table, field, &info) != 0) return Span{};
        return Span{static_cast<size_t>(info.offset), std::min(static_cast<size_t>(info.width), text_limit)};
    };
    const Span word = span_of(0), meaning = span_of(1);
    const auto text_of = [](std::string_view record, Span span) {
        const std::string_view bytes = record.substr(span.offset, span.width);
        return std::string(text::without_trailing_spaces(bytes.substr(0, bytes.find('\0'))));
    };
    pairs.clear();
    pairs.reserve(static_cast<size_t>(db_lastrec(table)));
    return for_each_record(table, [&](int32_t, std::string_view record) {
        pairs.push_back({text_of(record, word), text_of(record, meaning)});
    });
}

}  // namespace wordtable
