#include "export.h"

#include "messages.h"
#include "word_table.h"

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

// Whether a cell must be quoted to read back as it is, in `words import` and
// in other readers: it holds the separator or a line break, or begins with a
// quote (in CSV: holds one anywhere).
bool needs_quotes(std::string_view cell, ListFormat format) {
    return cell.starts_with('"') || (format == ListFormat::csv ? csv_specials : tsv_specials).any_in(cell);
}

}  // namespace

void append_cell(std::string &out, std::string_view cell, ListFormat format) {
    if (!needs_quotes(cell, format)) {
        out += cell;
        return;
    }
    out += '"';
    for (const char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

namespace {

class ListWriter {
public:
    explicit ListWriter(ListFormat format) : format_(format) {}

    // Adds one cell to the line being written.
    void cell(std::string_view text) {
        if (!line_empty_) out_ += format_ == ListFormat::csv ? ',' : '\t';
        // A TSV line starting with "#" is a comment to the importer; the
        // space before it is trimmed away again on import (a quoted cell
        // starts with its quote instead).
        if (line_empty_ && format_ == ListFormat::tsv && text.starts_with('#') && !needs_quotes(text, format_))
            out_ += ' ';
        append_cell(out_, text, format_);
        line_empty_ = false;
    }
    void end_line() {
        out_ += format_ == ListFormat::csv ? "\r\n" : "\n";
        line_empty_ = true;
    }
    bool flush_if_full() { return out_.size() < output_piece || flush(); }
    bool flush() {
        const bool written = write_out(out_);
        out_.clear();
        return written;
    }

private:
    ListFormat format_;
    std::string out_;
    bool line_empty_ = true;
};

}  // namespace

namespace {
constexpr Option export_option_list[] = {{"--csv"}, {"--tsv"}};
}  // namespace

const Usage export_usage{export_option_list, 1, "words export [--csv | --tsv] [TABLE]",
    "Writes every record of TABLE to standard output as TSV (or CSV), a line of\n"
    "field names first, each field without the spaces after it.\n"};

int cmd_export(const Arguments &arguments) {
    return export_table(arguments.table(0), format_option(arguments).value_or(ListFormat::tsv));
}

int export_table(const std::string &path, ListFormat format) {
    return reporting_errors(path, [&] {
        Table table(path, Access::read);
        ListWriter writer(format);
        for (uint16_t f = 0; f < table.field_count(); ++f) writer.cell(table.field_name(f));
        writer.end_line();
        bool written = true;
        const auto width = static_cast<size_t>(table.record_width());
        const uint16_t fields = table.field_count();
        table.read_records(1, table.count(), [&](int32_t, const char *records, int32_t count) {
            for (int32_t k = 0; k < count && written; ++k) {
                const char *record = records + static_cast<size_t>(k) * width;
                for (uint16_t f = 0; f < fields; ++f) writer.cell(table.text(record, f));
                writer.end_line();
                written = writer.flush_if_full();
            }
            return written;
        });
        if (!written) return refused;
        table.close();
        return writer.flush() ? done : refused;
    });
}

}  // namespace words
