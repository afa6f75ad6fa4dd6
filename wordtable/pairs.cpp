// A word table's first two fields of every record, read through the one
// piece reader.
#include "pairs.h"

#include "records.h"
#include "text.h"

#include <algorithm>
#include <string_view>

namespace wordtable {

void read_pairs(DBF *table, std::vector<Pair> &pairs) {
    static constexpr int32_t text_limit = 255;  // what db_getd gives at most
    const auto text_of = [table](std::string_view record, int16_t field) {
        char text[text_limit + 1];
        const int32_t size = db_field_text(table, record.data(), field, text, sizeof text);
        return std::string(text::without_trailing_spaces({text, static_cast<size_t>(std::clamp(size, 0, text_limit))}));
    };
    pairs.clear();
    pairs.reserve(static_cast<size_t>(records_in_file(table)));
    for_each_record(table, [&](int32_t, std::string_view record) {
        pairs.push_back({text_of(record, 0), text_of(record, 1)});
    });
}

}  // namespace wordtable
