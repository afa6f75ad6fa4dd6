#include "export.h"

#include "messages.h"
#include "word_table.h"

namespace words {
namespace {

// Output is written in pieces of about this size.
constexpr size_t output_piece = size_t{1} << 20;

// Whether a cell must be quoted to read back as it is, in `words import` and
// in other readers: it holds the separator or a line break, or begins with a
// quote (in CSV: holds one anywhere).
bool needs_quotes(std::string_view cell, ListFormat format) {
    const char *special = format == ListFormat::csv ? ",\"\r\n" : "\t\r\n";
    return cell.starts_with('"') || cell.find_first_of(special) != std::string_view::npos;
}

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

class ListWriter {
public:
    explicit ListWriter(ListFormat format) : format_(format) {}

    // Adds one line of cells.
    void line(const std::vector<std::string> &cells) {
        // A TSV line starting with "#" is a comment to the importer; the
        // space before it is trimmed away again on import (a quoted cell
        // starts with its quote instead).
        if (format_ == ListFormat::tsv && !cells.empty() && cells[0].starts_with('#') && !needs_quotes(cells[0], format_))
            out_ += ' ';
        for (size_t k = 0; k < cells.size(); ++k) {
            if (k > 0) out_ += format_ == ListFormat::csv ? ',' : '\t';
            append_cell(out_, cells[k], format_);
        }
        out_ += format_ == ListFormat::csv ? "\r\n" : "\n";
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
};

}  // namespace

int export_table(const std::string &path, ListFormat format) {
    return reporting_errors([&] {
        Table table(path, Access::read);
        ListWriter writer(format);
        std::vector<std::string> cells;
        for (uint16_t f = 0; f < table.field_count(); ++f) cells.push_back(table.field_name(f));
        writer.line(cells);
        for (int32_t n = 1; n <= table.count(); ++n) {
            table.go_to(n);
            for (uint16_t f = 0; f < table.field_count(); ++f) cells[f] = table.text(f);
            writer.line(cells);
            if (!writer.flush_if_full()) return refused;
        }
        table.close();
        return writer.flush() ? done : refused;
    });
}

}  // namespace words
