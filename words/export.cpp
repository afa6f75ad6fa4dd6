#include "export.h"

#include "anki_export.h"
#include "encoding.h"
#include "encoding_options.h"
#include "messages.h"
#include "table_encoding.h"
#include "table_text.h"
#include "text.h"
#include "word_table.h"

#include <algorithm>
#include <cstdint>

#include <unistd.h>

namespace words {
namespace {

// Output is written in pieces of about this size.
constexpr size_t output_piece = size_t{1} << 20;

// The bytes of `set`, as a table to look a byte up in.
struct ByteSet {
    explicit constexpr ByteSet(std::string_view set) {
        for (const char c : set) holds[static_cast<unsigned char>(c)] = true;
    }
    // Whether `text` holds a byte of the set: one pass without a branch per
    // byte (a search for each byte of the set would make one per byte and member).
    bool any_in(std::string_view text) const {
        bool found = false;
        for (const char c : text) found |= holds[static_cast<unsigned char>(c)];
        return found;
    }
    bool holds[256] = {};
};

constexpr ByteSet csv_specials(",\"\r\n");
constexpr ByteSet tsv_specials("\t\r\n");

// What a piece of records holds, told in one pass without a look-up or a
// branch, which the compiler makes into vector instructions: whether every
// byte is printable ASCII (its least and greatest byte bounded), and whether
// a byte that a cell of either format may be quoted for is there (the
// separators, a quote, a line break: the least of each byte's exclusive or
// with each of them is 0 only where one is).
struct PieceBytes {
    bool printable_ascii;
    bool list_special;
};
PieceBytes piece_bytes(std::string_view piece) {
    uint8_t least = 0xFF, greatest = 0, nearest = 0xFF;
    for (const char c : piece) {
        const auto byte = static_cast<uint8_t>(c);
        const auto off = [byte](char special) { return static_cast<uint8_t>(byte ^ static_cast<uint8_t>(special)); };
        least = std::min(least, byte);
        greatest = std::max(greatest, byte);
        nearest = std::min({nearest, off(','), off('"'), off('\t'), off('\r'), off('\n')});
    }
    return {least >= 0x20 && greatest <= 0x7E, nearest == 0};
}

// Whether a cell must be quoted to read back as it is, in `words import` and
// in other readers: it holds the separator or a line break, or begins with a
// quote (in CSV: holds one anywhere).
bool needs_quotes(std::string_view cell, ListFormat format) {
    return cell.starts_with('"') || (format == ListFormat::csv ? csv_specials : tsv_specials).any_in(cell);
}

// Appends `cell` in quotes, each quote in it doubled.
void append_quoted(std::string &out, std::string_view cell) {
    out += '"';
    for (const char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

void append_cell(std::string &out, std::string_view cell, ListFormat format) {
    if (needs_quotes(cell, format))
        append_quoted(out, cell);
    else
        out += cell;
}

namespace {

// Whether a spreadsheet would take a cell as a formula: it begins with "=",
// "+", "-" or "@", or with a tab or a carriage return, after which some
// spreadsheets look again (the characters OWASP names for CSV injection).
bool formula_start(std::string_view cell) {
    return !cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos;
}

// Whether a plain list can hold a cell as it is: no tab, no line break.
bool plain_holds(std::string_view cell) {
    return !tsv_specials.any_in(cell);
}

class ListWriter {
public:
    explicit ListWriter(const ExportOptions &options) : options_(options) {}

    // Adds one cell to the line being written. `unquoted`: the text is known
    // to hold no byte that piece_bytes calls a list's special.
    void cell(std::string_view text, bool unquoted = false) {
        if (!line_empty_) out_ += options_.format == ListFormat::csv ? ',' : '\t';
        if (options_.on_terminal) {
            shown_ = text::printable(text);
            text = shown_;
        }
        if (options_.safe_for_spreadsheets && formula_start(text)) {
            guarded_.assign(1, '\'');
            guarded_ += text;
            text = guarded_;
        }
        if (options_.plain)
            out_ += text;
        else if (line_empty_ && options_.format == ListFormat::tsv && text.starts_with('#'))
            append_quoted(out_, text);  // not a comment line to a reader of TSV
        else if (unquoted)
            out_ += text;
        else
            append_cell(out_, text, options_.format);
        line_empty_ = false;
    }
    void end_line() {
        out_ += options_.format == ListFormat::csv ? "\r\n" : "\n";
        line_empty_ = true;
    }
    bool flush_if_full() { return out_.size() < output_piece || flush(); }
    bool flush() {
        const bool written = write_out(out_);
        out_.clear();
        return written;
    }

private:
    const ExportOptions &options_;
    std::string out_;
    std::string shown_;    // room for a cell made printable
    std::string guarded_;  // room for a cell given its leading '
    bool line_empty_ = true;
};

// What an export met in texts that are not UTF-8, for the warnings after it.
class TextsNotUtf8 {
public:
    TextsNotUtf8(std::string path, const std::string &encoding) : path_(std::move(path)), encoding_(encoding) {}

    // A text of a table in a known encoding that had characters stored as "?".
    void replaced(wordtable::TextPlace place, std::string_view stored) {
        if (++replaced_ > most_named) return;
        complain("warning: " + path_ + ": " + wordtable::describe(place) + " is not " + encoding_ + " throughout: " +
                 quoted(stored) + ", exported with ? for what is not");
    }
    // A text of a table whose encoding is unknown that is not UTF-8.
    void not_utf8() { ++not_utf8_; }

    // The warnings after the export; whether there were none.
    bool report() const {
        if (replaced_ > most_named)
            complain("warning: " + path_ + ": " + counted(replaced_ - most_named, "more text", "more texts") +
                     " with ? for what is not " + encoding_);
        if (not_utf8_ > 0)
            complain("warning: " + path_ + ": " + counted(not_utf8_, "text is", "texts are") +
                     " not UTF-8 and the table's encoding is unknown: exported byte for byte; name it with --encoding");
        return replaced_ == 0 && not_utf8_ == 0;
    }

private:
    static constexpr int64_t most_named = 100;
    std::string path_;
    std::string encoding_;
    int64_t replaced_ = 0;
    int64_t not_utf8_ = 0;
};

constexpr Option export_option_list[] = {{"--csv"},   {"--tsv"}, {"--no-header"}, {"--plain"}, {"--safe-for-spreadsheets"},
                                         {"--encoding", "NAME"}, {"--apkg", "FILE"}};

ExportOptions export_options(const Arguments &arguments) {
    ExportOptions options;
    options.format = format_option(arguments).value_or(ListFormat::tsv);
    options.header = !arguments.has("--no-header");
    options.plain = arguments.has("--plain");
    if (options.plain && options.format != ListFormat::tsv) throw UsageError{"--plain goes with --tsv"};
    options.safe_for_spreadsheets = arguments.has("--safe-for-spreadsheets");
    options.on_terminal = isatty(STDOUT_FILENO) == 1;
    options.encoding = table_encoding_option(arguments);
    return options;
}

// In a plain list, the first text of `table` that holds a tab or a line
// break, which no reader of plain TSV would read back: its place, if any.
std::optional<wordtable::TextPlace> first_unplain_text(const wordtable::Table &table) {
    std::optional<wordtable::TextPlace> found;
    const auto width = static_cast<size_t>(table.record_width());
    table.read_records(1, table.count(), [&](int32_t first, const char *records, int32_t count) {
        if (plain_holds({records, static_cast<size_t>(count) * width})) return true;
        for (int32_t k = 0; k < count && !found; ++k)
            for (uint16_t f = 0; f < table.field_count() && !found; ++f)
                if (!plain_holds(table.text(records + static_cast<size_t>(k) * width, f))) found = {first + k, f};
        return !found;
    });
    return found;
}

}  // namespace

const Usage export_usage{export_option_list, 1,
    "words export [--csv | --tsv [--plain] | --apkg FILE] [OPTION]... [TABLE]",
    "Writes every record of TABLE to standard output as TSV (or CSV), a line of\n"
    "field names first, each field without the spaces after it, in UTF-8: texts\n"
    "are converted from TABLE's encoding (--encoding NAME, else what its .cpg\n"
    "file or language-driver byte names). Cells are quoted where a CSV reader\n"
    "needs it; on a terminal control characters show as ?.\n"
    "  --encoding NAME  the table's encoding\n"
    "  --no-header    no line of field names\n"
    "  --plain        with --tsv: every cell as it is, never quoted, for programs\n"
    "                 that read tab-separated text literally; a table holding a\n"
    "                 text with a tab or a line break is refused\n"
    "  --safe-for-spreadsheets\n"
    "                 a cell beginning with = + - @ (or a tab or carriage return)\n"
    "                 gets a leading ', so that a spreadsheet shows it as text\n"
    "                 instead of running it as a formula\n"
    "  --apkg FILE    writes an Anki deck to FILE instead: a note each pair (fields\n"
    "                 Word and Meaning), its review log's answers the deck's, a\n"
    "                 reverse card where the pair was asked from its meaning\n"};

int cmd_export(const Arguments &arguments) {
    if (const auto apkg = arguments.value("--apkg")) {
        for (const char *list_option : {"--csv", "--tsv", "--plain", "--no-header", "--safe-for-spreadsheets"})
            if (arguments.has(list_option)) throw UsageError{std::string("--apkg excludes ") + list_option};
        return export_anki_package(arguments.table(0), *apkg, table_encoding_option(arguments));
    }
    return export_table(arguments.table(0), export_options(arguments));
}

int export_table(const std::string &path, const ExportOptions &options) {
    return reporting_errors(path, [&] {
        wordtable::Table table(path, wordtable::Access::read);
        wordtable::TableTexts texts(wordtable::claimed_encoding_name(table, options.encoding));
        if (options.plain) {
            if (const auto place = first_unplain_text(table)) {
                complain(path + ": " + wordtable::describe(*place) +
                         " holds a tab or a line break, which a plain list cannot hold: export it without --plain");
                return refused;
            }
        }
        TextsNotUtf8 doubts(path, texts.encoding());
        ListWriter writer(options);
        if (options.header) {
            for (uint16_t f = 0; f < table.field_count(); ++f) writer.cell(table.field_name(f));
            writer.end_line();
        }
        bool written = true;
        const auto width = static_cast<size_t>(table.record_width());
        const uint16_t fields = table.field_count();
        std::string utf8;
        table.read_records(1, table.count(), [&](int32_t first, const char *records, int32_t count) {
            // A piece of printable ASCII needs no text looked at for UTF-8.
            const std::string_view piece(records, static_cast<size_t>(count) * width);
            const PieceBytes held = piece_bytes(piece);
            const bool plain = held.printable_ascii;
            const bool unquoted = !held.list_special;  // for the cells taken as they are stored
            for (int32_t k = 0; k < count && written; ++k) {
                const char *record = records + static_cast<size_t>(k) * width;
                for (uint16_t f = 0; f < fields; ++f) {
                    const std::string_view stored = table.text(record, f);
                    if (plain || !texts.converts()) {
                        if (!plain && texts.encoding().empty() && !text::is_utf8(stored)) doubts.not_utf8();
                        writer.cell(stored, unquoted);
                        continue;
                    }
                    utf8.clear();
                    if (texts.append_utf8(stored, utf8) > 0) doubts.replaced({first + k, f}, stored);
                    writer.cell(utf8);
                }
                writer.end_line();
                written = writer.flush_if_full();
            }
            return written;
        });
        if (!written) return refused;
        table.close();
        if (!writer.flush()) return refused;
        return doubts.report() ? done : done_but;
    });
}

}  // namespace words
