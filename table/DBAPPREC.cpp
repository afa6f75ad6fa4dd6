// Appends many records in one go: the records go out in a few large writes,
// then the header once, all or nothing and under the append lock as
// db_append_blank.
#include "dbf.h"
#include "dbf_internal.h"

#include <cerrno>
#include <unistd.h>

using namespace dbf_internal;

namespace {

// The texts of an append and where each goes: the fields they fill, found
// once for all the records.
struct Texts {
    const char *const *texts;
    uint16_t per_record;
    uint16_t filled;  // the fields that take a text: the first per_record, at most every field
    FieldSpan spans[descriptor_slots];
};

// Stores the texts of record `index` as db_replace would store each into a
// blank record: "M" fields and fields without a text stay blank.
void fill_texts(const DBF *d, char *record, int32_t index, const void *source) {
    const auto &given = *static_cast<const Texts *>(source);
    const char *const *texts = given.texts + int64_t{index} * given.per_record;
    for (uint16_t k = 0; k < given.filled; ++k) {
        if (texts[k] == nullptr || d->fields[k].type == 'M') continue;
        const FieldSpan &span = given.spans[k];
        fill_field(record + span.start, static_cast<size_t>(span.width), d->fields[k].type, texts[k]);
    }
}

}  // namespace

int16_t db_append_records(DBF *d, const char *const *texts, int32_t count, uint16_t per_record) {
    if (count < 0 || (count > 0 && per_record > 0 && texts == nullptr)) {
        errno = EINVAL;
        return -1;
    }
    if (count == 0) return 0;
    if (!may_write(d)) return -1;
    const AppendLock lock(d->handle);
    const off_t file_size = lseek(d->handle, 0, SEEK_END);
    if (file_size < 0) return -1;
    Texts given{texts, per_record, 0, {}};
    while (given.filled < per_record && field_span(d, static_cast<int16_t>(given.filled), given.spans[given.filled]))
        ++given.filled;
    return append_records(d, lock, file_size, count, fill_texts, &given);
}
