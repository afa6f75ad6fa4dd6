// The settings file on the table library: read with db_open_read, db_goto
// and db_getd (a handful of records), written whole through the library's
// replacement (db_begin_create for a new file, db_begin_replace, emptied with
// db_truncate, for an old one) and db_append_records, each value checked
// before anything is written.
#include "settings.h"

#include "log.h"
#include "text.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>
#include <algorithm>
#include <string>
#include <vector>

namespace review {

namespace {

constexpr const char *key_field = "KEY";
constexpr const char *value_field = "VALUE";
// These widths shape a new file only. An old file keeps its own, which write_settings reads back
// through locate_fields.
constexpr uint8_t key_width = 20;
constexpr uint8_t value_width = 254;

constexpr std::string_view new_per_day_key = "NEW_PER_DAY";
constexpr std::string_view retention_key = "RETENTION";
constexpr std::string_view parameters_key = "PARAMETERS";

// Significant digits of a stored parameter: 21 of them fit VALUE.
constexpr int parameter_digits = 6;

std::string reason(int error) {
    return std::strerror(error);
}

// The whole of `text` as a number, or none.
template <class Number>
std::optional<Number> number_of(std::string_view text) {
    Number value{};
    // from_chars takes no leading blank and no plus sign, and ignores the locale. Text left over
    // after the number is refused too, so "12x" and an empty text both give none.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// With digits at 0 the text is the shortest that reads back as the same double, so 0.9 stays
// "0.9". A conversion that fails gives an empty text, which number_of refuses.
std::string text_of(double value, int digits = 0) {
    char buffer[32];
    const auto [end, error] = digits > 0 ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits)
                                         : std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::string retention_range() {
    // The bounds are spelled out here while take_value compares with fsrs::min_retention and
    // fsrs::max_retention, so a change to those must be made here as well.
    return "from 0.70 to 0.97";
}

// Why `value` cannot be the setting `key` (empty when it can), and the
// setting taken into `settings`.
std::string take_value(std::string_view key, std::string_view value, Settings &settings) {
    const std::string quoted = "\"" + text::printable(value) + "\"";
    // Keys are compared exactly, case included, unlike the field names in locate_fields.
    if (key == new_per_day_key) {
        const auto n = number_of<int>(value);
        if (!n || *n < 0 || *n > max_new_per_day)
            return quoted + " is not a whole number from 0 to " + std::to_string(max_new_per_day);
        settings.new_per_day = *n;
    } else if (key == retention_key) {
        const auto r = number_of<double>(value);
        // The test is negated as a whole because from_chars reads "nan" as a number: every
        // comparison with it is false, so it is refused here.
        if (!r || !(*r >= fsrs::min_retention && *r <= fsrs::max_retention)) return quoted + " is not " + retention_range();
        settings.retention = *r;
    } else if (key == parameters_key) {
        // Filled aside and handed over only after the count and all bounds have passed, so a
        // refused value leaves settings.parameters as it was.
        fsrs::Parameters w{};
        size_t count = 0;
        for (std::string_view rest = value; !rest.empty();) {
            // Without a further blank find gives npos, which min turns into the end of the text.
            // In "0.4  1.2" the first turn takes "0.4" and drops four characters, the second finds
            // end at 0 and drops the extra blank, the third takes "1.2".
            const size_t end = std::min(rest.find(' '), rest.size());
            if (end > 0) {
                const auto p = number_of<double>(rest.substr(0, end));
                if (!p) return "\"" + text::printable(rest.substr(0, end)) + "\" is not a number";
                if (count < w.size()) w[count] = *p;
                // Counting goes on past the end of the array, so that the message can tell how
                // many numbers there were.
                ++count;
            }
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
        if (count != fsrs::parameter_count) return std::to_string(count) + " numbers, not 21";
        for (size_t i = 0; i < w.size(); ++i) {
            const auto [low, high] = fsrs::parameter_bounds[i];
            if (!(w[i] >= low && w[i] <= high))
                return "w" + std::to_string(i) + " " + text_of(w[i]) + " is not from " + text_of(low) + " to " + text_of(high);
        }
        settings.parameters = w;
    } else {
        return "not a setting (" + std::string(new_per_day_key) + ", " + std::string(retention_key) + " or " +
               std::string(parameters_key) + ")";
    }
    return "";
}

// The records of `settings`: key and value, the given settings only.
std::vector<std::pair<std::string, std::string>> records_of(const Settings &settings) {
    std::vector<std::pair<std::string, std::string>> records;
    // A setting without a value gets no record, and its absence is what read_settings takes as the
    // default.
    if (settings.new_per_day) records.emplace_back(new_per_day_key, std::to_string(*settings.new_per_day));
    if (settings.retention) records.emplace_back(retention_key, text_of(*settings.retention));
    // Six digits round the parameters: 0.12345678 is stored as 0.123457, so what is read back can
    // differ slightly from what was given.
    if (settings.parameters) records.emplace_back(parameters_key, parameters_text(*settings.parameters));
    return records;
}

// The numbers of the KEY and VALUE fields of the open table `d`, and their
// widths; field -1 when missing or not a "C" field.
struct KeyValueFields {
    int16_t key = -1, value = -1;
    int16_t key_width = 0, value_width = 0;
};

KeyValueFields locate_fields(DBF *d) {
    KeyValueFields found;
    // Other fields are passed over and the order is free. Should a name occur twice, the later
    // field wins.
    for (uint16_t f = 0; f < db_fcount(d); ++f) {
        DBF_FIELD_INFO info{};
        if (db_field(d, static_cast<int16_t>(f), &info) != 0 || info.type != 'C') continue;
        if (text::same_ignoring_case(info.name, key_field)) {
            found.key = static_cast<int16_t>(f);
            found.key_width = info.width;
        } else if (text::same_ignoring_case(info.name, value_field)) {
            found.value = static_cast<int16_t>(f);
            found.value_width = info.width;
        }
    }
    return found;
}

std::string missing_fields(const KeyValueFields &fields) {
    if (fields.key < 0) return std::string("not a settings table (no character field ") + key_field + ")";
    if (fields.value < 0) return std::string("not a settings table (no character field ") + value_field + ")";
    return "";
}

// The open table `d` closed, and `error` kept when there is one already.
std::string closed(DBF &d, const std::string &path, std::string error) {
    // An earlier error outranks a failed close, because it names the real cause. The early returns
    // of read_settings after the open pass through here, so the handle is released on each of
    // them.
    if (db_close(&d) != 0 && error.empty()) error = path + ": cannot read: " + reason(errno);
    return error;
}

}  // namespace

std::string parameters_text(const fsrs::Parameters &w) {
    std::string text;
    for (double p : w) text += (text.empty() ? "" : " ") + text_of(p, parameter_digits);
    return text;
}

fsrs::Model Settings::model() const {
    return fsrs::Model(parameters.value_or(fsrs::default_parameters), retention.value_or(fsrs::default_retention));
}

std::string settings_path(std::string_view table) {
    return path_beside(table, "settings");
}

SettingsRead read_settings(const std::string &path, const wordtable::SideFileOwners &owners) {
    SettingsRead read;
    DBF d{};
    if (db_open_read(path.c_str(), &d) == nullptr) {
        // A missing file is no error: the empty Settings stand for all defaults.
        if (errno == ENOENT) return read;
        const char *why = db_open_reason(&d);
        read.error = path + ": " + (errno == EINVAL && why != nullptr ? std::string("not a dBASE III table (") + why + ")"
                                                                      : "cannot read: " + reason(errno));
        return read;
    }
    if (const auto refusal = wordtable::side_file_refusal(&d, owners)) return {Settings{}, closed(d, path, path + ": " + *refusal)};
    const KeyValueFields fields = locate_fields(&d);
    if (std::string missing = missing_fields(fields); !missing.empty())
        return {Settings{}, closed(d, path, path + ": " + missing)};
    std::set<std::string> seen;
    for (int32_t n = 1; n <= db_lastrec(&d); ++n) {
        if (db_goto(&d, n) < 0) return {Settings{}, closed(d, path, path + ": cannot read record " + std::to_string(n) + ": " + reason(errno))};
        // Skipped before the key is looked at, so a deleted record neither counts as a duplicate
        // nor has its value checked.
        if (db_deleted(&d)) continue;
        // Character fields are padded with blanks to their width: "RETENTION" in a field of 20 is
        // followed by 11 of them. Leading blanks stay and make the key unknown.
        const std::string key(text::without_trailing_spaces(db_getd(&d, fields.key)));
        const std::string value(text::without_trailing_spaces(db_getd(&d, fields.value)));
        if (key.empty()) continue;  // a blank record says nothing
        const std::string where = path + ": record " + std::to_string(n) + ": " + text::printable(key) + ": ";
        // A second record for a key is refused even when its value is the same, since nothing
        // tells which one is meant.
        if (!seen.insert(key).second) return {Settings{}, closed(d, path, where + "given twice")};
        // Values land in read.settings one by one, so an error returns a fresh Settings instead
        // and no half-read set reaches the caller.
        if (std::string why = take_value(key, value, read.settings); !why.empty())
            return {Settings{}, closed(d, path, where + why)};
    }
    read.error = closed(d, path, "");
    if (!read.error.empty()) read.settings = Settings{};
    return read;
}

SettingsWritten write_settings(const std::string &path, const Settings &settings, const wordtable::SideFileOwners &owners) {
    const auto records = records_of(settings);
    Settings checked;
    // The texts to be stored go through the same check as on reading, after rounding, so a value
    // that read_settings would refuse is caught before the file is touched.
    for (const auto &[key, value] : records)
        if (std::string why = take_value(key, value, checked); !why.empty()) return {false, path + ": " + key + ": " + why};

    DBF copy{};
    DBF_UNKEPT unkept{};
    DBF_REPLACEMENT *replacement = db_begin_replace(path.c_str(), &copy, &unkept);
    // Only a missing file leads to creating one; any other failure keeps its errno for the
    // messages below.
    if (replacement == nullptr && errno == ENOENT) {
        const DBF_FIELD new_fields[] = {{key_field, 'C', key_width, 0}, {value_field, 'C', value_width, 0}};
        replacement = db_begin_create(path.c_str(), new_fields, 2, &copy);
    }
    if (replacement == nullptr) {
        if (errno == EBUSY) return {false, path + ": open in another program (the trainer?): close it and try again"};
        const char *why = db_open_reason(&copy);
        if (errno == EINVAL && why != nullptr) return {false, path + ": not a dBASE III table (" + why + ")"};
        return {false, path + ": cannot write: " + reason(errno)};
    }
    // Ends the replacement on any failure between its beginning and the commit. The caller has
    // built its message by then, and errno is kept across the abort. The replacement must not be
    // used afterwards.
    const auto abort_with = [&](std::string error) {
        const int kept = errno;
        static_cast<void>(db_abort_replace(replacement));
        errno = kept;
        return SettingsWritten{false, std::move(error)};
    };
    // The copy of an old file has its owner and permissions: judged as it.
    if (const auto refusal = wordtable::side_file_refusal(&copy, owners)) return abort_with(path + ": " + *refusal);
    // An old table may hold its fields in another order, or further ones, so their places are
    // looked up.
    const KeyValueFields fields = locate_fields(&copy);
    if (std::string missing = missing_fields(fields); !missing.empty()) return abort_with(path + ": " + missing);
    const auto per_record = static_cast<uint16_t>(db_fcount(&copy));
    // One row of per_record slots for each record; a null slot leaves its field blank. The slots
    // point into the strings of records, which must stay unchanged until the append is done.
    std::vector<const char *> texts(records.size() * per_record, nullptr);
    for (size_t r = 0; r < records.size(); ++r) {
        const auto &[key, value] = records[r];
        // An old table may be narrower than a new one: a KEY of 10 holds "PARAMETERS" but not
        // "NEW_PER_DAY", which has 11 characters.
        if (key.size() > static_cast<size_t>(fields.key_width) || value.size() > static_cast<size_t>(fields.value_width))
            return abort_with(path + ": " + key + ": its field is too narrow for \"" + value + "\"");
        // With two fields and KEY first, record 1 has its key in slot 2 and its value in slot 3.
        texts[r * per_record + static_cast<size_t>(fields.key)] = key.c_str();
        texts[r * per_record + static_cast<size_t>(fields.value)] = value.c_str();
    }
    // The copy is emptied before the append, so old records do not remain beside the new ones.
    // With no setting given the append does nothing and the table ends up empty, which reads as
    // all defaults.
    if (db_truncate(&copy, 0, 1) != 0 ||
        db_append_records(&copy, texts.data(), static_cast<int32_t>(records.size()), per_record) != 0)
        return abort_with(path + ": cannot write: " + reason(errno));
    // The commit ends the replacement whatever it returns, so abort_with has no place after it.
    const int16_t committed = db_commit_replace(replacement);
    if (committed < 0) return {false, path + ": cannot write: " + reason(errno)};
    // Here written is true although there is a message, so a caller must judge success by written
    // and not by an empty message.
    if (committed > 0)
        return {true, path + ": written, but its folder could not be flushed to the disk (" + reason(errno) +
                          "): a crash of the system may still undo it"};
    return {true, ""};
}

}  // namespace review
