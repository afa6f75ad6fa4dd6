// The trainer's conversions: four directions at most (table to UTF-8 and
// back, UTF-8 to the terminal and back), each one iconv converter opened once
// by use(). Where the table or the terminal is UTF-8, or the table's
// encoding is unclaimed, its two directions have no converter and texts go
// through as they are.
#include "encodings.h"

#include "code_page_file.h"
#include "dbf.h"
#include "dialogue.h"
#include "text.h"
#include "trainer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace encodings {

namespace {

struct Directions {
    std::optional<text::Converter> table_to_utf8, utf8_to_table;
    std::optional<text::Converter> utf8_to_terminal, terminal_to_utf8;
};

Directions &directions() {
    static Directions held;
    return held;
}

bool is_utf8_name(std::string_view name) {
    return text::canonical_encoding(name) == text::utf8_name;
}

// Both directions between `encoding` and UTF-8, or none where it is UTF-8 or
// a name iconv does not know.
void open_pair(const std::optional<std::string> &encoding, std::optional<text::Converter> &from,
               std::optional<text::Converter> &to) {
    from.reset();
    to.reset();
    if (!encoding || is_utf8_name(*encoding)) return;
    from = text::Converter::open(text::utf8_name, *encoding);
    to = text::Converter::open(*encoding, text::utf8_name);
    if (!from || !to) {
        from.reset();
        to.reset();
    }
}

std::string lossy(text::Converter &converter, std::string_view in, size_t width = text::no_width) {
    std::string out;
    converter.convert_lossy(in, out, width);
    return out;
}

}  // namespace

void use(const std::optional<std::string> &table, const std::string &terminal) {
    Directions &d = directions();
    open_pair(table, d.table_to_utf8, d.utf8_to_table);
    open_pair(terminal, d.terminal_to_utf8, d.utf8_to_terminal);
}

bool settle(std::string_view table_path, const std::optional<std::string> &option, std::string &why) {
    text::EncodingClaims claims{.option = option,
                                .cpg = {},
                                .cpg_name = text::code_page_file_path(std::string(table_path)),
                                .language_driver = db_language(&demo)};
    if (!option) {
        text::CodePageFile cpg = text::read_code_page_file_of(std::string(table_path));
        if (cpg.error != 0) {
            why = claims.cpg_name + ": " + std::strerror(cpg.error);
            return false;
        }
        claims.cpg = std::move(cpg.contents);
    }
    const std::optional<text::TableEncoding> claimed = text::claimed_encoding(claims);
    use(claimed ? std::optional<std::string>(claimed->name) : std::nullopt, text::terminal_encoding());
    return true;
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

std::string for_table(std::string_view utf8, size_t width) {
    Directions &d = directions();
    if (!d.utf8_to_table) return dialogue::cut(utf8, width);
    return lossy(*d.utf8_to_table, utf8, width);
}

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
