#include "word_list.h"

#include "text.h"

#include <algorithm>

namespace words {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

std::string_view without_cr(std::string_view line) {
    return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

// One line of the list from `pos`: without its line end; `pos` moves past it.
std::string_view next_line(std::string_view list, size_t &pos) {
    const size_t end = std::min(list.find('\n', pos), list.size());
    const std::string_view line = list.substr(pos, end - pos);
    pos = end + 1;
    return without_cr(line);
}

void split_tsv(std::string_view list, const std::function<void(const ListRow &)> &take) {
    ListRow row;
    size_t pos = 0;
    for (int64_t line = 1; pos < list.size(); ++line) {
        const std::string_view text = next_line(list, pos);
        if (text::only_spaces(text) || text.front() == '#') continue;
        row.line = line;
        row.text = text;
        row.cells.clear();
        for (size_t start = 0;;) {
            const size_t tab = text.find('\t', start);
            row.cells.emplace_back(text.substr(start, tab - start));
            if (tab == std::string_view::npos) break;
            start = tab + 1;
        }
        take(row);
    }
}

// The cells of a CSV record as it is read: each a view of the list while its
// text lies there in one run, else a copy in the row's own storage.
class CsvCells {
public:
    explicit CsvCells(ListRow &row) : row_(row) {
        row_.cells.assign(1, std::string_view());
        row_.copies.clear();
    }
    std::string_view current() const { return row_.cells.back(); }
    void next() {
        row_.cells.emplace_back();
        copy_ = nullptr;
    }
    void add(std::string_view piece) {
        std::string_view &cell = row_.cells.back();
        if (piece.empty()) return;
        if (copy_ == nullptr && cell.empty()) {
            cell = piece;
        } else if (copy_ == nullptr && cell.data() + cell.size() == piece.data()) {
            cell = std::string_view(cell.data(), cell.size() + piece.size());
        } else {
            if (copy_ == nullptr) copy_ = &row_.copies.emplace_back(cell);
            copy_->append(piece);
            cell = *copy_;
        }
    }

private:
    ListRow &row_;
    std::string *copy_ = nullptr;  // the current cell's copy, once it needs one
};

// Reads one CSV record from `pos` into `row` (RFC 4180: a quoted cell may
// hold commas, doubled quotes and line breaks); `lines` counts the line
// ends consumed.
void read_csv_record(std::string_view list, size_t &pos, ListRow &row, int64_t &lines) {
    CsvCells cells(row);
    row.quote_open = false;
    const size_t start = pos;
    bool quoted = false;       // inside a quoted part of the cell
    bool cell_quoted = false;  // the cell began with a quote
    while (pos < list.size()) {
        if (quoted) {  // up to the next quote, line breaks and commas included
            const size_t quote = std::min(list.find('"', pos), list.size());
            lines += std::count(list.begin() + static_cast<std::ptrdiff_t>(pos),
                                list.begin() + static_cast<std::ptrdiff_t>(quote), '\n');
            cells.add(list.substr(pos, quote - pos));
            pos = quote;
            if (pos == list.size()) break;
            ++pos;
            if (pos < list.size() && list[pos] == '"') {
                cells.add(list.substr(pos, 1));
                ++pos;
            } else {
                quoted = false;
            }
            continue;
        }
        size_t stop = pos;  // a loop: find_first_of runs a search of the set per byte
        while (stop < list.size() && list[stop] != ',' && list[stop] != '\n' && list[stop] != '"') ++stop;
        std::string_view piece = list.substr(pos, stop - pos);
        if (stop < list.size() && list[stop] == '\n' && piece.ends_with('\r')) piece.remove_suffix(1);  // CRLF
        cells.add(piece);
        pos = stop;
        if (pos == list.size()) break;
        const char c = list[pos++];
        if (c == ',') {
            cells.next();
            cell_quoted = false;
        } else if (c == '\n') {
            ++lines;
            row.text = without_cr(list.substr(start, pos - 1 - start));
            return;
        } else if (cells.current().empty() && !cell_quoted) {
            quoted = cell_quoted = true;
        } else {
            cells.add(list.substr(pos - 1, 1));  // a stray quote inside an unquoted cell is kept as written
        }
    }
    row.text = list.substr(start);
    if (row.text.ends_with('\n')) row.text = without_cr(row.text.substr(0, row.text.size() - 1));
    row.quote_open = quoted;
}

void split_csv(std::string_view list, const std::function<void(const ListRow &)> &take) {
    ListRow row;
    size_t pos = 0;
    for (int64_t line = 1; pos < list.size();) {
        row.line = line;
        read_csv_record(list, pos, row, line);
        if (!row.quote_open && row.cells.size() == 1 && text::only_spaces(row.text)) continue;
        take(row);
    }
}

}  // namespace

ListFormat format_for_name(std::string_view name) {
    constexpr std::string_view csv = ".csv";
    const bool is_csv = name.size() >= csv.size() && text::equal_ignoring_case(name.substr(name.size() - csv.size()), csv);
    return is_csv ? ListFormat::csv : ListFormat::tsv;
}

void split_list(std::string_view list, ListFormat format, const std::function<void(const ListRow &)> &take) {
    if (list.starts_with(byte_order_mark)) list.remove_prefix(byte_order_mark.size());
    if (format == ListFormat::csv)
        split_csv(list, take);
    else
        split_tsv(list, take);
}

}  // namespace words
