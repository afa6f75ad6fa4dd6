// The trainer's conversions: table to UTF-8, UTF-8 to the terminal and back,
// each one iconv converter opened once by use(), and word entry's texts into
// the table by the storing rule `words` uses too (wordtable/table_text.h).
// Where the table or the terminal is UTF-8, or the table's encoding is
// unclaimed, its directions have no converter and texts go through as they
// are.
#include "encodings.h"

#include "dbf.h"
#include "dialogue.h"
#include "session.h"
#include "table_encoding.h"
#include "table_text.h"
#include "text.h"
#include "trainer_error.h"

#include <algorithm>
#include <utility>

namespace encodings {

namespace {

struct Directions {
    std::optional<text::Converter> table_to_utf8;
    wordtable::TableTexts table_texts{""};  // word entry's storing rule, shared with words
    std::optional<text::Converter> utf8_to_terminal, terminal_to_utf8;
};

Directions &directions() {
    static Directions held;
    return held;
}

// Whether texts in `encoding` are converted: it is known and not UTF-8.
bool converts(const std::optional<std::string> &encoding) {
    return encoding && !text::is_utf8_name(*encoding) && text::encoding_known(*encoding);
}

std::string lossy(text::Converter &converter, std::string_view in, size_t width = text::no_width) {
    std::string out;
    converter.convert_lossy(in, out, width);
    return out;
}

}  // namespace

void use(const std::optional<std::string> &table, const std::string &terminal) {
    Directions &d = directions();
    d.table_to_utf8.reset();
    d.table_texts = wordtable::TableTexts("");
    if (converts(table)) {
        d.table_to_utf8 = text::Converter::open(text::utf8_name, *table);
        d.table_texts = wordtable::TableTexts(text::canonical_encoding(*table));
    }
    d.terminal_to_utf8.reset();
    d.utf8_to_terminal.reset();
    if (converts(terminal)) {
        d.terminal_to_utf8 = text::Converter::open(text::utf8_name, terminal);
        d.utf8_to_terminal = text::Converter::open(terminal, text::utf8_name);
    }
}

void settle(std::string_view table_path, const std::optional<std::string> &option) {
    std::optional<std::string> table;
    try {
        table = wordtable::claimed_encoding_at(table_path, db_language(session::table()), option);
    } catch (const wordtable::TableError &e) {
        throw TrainerError(e.what());
    }
    use(table, text::terminal_encoding());
}

std::string from_table(std::string_view stored, size_t width) {
    Directions &d = directions();
    if (!d.table_to_utf8) return dialogue::cut(stored, width);
    const std::string_view kept = stored.substr(0, std::min(width, stored.size()));
    std::string out;
    const text::Converted converted = d.table_to_utf8->convert(kept, out);
    if (!converted.failure) return out;
    // A character of several bytes that the width cuts is left out whole;
    // anything else that is no character shows as "?".
    const text::Unconvertible &bad = *converted.failure;
    const bool cut_by_width = bad.in_source && bad.at + bad.length == kept.size() && kept.size() < stored.size();
    return lossy(*d.table_to_utf8, cut_by_width ? kept.substr(0, bad.at) : kept);
}

std::string for_table(std::string_view typed, size_t width) { return directions().table_texts.store_typed(typed, width); }

std::string from_keyboard(std::string_view typed) {
    Directions &d = directions();
    if (!d.terminal_to_utf8) return std::string(typed);
    return lossy(*d.terminal_to_utf8, typed);
}

std::string for_screen(std::string_view shown) {
    std::string safe = text::printable(shown);
    Directions &d = directions();
    // Bytes of an unclaimed table that are not UTF-8 go out as they are.
    if (!d.utf8_to_terminal || !text::is_utf8(safe)) return safe;
    return lossy(*d.utf8_to_terminal, safe);
}

size_t screen_columns(std::string_view shown) {
    Directions &d = directions();
    if (!d.terminal_to_utf8) return text::shown_width(shown);
    return text::shown_width(lossy(*d.terminal_to_utf8, shown));
}

}  // namespace encodings
