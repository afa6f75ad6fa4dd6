// Fuzz target of the word-list reader: what `words import` does with a list
// before any table is touched. The input's first two bytes choose how it is
// read, as the command line would: the list's encoding (none, so UTF-8 or
// UTF-16 by its byte-order mark, or a named code page or UTF-16), its name
// (which gives the separators tried), the separator, the header line and
// the columns; the rest is the list. It is turned into UTF-8 and split into
// rows, and the harness checks what the reader promises of them: rows and
// line problems in the list's order, each row's texts inside the list or
// its decoded copy, and a list refused whole only with a problem that says
// why. It aborts on the first broken promise so that the fuzzer keeps the
// input.
#include "encoding.h"
#include "text.h"
#include "word_list.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <optional>

namespace {

[[noreturn]] void broken(const char *promise) {
    std::fprintf(stderr, "word_list_fuzz: broken promise: %s\n", promise);
    std::abort();
}

void check(bool holds, const char *promise) {
    if (!holds) broken(promise);
}

constexpr const char *encodings[] = {"", "", "", "cp1252", "cp850", "UTF-16LE", "UTF-16", "ISO-8859-15"};
constexpr const char *names[] = {"list.csv", "list.tsv", "-", "list.txt"};
constexpr const char *separators[] = {nullptr, "Tab", "Comma", "Semicolon", "Pipe", " :: ", "Space", "x"};
constexpr words::HeaderLine headers[] = {words::HeaderLine::named, words::HeaderLine::skip, words::HeaderLine::words};

// Whether `part` lies inside `whole` (an empty view anywhere).
bool inside(std::string_view part, std::string_view whole) {
    if (part.empty()) return true;
    const auto begin = reinterpret_cast<uintptr_t>(whole.data());
    const auto at = reinterpret_cast<uintptr_t>(part.data());
    return at >= begin && at + part.size() <= begin + whole.size();
}

struct Reading {
    const char *encoding;
    const char *name;
    words::ListOptions options;
};

Reading reading_from(uint8_t first, uint8_t second) {
    Reading reading{encodings[first & 7], names[(first >> 3) & 3], {}};
    if (const char *separator = separators[second & 7]) reading.options.separator = words::separator_named(separator);
    reading.options.header = headers[((second >> 3) & 3) % 3];
    if ((second & 0x20) != 0) reading.options.columns = words::ListColumns{1 + (second >> 6), 1 + (first >> 6)};
    return reading;
}

void read_as(const Reading &reading, std::string_view list) {
    std::optional<text::ListText> utf8;
    try {
        utf8.emplace(text::list_as_utf8(list, reading.name, reading.encoding));
    } catch (const text::TextError &e) {
        check(std::string_view(e.what()).size() > std::string_view(reading.name).size() + 2, "a list that is not read says why");
        return;
    }
    const std::string_view text = utf8->text();
    check(text::is_utf8(text), "a list read is UTF-8");

    int64_t last_line = 0;
    bool voided = false;
    const words::ListShape shape = words::read_list(
        text, reading.name, reading.options,
        [&](const words::ListRow &row) {
            check(!voided, "no row after a problem of the whole list");
            check(row.line > last_line, "rows come in the list's order, one a line at most");
            last_line = row.line;
            check(inside(row.text, text), "a row's text is a part of the list");
            check(text::is_utf8(row.word) && text::is_utf8(row.meaning), "a row's cells are UTF-8");
        },
        [&](const words::ListProblem &problem) {
            check(!words::describe(problem).empty(), "every problem is described");
            if (problem.voids_before()) {
                voided = true;
                return;
            }
            if (problem.line == 0) return;
            check(inside(problem.text, text), "a bad line's text is a part of the list");
            if (!voided) {
                check(problem.line > last_line, "bad lines come in the list's order");
                last_line = problem.line;
            }
        });
    check(!shape.refused || voided, "a list refused whole says why");
    check(shape.columns.word >= 1 && shape.columns.meaning >= 1, "columns count from 1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const Reading reading = reading_from(data[0], data[1]);
    read_as(reading, std::string_view(reinterpret_cast<const char *>(data) + 2, size - 2));
    return 0;
}
