#include "export.h"

#include "messages.h"
#include "word_table.h"

namespace words {
namespace {

// Output is written in pieces of about this size.
constexpr size_t output_piece = size_t{1} << 20;

bool needs_quotes(std::string_view cell) { return cell.find_first_of(",\"\r\n") != std::string_view::npos; }

void append_csv_cell(std::string &out, std::string_view cell) {
    if (!needs_quotes(cell)) {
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
    ListWriter(ListFormat format, std::string table) : format_(format), table_(std::move(table)) {}

    // Adds one line of cells; throws TableError for a cell that TSV cannot hold.
    void line(const std::vector<std::string> &cells, const std::string &where) {
        // A TSV line starting with "#" is a comment to the importer; the
        // space before it is trimmed away again on import.
        if (format_ == ListFormat::tsv && !cells.empty() && cells[0].starts_with('#')) out_ += ' ';
        for (size_t k = 0; k < cells.size(); ++k) {
            if (k > 0) out_ += format_ == ListFormat::csv ? ',' : '\t';
            if (format_ == ListFormat::csv) {
                append_csv_cell(out_, cells[k]);
            } else if (cells[k].find_first_of("\t\r\n") != std::string::npos) {
                throw TableError{table_ + ": " + where + " holds a tab or a line break, which TSV cannot hold: " +
                                 quoted(cells[k]) + " (export with --csv)"};
            } else {
                out_ += cells[k];
            }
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
    std::string table_;
    std::string out_;
};

}  // namespace

namespace {
constexpr Option export_option_list[] = {{"--csv"}, {"--tsv"}};
}  // namespace

const std::span<const Option> export_options{export_option_list};
const char export_synopsis[] = "words export [--csv | --tsv] [TABLE]";
const char export_description[] =
    "Writes every record of TABLE to standard output as TSV (or CSV), a line of\n"
    "field names first, each field without the spaces after it.\n";

int cmd_export(const Arguments &arguments) {
    return export_table(arguments.table(0), format_option(arguments).value_or(ListFormat::tsv));
}

int export_table(const std::string &path, ListFormat format) {
    return reporting_errors([&] {
        Table table(path, Access::read);
        ListWriter writer(format, path);
        std::vector<std::string> cells;
        for (uint16_t f = 0; f < table.field_count(); ++f) cells.push_back(table.field_name(f));
        writer.line(cells, "the field names");
        for (int32_t n = 1; n <= table.count(); ++n) {
            table.go_to(n);
            for (uint16_t f = 0; f < table.field_count(); ++f) cells[f] = table.text(f);
            writer.line(cells, "record " + std::to_string(n));
            if (!writer.flush_if_full()) return refused;
        }
        table.close();
        return writer.flush() ? done : refused;
    });
}

}  // namespace words
