// `words widen`. The table and its log are each rewritten through the
// library's reshaping replacement: an empty copy in the new fields, filled
// record by record from the table (each record's bytes as they were, a wider
// field filled with spaces), then put in place. The log's copy is put in
// place before the table's, as fix does: a kill or a failure between the two
// leaves the log wider and the table as it was, which loses nothing (the
// log's wider fields hold every text the table's hold, and review mode cuts
// what it logs to the log's fields) and the same widen, run again, widens
// the table alone.
#include "widen.h"

#include "log.h"
#include "messages.h"
#include "side_file.h"
#include "word_table.h"
#include "word_table_shape.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace words {
namespace {

// A table's fields as a new table gets them, with some made wider.
class Fields {
public:
    explicit Fields(const wordtable::Table &table) {
        for (uint16_t f = 0; f < table.field_count(); ++f) {
            names_.push_back(table.field_name(f));
            // A long "C" field keeps its whole width: the library refuses to make one, and says so.
            const auto width = static_cast<size_t>(table.field_width(f));
            fields_.push_back({nullptr, table.field_type(f), static_cast<uint8_t>(std::min<size_t>(width, 255)),
                               table.field_type(f) == 'N' ? decimals_of(table, f) : uint8_t{0}});
            widths_.push_back(width);
        }
        for (size_t f = 0; f < fields_.size(); ++f) fields_[f].name = names_[f].c_str();
    }
    // The field named `name` (as the library gives it), if any.
    std::optional<uint16_t> named(std::string_view name) const {
        for (size_t f = 0; f < names_.size(); ++f)
            if (names_[f] == name) return static_cast<uint16_t>(f);
        return std::nullopt;
    }
    size_t width(uint16_t f) const { return widths_[f]; }
    void widen(uint16_t f, size_t width) {
        widths_[f] = width;
        fields_[f].width = static_cast<uint8_t>(width);
    }
    std::span<const DBF_FIELD> descriptors() const { return fields_; }
    const std::vector<size_t> &widths() const { return widths_; }

private:
    static uint8_t decimals_of(const wordtable::Table &table, uint16_t f) {
        DBF_FIELD_INFO info{};
        db_field(table.library_handle(), static_cast<int16_t>(f), &info);
        return info.decimals;
    }
    std::vector<std::string> names_;
    std::vector<DBF_FIELD> fields_;
    std::vector<size_t> widths_;
};

// Copies every record of `from` into the empty `to`, whose fields are those
// of `from` or wider: each record's bytes as they lie, its deletion mark
// too, a wider field filled with spaces after them.
void copy_records(const wordtable::Table &from, wordtable::Table &to) {
    const auto width = static_cast<size_t>(to.record_width());
    std::string records;
    std::vector<const char *> blanks;
    from.read_records(1, from.count(), [&](int32_t, const char *piece, int32_t count) {
        records.assign(static_cast<size_t>(count) * width, ' ');
        for (int32_t k = 0; k < count; ++k) {
            const char *record = piece + static_cast<size_t>(k) * static_cast<size_t>(from.record_width());
            char *into = records.data() + static_cast<size_t>(k) * width;
            into[0] = record[0];
            for (uint16_t f = 0; f < from.field_count(); ++f) {
                const std::string_view bytes = from.field_bytes(record, f);
                std::memcpy(into + (to.field_bytes(into, f).data() - into), bytes.data(), bytes.size());
            }
        }
        blanks.assign(static_cast<size_t>(count) * to.field_count(), "");
        const int32_t first = to.count() + 1;
        to.append(blanks, to.field_count());
        to.write_records(first, records.data(), count);
        return true;
    });
    if (to.count() != from.count()) throw wordtable::TableError{to.path() + ": cannot write: the records did not all go in"};
}

// A reshaping replacement of `path` with `fields`, filled from the table,
// whose fields' widths were `was` when it was read before.
std::unique_ptr<wordtable::Replacement> widened_copy(const std::string &path, const Fields &fields, const std::vector<size_t> &was) {
    auto copy = std::make_unique<wordtable::Replacement>(path, wordtable::Reshape{fields.descriptors()});
    const wordtable::Table &old = *copy->old_table();
    if (Fields(old).widths() != was)
        throw wordtable::TableError{path + ": changed while it was read; nothing changed: try again"};
    copy_records(old, copy->table());
    copy->table().set_language(old.language());
    return copy;
}

}  // namespace

const Option widen_option_list[] = {{"--width", "N"}, {"--widths", "W,M"}};

const Usage widen_usage{widen_option_list, 1, "words widen --width N | --widths W,M [TABLE]",
    "Rewrites TABLE with its word and meaning fields N bytes wide (or W and M),\n"
    "up to 254, never narrower than they are: every record as it was, the other\n"
    "fields too. The review log's WORD and MEANING fields become at least as\n"
    "wide, the log put in place before the table: if the table cannot follow,\n"
    "the log is wider and the table as it was, and the same command, run again,\n"
    "widens the table. All or nothing each.\n"};

int cmd_widen(const Arguments &arguments) {
    const auto widths = widths_option(arguments, 1);
    if (!widths) throw UsageError{"widen needs --width N or --widths W,M"};
    return widen_table(arguments.table(0), *widths);
}

int widen_table(const std::string &path, const FieldWidths &widths) {
    return reporting_errors(path, [&] {
        std::optional<Fields> table_fields;
        {
            wordtable::Table table(path, wordtable::Access::write);
            wordtable::require_word_fields(table);
            wordtable::require_writable(table);
            table_fields.emplace(table);
            table.close();
        }
        Fields &fields = *table_fields;
        const char *names[2] = {"word", "meaning"};
        for (uint16_t f = 0; f < 2; ++f)
            if (widths[f] < fields.width(f))
                throw wordtable::TableError{path + ": the " + names[f] + " field is " + std::to_string(fields.width(f)) +
                                            " bytes wide; widen makes no field narrower: nothing changed"};
        if (widths[0] == fields.width(0) && widths[1] == fields.width(1))
            return write_out("nothing changed: " + path + "'s fields are " + std::to_string(widths[0]) + " and " +
                             std::to_string(widths[1]) + " bytes wide already\n")
                       ? done
                       : refused;
        const std::vector<size_t> table_was = fields.widths();
        for (uint16_t f = 0; f < 2; ++f) fields.widen(f, widths[f]);

        const std::string log_path = review::log_path(path);
        std::unique_ptr<wordtable::Replacement> log_copy;
        if (wordtable::exists(log_path)) {
            std::optional<Fields> log_fields;
            {
                // Judged before it is opened to be written, which another user's may not be.
                wordtable::require_usable_side_file(wordtable::Table(log_path, wordtable::Access::read).library_handle(),
                                                    log_path, wordtable::side_file_owners(path));
                wordtable::Table log(log_path, wordtable::Access::write);
                log_fields.emplace(log);
                log.close();
            }
            const std::vector<size_t> log_was = log_fields->widths();
            bool wider = false;
            const char *log_names[2] = {"WORD", "MEANING"};
            for (uint16_t f = 0; f < 2; ++f) {
                const std::optional<uint16_t> field = log_fields->named(log_names[f]);
                if (!field) throw wordtable::TableError{log_path + ": no " + log_names[f] + " field: not a review log; nothing changed"};
                if (log_fields->width(*field) >= widths[f]) continue;
                log_fields->widen(*field, widths[f]);
                wider = true;
            }
            if (wider) log_copy = widened_copy(log_path, *log_fields, log_was);
        }
        std::unique_ptr<wordtable::Replacement> table_copy = widened_copy(path, fields, table_was);
        bool sure = log_copy == nullptr || log_copy->commit();
        try {
            sure = table_copy->commit() && sure;
        } catch (const wordtable::TableError &e) {
            if (log_copy == nullptr) throw;
            throw wordtable::TableError{e.message + "; the review log " + log_path +
                                        " is widened already: run the same command again to widen the table too"};
        }
        std::string lines = "widened " + path + ": fields of " + std::to_string(widths[0]) + " and " +
                            std::to_string(widths[1]) + " bytes\n";
        if (log_copy != nullptr) lines += "widened " + log_path + " to hold them\n";
        const bool reported = write_out(lines);
        if (!reported) complain("warning: " + path + ": the table is widened, but this report could not be written");
        return sure && reported ? done : done_but;
    });
}

}  // namespace words
