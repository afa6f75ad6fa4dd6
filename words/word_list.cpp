// The list reader. A list is read as records of one separator (Records); a
// flash-card header before them may name the separator, the HTML and the
// columns; each separator tried gets a layout of its own (where the word and
// meaning are, how many cells a row may have, which line is a header), and
// judges each record by it. Where nothing names the separator, the candidates
// read the list side by side until one alone still fits; the list is then
// read once more, for good, with that one.
#include "word_list.h"

#include "html_text.h"
#include "text.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <vector>

namespace words {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
// A list is searched for quotes this far ahead at a time.
constexpr size_t quote_search_piece = size_t{1} << 16;

std::string_view without_cr(std::string_view line) {
    return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
}

// Where the line from `pos` ends: its LF, or the list's end.
size_t line_end(std::string_view list, size_t pos) {
    const void *lf = std::memchr(list.data() + pos, '\n', list.size() - pos);
    return lf == nullptr ? list.size() : static_cast<size_t>(static_cast<const char *>(lf) - list.data());
}

// One record as a separator reads it.
struct Record {
    int64_t line = 0;  // where it starts, from 1
    size_t start = 0;  // its first byte in the list
    std::vector<std::string_view> cells;  // untrimmed, quotes removed
    // The cells the list does not hold as one run of bytes (a doubled quote,
    // text after a closing quote); the other cells are views of the list.
    std::deque<std::string> copies;
    std::string_view text;    // as written, without its last line end
    bool quote_open = false;  // a quote that the list never closed
    bool text_after_quote = false;  // a quoted cell goes on after its closing quote
    int filled = 0;           // the cells up to the last one that holds more than spaces
};

// The cells of a record as it is read: each a view of the list while its text
// lies there in one run, else a copy in the record's own storage.
class CellBuilder {
public:
    explicit CellBuilder(Record &record) : record_(record) { record_.cells.assign(1, std::string_view()); }
    std::string_view current() const { return record_.cells.back(); }
    void next() {
        record_.cells.emplace_back();
        copy_ = nullptr;
    }
    void add(std::string_view piece) {
        std::string_view &cell = record_.cells.back();
        if (piece.empty()) return;
        if (copy_ == nullptr && cell.empty()) {
            cell = piece;
        } else if (copy_ == nullptr && cell.data() + cell.size() == piece.data()) {
            cell = std::string_view(cell.data(), cell.size() + piece.size());
        } else {
            if (copy_ == nullptr) copy_ = &record_.copies.emplace_back(cell);
            copy_->append(piece);
            cell = *copy_;
        }
    }

private:
    Record &record_;
    std::string *copy_ = nullptr;  // the current cell's copy, once it needs one
};

// text::only_spaces, without a call for the text that starts otherwise.
bool blank(std::string_view s) { return s.empty() || (s.front() == ' ' && text::only_spaces(s)); }

int filled_cells(const std::vector<std::string_view> &cells) {
    size_t filled = cells.size();
    while (filled > 0 && blank(cells[filled - 1])) --filled;
    return static_cast<int>(std::min<size_t>(filled, INT_MAX));
}

// The records of a list, or of a part of it, as one separator reads them.
class Records {
public:
    Records(std::string_view list, char separator, size_t pos, int64_t line)
        : list_(list), separator_(separator), pos_(pos), line_(line), quote_(pos), searched_(pos) {}

    // Reads the next record into `record`, skipping empty lines and, with a tab
    // as the separator, lines beginning with "#"; false at the end.
    bool next(Record &record) {
        while (pos_ < list_.size()) {
            const size_t end = line_end(list_, pos_);
            const std::string_view line = without_cr(list_.substr(pos_, end - pos_));
            if (blank(line) || (separator_ == '\t' && line.front() == '#')) {
                pos_ = end + 1;
                ++line_;
                continue;
            }
            record.line = line_;
            record.start = pos_;
            record.quote_open = false;
            record.text_after_quote = false;
            if (!record.copies.empty()) record.copies.clear();
            if (!quote_before(end)) {  // most lines: no quote to mind
                split_plain(line, record);
                pos_ = end + 1;
                ++line_;
            } else {
                read_quoted(record);
            }
            record.filled = filled_cells(record.cells);
            return true;
        }
        return false;
    }

private:
    // Whether a quote lies between pos_ and `end`. The list is searched ahead
    // in pieces, each byte once until a quote is passed, so that a list
    // without quotes is searched once and a reading that stops early has not
    // searched it all.
    bool quote_before(size_t end) {
        if (quote_ < pos_) quote_ = searched_ = pos_;  // what was searched lies behind
        while (quote_ == searched_ && searched_ < end) {
            const size_t to = std::min(list_.size(), std::max(end, searched_ + quote_search_piece));
            const void *quote = std::memchr(list_.data() + searched_, '"', to - searched_);
            if (quote == nullptr) {
                quote_ = searched_ = to;
            } else {
                quote_ = static_cast<size_t>(static_cast<const char *>(quote) - list_.data());
                searched_ = quote_ + 1;
            }
        }
        return quote_ < end;
    }

    void split_plain(std::string_view line, Record &record) const {
        record.text = line;
        record.cells.clear();
        for (;;) {
            const void *at = std::memchr(line.data(), separator_, line.size());
            if (at == nullptr) break;
            const auto length = static_cast<size_t>(static_cast<const char *>(at) - line.data());
            record.cells.push_back(line.substr(0, length));
            line.remove_prefix(length + 1);
        }
        record.cells.push_back(line);
    }

    // Reads the record from pos_ as RFC 4180 has it: a cell that begins with a
    // quote runs to the next lone quote, separators and line breaks included,
    // and a doubled quote in it is one quote.
    void read_quoted(Record &record) {
        CellBuilder cells(record);
        const size_t start = pos_;
        bool quoted = false;       // inside a quoted part of the cell
        bool cell_quoted = false;  // the cell began with a quote
        while (pos_ < list_.size()) {
            if (quoted) {
                const size_t quote = std::min(list_.find('"', pos_), list_.size());
                line_ += std::count(list_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                    list_.begin() + static_cast<std::ptrdiff_t>(quote), '\n');
                cells.add(list_.substr(pos_, quote - pos_));
                pos_ = quote;
                if (pos_ == list_.size()) break;
                ++pos_;
                if (pos_ < list_.size() && list_[pos_] == '"') {
                    cells.add(list_.substr(pos_, 1));
                    ++pos_;
                } else {
                    quoted = false;
                }
                continue;
            }
            size_t stop = pos_;  // a loop: find_first_of runs a search of the set per byte
            while (stop < list_.size() && list_[stop] != separator_ && list_[stop] != '\n' && list_[stop] != '"') ++stop;
            std::string_view piece = list_.substr(pos_, stop - pos_);
            if (stop == list_.size() || list_[stop] == '\n') piece = without_cr(piece);
            record.text_after_quote = record.text_after_quote || (cell_quoted && !piece.empty());
            cells.add(piece);
            pos_ = stop;
            if (pos_ == list_.size()) break;
            const char c = list_[pos_++];
            if (c == separator_) {
                cells.next();
                cell_quoted = false;
            } else if (c == '\n') {
                ++line_;
                record.text = without_cr(list_.substr(start, pos_ - 1 - start));
                return;
            } else if (cells.current().empty() && !cell_quoted) {
                quoted = cell_quoted = true;
            } else {
                cells.add(list_.substr(pos_ - 1, 1));  // a stray quote inside an unquoted cell is kept as written
                record.text_after_quote = record.text_after_quote || cell_quoted;
            }
        }
        record.text = list_.substr(start);
        if (record.text.ends_with('\n')) record.text.remove_suffix(1);
        record.text = without_cr(record.text);
        record.quote_open = quoted;
    }

    std::string_view list_;
    char separator_;
    size_t pos_;
    int64_t line_;
    // The list from pos_ up to searched_ has been searched for quotes: quote_
    // is the first one there, or searched_ when there is none.
    size_t quote_;
    size_t searched_;
};

// ---- The flash-card header: "#key:value" lines at the start of the list.

struct CardHeader {
    std::optional<char> separator;
    bool html = false;
    std::string_view column_names;  // the value of "#columns:", as written
    int64_t column_names_line = 0;
    std::vector<int> ignored;  // the columns of tags, deck, guid and note type, from 0
    std::vector<ListProblem> problems;
    size_t body = 0;  // where the rest of the list starts
    int64_t body_line = 1;
};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The key of a line "#key:value" (a letter, then letters and spaces); empty
// for a line of another kind.
std::string_view card_key(std::string_view line) {
    if (line.size() < 3 || line[0] != '#' || !is_letter(line[1])) return {};
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return {};
    const std::string_view key = line.substr(1, colon - 1);
    return std::all_of(key.begin(), key.end(), [](char c) { return is_letter(c) || c == ' '; }) ? key : std::string_view();
}

std::optional<int> column_number(std::string_view text) {
    if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), is_digit)) return std::nullopt;
    int number = 0;
    for (const char c : text) number = 10 * number + (c - '0');
    return number >= 1 ? std::optional<int>(number) : std::nullopt;
}

// Takes one header line; false when its value makes no sense.
bool take_card_line(std::string_view key, std::string_view raw_value, int64_t line, CardHeader &card) {
    const std::string_view value = text::trim_spaces(raw_value);
    const auto is = [&](std::string_view name) { return text::same_ignoring_case(key, name); };
    if (is("separator")) {
        card.separator = separator_named(value);
        return card.separator.has_value();
    }
    if (is("html")) {
        card.html = text::same_ignoring_case(value, "true");
        return card.html || text::same_ignoring_case(value, "false");
    }
    if (is("columns")) {
        card.column_names = raw_value;  // a tab may separate the names
        card.column_names_line = line;
        return true;
    }
    if (is("tags column") || is("deck column") || is("guid column") || is("notetype column")) {
        const std::optional<int> number = column_number(value);
        if (number) card.ignored.push_back(*number - 1);
        return number.has_value();
    }
    return true;  // another program's business: skipped
}

CardHeader read_card_header(std::string_view list) {
    CardHeader card;
    size_t pos = 0;
    int64_t line = 1;
    for (; pos < list.size(); ++line) {
        const size_t end = line_end(list, pos);
        const std::string_view text = without_cr(list.substr(pos, end - pos));
        const std::string_view key = card_key(text);
        if (key.empty()) break;
        if (!take_card_line(key, text.substr(key.size() + 2), line, card))
            card.problems.push_back({.kind = ListProblemKind::bad_header_value, .line = line, .text = text});
        pos = end + 1;
    }
    card.body = std::min(pos, list.size());
    card.body_line = line;
    return card;
}

// ---- Layouts: where one separator's reading finds the word and the meaning.

struct Layout {
    int word = 0;  // columns, from 0
    int meaning = 1;
    int most_cells = 2;        // the most a row may have; 0 for any number
    int64_t header_line = 0;   // the line of the header, skipped; 0 for none
    bool header_named = false; // it names the table's fields
    int header_cells = 0;      // the cells of a header line or of "#columns:"
};

// After a field's name, the type, width and decimals a spreadsheet writes
// into a dBASE table's header cells: "C,24", "N,10,2".
bool is_field_description(std::string_view s) {
    if (s.size() < 3 || !is_letter(s[0]) || s[1] != ',') return false;
    s.remove_prefix(2);
    const size_t comma = s.find(',');
    const auto digits = [](std::string_view d) { return !d.empty() && std::all_of(d.begin(), d.end(), is_digit); };
    return comma == std::string_view::npos ? digits(s) : digits(s.substr(0, comma)) && digits(s.substr(comma + 1));
}

bool names_field(std::string_view cell, std::string_view name) {
    const std::string_view t = text::trim_spaces(cell);
    if (name.empty() || t.size() < name.size() || !text::same_ignoring_case(t.substr(0, name.size()), name)) return false;
    return t.size() == name.size() || (t[name.size()] == ',' && is_field_description(t.substr(name.size() + 1)));
}

// The columns of the cells that name the two fields, when both are named.
std::optional<ListColumns> named_columns(const std::vector<std::string_view> &cells, const std::string (&names)[2]) {
    int found[2] = {-1, -1};
    for (size_t k = 0; k < cells.size() && k < INT_MAX; ++k)
        for (int f = 0; f < 2; ++f)
            if (found[f] < 0 && names_field(cells[k], names[f])) {
                found[f] = static_cast<int>(k);
                break;
            }
    if (found[0] < 0 || found[1] < 0) return std::nullopt;
    return ListColumns{found[0], found[1]};
}

Layout make_layout(char separator, const CardHeader &card, const ListOptions &options, const Record *first) {
    Layout layout;
    // Without names, the first two columns that no flash-card line claims.
    int free_columns[2];
    for (int column = 0, found = 0; found < 2; ++column)
        if (std::find(card.ignored.begin(), card.ignored.end(), column) == card.ignored.end()) free_columns[found++] = column;
    layout.word = free_columns[0];
    layout.meaning = free_columns[1];
    int most = layout.meaning + 1;
    for (const int column : card.ignored) most = std::max(most, column + 1);

    std::optional<ListColumns> named;
    if (!card.column_names.empty()) {
        Record names;
        Records(card.column_names, separator, 0, card.column_names_line).next(names);
        named = named_columns(names.cells, options.field_names);
        layout.header_cells = names.filled;
    }
    if (first != nullptr && options.header != HeaderLine::words) {
        const std::optional<ListColumns> by_first = named_columns(first->cells, options.field_names);
        if (by_first || options.header == HeaderLine::skip) {
            layout.header_line = first->line;
            layout.header_named = by_first.has_value();
            layout.header_cells = std::max(layout.header_cells, first->filled);
            if (by_first) named = by_first;
        }
    }
    most = std::max(most, layout.header_cells);
    if (named) {
        layout.word = named->word;
        layout.meaning = named->meaning;
        most = std::max({most, layout.word + 1, layout.meaning + 1});
    }
    if (options.columns) {
        layout.word = options.columns->word - 1;
        layout.meaning = options.columns->meaning - 1;
        most = 0;
    }
    layout.most_cells = most;
    return layout;
}

// Whether a separator splits a record as a row of the list: into two cells
// or more, but no more than a header has, its quotes where they belong. A
// header naming the fields splits; another header is no row.
enum Fit { not_a_row, unsplit, splits };

Fit fit_of(const Record &record, const Layout &layout) {
    if (record.line == layout.header_line) return layout.header_named ? splits : not_a_row;
    if (record.quote_open || record.text_after_quote || record.filled < 2) return unsplit;
    if (layout.header_cells >= 2 && record.filled > layout.header_cells) return unsplit;
    return splits;
}

// One separator's reading of the list, from the first record after the
// flash-card header on.
struct Reading {
    char separator;
    Records records;
    Record record;
    bool pending;  // `record` is read and not yet judged
    Layout layout;
    bool still_fits = true;
};

}  // namespace

std::optional<char> separator_named(std::string_view name) {
    struct Named {
        std::string_view name;
        char separator;
    };
    static constexpr Named named[] = {{"tab", '\t'},  {"comma", ','}, {"semicolon", ';'},
                                      {"space", ' '}, {"pipe", '|'},  {"colon", ':'}};
    for (const Named &n : named)
        if (text::same_ignoring_case(name, n.name)) return n.separator;
    if (name.size() != 1) return std::nullopt;
    const char c = name[0];
    return c == '\t' || (c >= ' ' && c <= '~' && c != '"') ? std::optional<char>(c) : std::nullopt;
}

std::string separator_candidates(std::string_view name) {
    const auto ends_with = [&](std::string_view extension) {
        return name.size() >= extension.size() &&
               text::same_ignoring_case(name.substr(name.size() - extension.size()), extension);
    };
    if (ends_with(".csv")) return ",;";
    if (ends_with(".tsv")) return "\t";
    return "\t,;|";
}

std::string separator_shown(char separator) {
    if (separator == '\t') return "tab";
    if (separator == ' ') return "space";
    return std::string("\"") + separator + "\"";
}

namespace {

// "--separator '='": the option as typed in a shell.
std::string separator_option(char separator) {
    if (separator == '\t') return "--separator Tab";
    if (separator == ' ') return "--separator Space";
    return separator == '\'' ? "--separator \"'\"" : std::string("--separator '") + separator + "'";
}

std::string count_shown(int n) { return n == 2 ? "two" : std::to_string(n); }

// "tab, "," and ";"": the separators as a list in prose.
std::string separators_shown(std::string_view separators, const char *last_joint) {
    std::string out;
    for (size_t k = 0; k < separators.size(); ++k) {
        if (k > 0) out += k + 1 == separators.size() ? std::string(" ") + last_joint + " " : ", ";
        out += separator_shown(separators[k]);
    }
    return out;
}

class Reader {
public:
    Reader(std::string_view list, std::string_view name, const ListOptions &options,
           const std::function<void(const ListRow &)> &take_row,
           const std::function<void(const ListProblem &)> &take_problem)
        : list_(list), name_(name), options_(options), take_row_(take_row), take_problem_(take_problem),
          card_(read_card_header(list)) {}

    ListShape read() {
        shape_.html = card_.html;
        shape_.flash_card_header = card_.body > 0;
        if (options_.separator) {
            shape_.separator_from = ListShape::From::option;
            hand_on(*options_.separator, nullptr);
        } else if (card_.separator) {
            shape_.separator_from = ListShape::From::flash_card_header;
            hand_on(*card_.separator, nullptr);
        } else {
            find_separator();
        }
        return shape_;
    }

private:
    Reading reading(char separator) const {
        Reading r{separator, Records(list_, separator, card_.body, card_.body_line), {}, false, {}};
        r.pending = r.records.next(r.record);
        r.layout = make_layout(separator, card_, options_, r.pending ? &r.record : nullptr);
        return r;
    }

    std::vector<Reading> readings(std::string_view separators) const {
        std::vector<Reading> all;
        all.reserve(separators.size());
        for (const char s : separators) all.push_back(reading(s));
        return all;
    }

    void find_separator() {
        const std::string candidates = separator_candidates(name_);
        if (candidates.size() == 1) {
            hand_on(candidates[0], nullptr);
            return;
        }
        std::vector<Reading> rivals = readings(candidates);
        const bool to_the_end = read_side_by_side(rivals);
        std::string fitting;
        for (const Reading &r : rivals)
            if (r.still_fits) fitting += r.separator;
        if (fitting.size() >= 2 && any_split_) {
            refuse({.kind = ListProblemKind::separator_unclear, .separators = fitting});
        } else if (fitting.empty() || (!any_split_ && splitting_other_than(candidates) != 0) ||
                   !hand_on(fitting[0], to_the_end ? nullptr : &rivals)) {
            // Where the one left does not split a row another splits, or
            // none splits a row but another separator splits them all, none fits.
            refuse_as_none_fits(candidates);
        }
    }

    // Reads the rivals that still fit line by line, side by side, and drops
    // each that does not split a row (a line another splits, or one dropped
    // before splits when it reads it again), or that does not read as naming
    // the fields a header line another reads so; stops once one alone is left.
    // True when it read to the end.
    bool read_side_by_side(std::vector<Reading> &rivals) {
        const auto reading_along = [](const Reading &r) { return r.still_fits && r.pending; };
        std::vector<Fit> fit(rivals.size());
        for (;;) {
            int64_t line = INT64_MAX;
            for (const Reading &r : rivals)
                if (reading_along(r)) line = std::min(line, r.record.line);
            if (line == INT64_MAX) return true;
            const auto here = [&](const Reading &r) { return reading_along(r) && r.record.line == line; };
            const auto names_fields = [&](const Reading &r) { return r.layout.header_named && r.layout.header_line == line; };
            bool split = false, named = false;
            const Record *unsplit_record = nullptr;
            for (size_t k = 0; k < rivals.size(); ++k) {
                fit[k] = here(rivals[k]) ? fit_of(rivals[k].record, rivals[k].layout) : not_a_row;
                split = split || fit[k] == splits;
                named = named || (here(rivals[k]) && names_fields(rivals[k]));
                if (fit[k] == unsplit) unsplit_record = &rivals[k].record;
            }
            split = split || (unsplit_record != nullptr && split_by_dropped(*unsplit_record, rivals));
            any_split_ = any_split_ || split;
            size_t fitting = 0;
            for (size_t k = 0; k < rivals.size(); ++k) {
                Reading &r = rivals[k];
                if (here(r)) {
                    if ((split && fit[k] == unsplit) || (named && !names_fields(r))) r.still_fits = false;
                    r.pending = r.records.next(r.record);
                }
                fitting += r.still_fits ? 1 : 0;
            }
            if (fitting <= 1) return std::none_of(rivals.begin(), rivals.end(), reading_along);
        }
    }

    // Whether one of the rivals dropped splits a row starting where `record`
    // starts, reading it again from there.
    bool split_by_dropped(const Record &record, const std::vector<Reading> &rivals) const {
        Record again;
        for (const Reading &rival : rivals) {
            if (rival.still_fits) continue;
            Records records(list_, rival.separator, record.start, record.line);
            if (records.next(again) && again.line == record.line && fit_of(again, rival.layout) == splits) return true;
        }
        return false;
    }

    // Refuses the list as no separator fits, its bad lines as the candidate
    // that splits the most rows reads them (the first of those that do).
    void refuse_as_none_fits(const std::string &candidates) {
        char best = candidates[0];
        int64_t most = -1;
        for (const char separator : candidates) {
            int64_t split = 0;
            for (Reading r = reading(separator); r.pending; r.pending = r.records.next(r.record))
                split += fit_of(r.record, r.layout) == splits ? 1 : 0;
            if (split > most) {
                best = separator;
                most = split;
            }
        }
        refuse({.kind = ListProblemKind::no_separator_fits,
                .separators = candidates,
                .shown_with = best,
                .splitting = splitting_other_than(candidates)});
        hand_on(best, nullptr, false);
    }

    // The first separator that --separator accepts, none of `candidates`,
    // that splits every row into no more cells than it may have (as " = "
    // splits "HAUS = HOUSE" at "="); 0 for none.
    char splitting_other_than(const std::string &candidates) const {
        for (const char separator : std::string_view("\t,;|:=-/ ")) {
            if (candidates.find(separator) != std::string::npos) continue;
            bool every = true, any = false;
            for (Reading r = reading(separator); every && r.pending; r.pending = r.records.next(r.record)) {
                const Fit fit = fit_of(r.record, r.layout);
                if (fit == not_a_row) continue;
                any = true;
                every = fit == splits && (r.layout.most_cells == 0 || r.record.filled <= r.layout.most_cells);
            }
            if (every && any) return separator;
        }
        return 0;
    }

    void refuse(const ListProblem &problem) {
        shape_.refused = true;
        take_problem_(problem);
        if (problem.kind == ListProblemKind::separator_unclear)
            for (const ListProblem &p : card_.problems) take_problem_(p);
    }

    // Reads the list with `separator`, handing on its problems and, with
    // `rows`, its good rows. With `rivals` (`separator` the one left of them
    // before the list's end), a row it does not split is first read by the
    // others: false, at once, when one of them splits it.
    bool hand_on(char separator, const std::vector<Reading> *rivals, bool rows = true) {
        Reading r = reading(separator);
        shape_.separator = separator;
        shape_.columns = {r.layout.word + 1, r.layout.meaning + 1};
        shape_.header_skipped = r.layout.header_line != 0;
        for (const ListProblem &p : card_.problems) take_problem_(p);
        int64_t row_count = 0, too_wide_count = 0;
        for (; r.pending; r.pending = r.records.next(r.record)) {
            const Record &record = r.record;
            if (record.line == r.layout.header_line) continue;
            ++row_count;
            if (rivals != nullptr && fit_of(record, r.layout) == unsplit && split_by_dropped(record, *rivals))
                return false;
            const bool too_wide = r.layout.most_cells != 0 && record.filled > r.layout.most_cells;
            too_wide_count += too_wide ? 1 : 0;
            const auto problem = [&](ListProblemKind kind) {
                take_problem_({.kind = kind,
                               .line = record.line,
                               .text = record.text,
                               .cells = record.filled,
                               .most_cells = r.layout.most_cells});
            };
            if (record.quote_open) {
                problem(ListProblemKind::quote_open);
            } else if (record.text_after_quote) {
                problem(ListProblemKind::text_after_quote);
            } else if (record.filled < 2) {
                problem(ListProblemKind::too_few_cells);
            } else if (too_wide) {
                problem(ListProblemKind::too_many_cells);
            } else if (rows) {
                take(record, r.layout);
            }
        }
        if (row_count > 0 && too_wide_count == row_count)
            take_problem_({.kind = ListProblemKind::columns_unclear, .most_cells = r.layout.most_cells});
        return true;
    }

    void take(const Record &record, const Layout &layout) {
        const auto cell = [&](int column) {
            return static_cast<size_t>(column) < record.cells.size() ? record.cells[static_cast<size_t>(column)]
                                                                     : std::string_view();
        };
        ListRow row{record.line, cell(layout.word), cell(layout.meaning), record.text};
        if (card_.html) {
            row.word = html_text(row.word, html_[0]);
            row.meaning = html_text(row.meaning, html_[1]);
        }
        take_row_(row);
    }

    static std::string_view html_text(std::string_view cell, std::string &room) {
        if (!has_markup(cell)) return cell;
        room.clear();
        append_html_text(cell, room);
        return room;
    }

    std::string_view list_;
    std::string_view name_;
    const ListOptions &options_;
    const std::function<void(const ListRow &)> &take_row_;
    const std::function<void(const ListProblem &)> &take_problem_;
    CardHeader card_;
    ListShape shape_;
    bool any_split_ = false;  // some rival split some line
    std::string html_[2];     // the decoded word and meaning of the row handed on
};

}  // namespace

ListShape read_list(std::string_view list, std::string_view name, const ListOptions &options,
                    const std::function<void(const ListRow &)> &take_row,
                    const std::function<void(const ListProblem &)> &take_problem) {
    if (list.starts_with(byte_order_mark)) list.remove_prefix(byte_order_mark.size());
    return Reader(list, name, options, take_row, take_problem).read();
}

std::string describe(const ListProblem &problem) {
    switch (problem.kind) {
    case ListProblemKind::too_few_cells:
        return problem.cells == 0 ? "no word and no meaning" : "no meaning";
    case ListProblemKind::too_many_cells:
        return "more than " + count_shown(problem.most_cells) + " cells";
    case ListProblemKind::quote_open:
        return "a quote left open";
    case ListProblemKind::text_after_quote:
        return "text after a closing quote (a quote inside a quoted cell is doubled)";
    case ListProblemKind::bad_header_value:
        return "a flash-card header line whose value is not understood";
    case ListProblemKind::separator_unclear:
        return "the separator is unclear: " + separators_shown(problem.separators, "and") +
               (problem.separators.size() == 2 ? " both" : " all") + " split every line; name it with --separator";
    case ListProblemKind::no_separator_fits:
        return "no separator splits every line (" + separators_shown(problem.separators, "or") + ")" +
               (problem.splitting != 0 ? ", but " + separator_shown(problem.splitting) +
                                             " does: import with " + separator_option(problem.splitting)
                                       : std::string()) +
               "; the bad lines as " + separator_shown(problem.shown_with) + " splits them follow" +
               (problem.splitting != 0 ? "" : "; name the separator with --separator");
    case ListProblemKind::columns_unclear:
        return "every line has more than " + count_shown(problem.most_cells) +
               " cells: name the word's and the meaning's columns with --columns W,M (and --header to skip a "
               "first line of column names)";
    }
    return {};
}

}  // namespace words
