#include "import.h"

#include "encoding.h"
#include "encoding_options.h"
#include "format_error.h"
#include "imported_file.h"
#include "log.h"
#include "list_input.h"
#include "messages.h"
#include "pair_index.h"
#include "records.h"
#include "starter_words.h"
#include "table_encoding.h"
#include "table_text.h"
#include "text.h"
#include "word_table.h"
#include "word_table_shape.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <variant>
#include <unistd.h>

namespace words {
namespace {

// Lists longer than this show how far the import got, on a terminal.
constexpr int64_t progress_from_lines = 100000;
// Records handed to the library at once: few calls, bounded memory.
constexpr size_t records_per_append = 8192;
// An import's pairs are told apart ignoring case, as the table's records
// and the list's lines are compared (STRAßE is STRASSE).
constexpr wordtable::PairMatch pairs_matched = wordtable::PairMatch::ignoring_case;

// One line on standard error that shows how far a long job got, rewritten
// in place; only on a terminal.
class ProgressLine {
public:
    ProgressLine(bool shown, std::string label) : shown_(shown), label_(std::move(label)) {}
    ~ProgressLine() { finish(); }
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    void at(int64_t done, int64_t total, const char *what) {
        if (!shown_ || (done % 65536 != 0 && done != total)) return;
        const std::string line = "\rwords: " + label_ + ": " + what + " " + std::to_string(done) + " of " +
                                 std::to_string(total) + "\x1b[K";
        (void)!write(STDERR_FILENO, line.data(), line.size());  // a progress line is no result to lose
        written_ = true;
    }
    void finish() {
        if (written_) (void)!write(STDERR_FILENO, "\n", 1);
        written_ = false;
    }

private:
    bool shown_;
    std::string label_;
    bool written_ = false;
};

// What the words go into: the first two fields' names and widths.
struct Target {
    std::string names[2];
    int widths[2];
    bool operator==(const Target &) const = default;
};

// The target a table is, or TableError when it is no word table the
// library writes.
Target target_of(const wordtable::Table &table) {
    wordtable::require_word_fields(table);
    wordtable::require_writable(table);
    return {{table.field_name(0), table.field_name(1)}, {table.field_width(0), table.field_width(1)}};
}

// What a new table's texts are read against: fields as wide as the library
// makes them, narrowed afterwards to the list's longest texts (new_fields).
Target new_target() {
    using wordtable::word_fields;
    constexpr int widest = static_cast<int>(wordtable::widest_field);
    return {{word_fields[0].name, word_fields[1].name}, {widest, widest}};
}

// The fields of a new table that holds `pairs`: each as wide as its longest
// text, but never narrower than the default.
FieldWidths new_widths(const wordtable::PairIndex &pairs) {
    FieldWidths widths{wordtable::narrowest_new_field, wordtable::narrowest_new_field};
    pairs.each([&](const char *word, const char *meaning) {
        widths[0] = std::max(widths[0], std::strlen(word));
        widths[1] = std::max(widths[1], std::strlen(meaning));
    });
    return widths;
}

// A quick test that rules out most records before the exact one, which
// upper-cases and hashes both texts: a bit for each key of the list's pairs.
// A key is made of the two fields' bytes as they lie in a record, the bit
// that tells ASCII upper and lower case apart cleared, so that a record
// whose texts are a pair once trimmed and upper-cased has the pair's key.
// Only fields of ASCII without zero bytes have a key: upper case may change
// the bytes of other characters, and a zero byte ends a text early; such a
// record always gets the exact test. A pair's texts give their key by their
// case folding, so that a pair of STRAßE ("strasse") has the key of a
// record of STRASSE, which holds it ignoring case.
class PairFilter {
public:
    PairFilter(const wordtable::Table &table, const wordtable::PairIndex &pairs) : table_(table) {
        std::string fields[2];
        pairs.each([&](const char *word, const char *meaning) {
            const char *texts[2] = {word, meaning};
            for (uint16_t f = 0; f < 2; ++f) {
                const std::string keyed = text::fold_case(texts[f]);
                fields[f].assign(static_cast<size_t>(table.field_width(f)), ' ');
                fields[f].replace(0, keyed.size(), keyed);
            }
            uint64_t key = 0;
            if (key_of(fields[0], key) && key_of(fields[1], key)) bits_[bit_of(key) / 64] |= uint64_t{1} << bit_of(key) % 64;
        });
    }
    // False when the record's texts, trimmed and upper-cased, cannot be a pair of the list.
    bool may_hold(const char *record) const {
        uint64_t key = 0;
        if (!key_of(table_.field_bytes(record, 0), key) || !key_of(table_.field_bytes(record, 1), key)) return true;
        return (bits_[bit_of(key) / 64] >> bit_of(key) % 64 & 1) != 0;
    }

private:
    static constexpr int bits_log = 16;  // 8 KiB: in the processor's nearest cache
    static constexpr uint64_t ones = 0x0101010101010101U;
    static constexpr uint64_t high_bits = 0x8080808080808080U;

    // Folds `bytes` into `key`, eight at a time, each piece by a multiplier
    // of its own so that the pieces need not wait for each other; false for
    // a byte at or above 0x80 or a zero byte.
    static bool key_of(std::string_view bytes, uint64_t &key) {
        uint64_t odd = 0;
        const auto fold = [&](uint64_t chunk, size_t at) {
            odd |= chunk | ((chunk - ones) & ~chunk & high_bits);
            key += (chunk & ~(ones << 5)) * (0x9E3779B97F4A7C15U + 2 * at);
        };
        size_t at = 0;
        for (uint64_t chunk; at + 8 <= bytes.size(); at += 8) {
            std::memcpy(&chunk, bytes.data() + at, 8);
            fold(chunk, at);
        }
        if (at < bytes.size()) {
            uint64_t chunk = 0x2020202020202020U;  // a short last piece reads as spaces after its end
            std::memcpy(&chunk, bytes.data() + at, bytes.size() - at);
            fold(chunk, at);
        }
        key = key * 0xBF58476D1CE4E5B9U + 1;  // the second field's pieces fold apart from the first's
        return (odd & high_bits) == 0;
    }
    static size_t bit_of(uint64_t key) { return static_cast<size_t>((key ^ key >> 31) * 0x94D049BB133111EBU >> (64 - bits_log)); }

    const wordtable::Table &table_;
    uint64_t bits_[(size_t{1} << bits_log) / 64] = {};
};

// The pairs of `pairs` that records `first` to `last` of the table hold.
wordtable::PairIndex pairs_in_records(const wordtable::Table &table, const wordtable::PairIndex &pairs, const PairFilter &filter, int32_t first,
                           int32_t last, const std::string &encoding) {
    wordtable::PairIndex found{pairs_matched};
    wordtable::TableTexts texts(encoding);  // one for each thread
    std::string word, meaning;
    const auto width = static_cast<size_t>(table.record_width());
    table.read_records(first, last, [&](int32_t, const char *records, int32_t count) {
        for (const char *record = records, *end = records + static_cast<size_t>(count) * width; record < end;
             record += width) {
            if (!filter.may_hold(record)) continue;
            word.clear();
            meaning.clear();
            texts.append_upper(table.text(record, 0), word);
            texts.append_upper(table.text(record, 1), meaning);
            if (pairs.contains(word, meaning)) found.add(word, meaning);
        }
        return true;
    });
    return found;
}

// The pairs of `pairs` that the table (in `encoding`) holds already, as
// word entry would have stored them: one read of the table in large pieces,
// each record compared in place, so that the work beyond reading the table
// follows the list; a large table in parts, read by a few threads at once.
wordtable::PairIndex pairs_in_table(const wordtable::Table &table, const wordtable::PairIndex &pairs, const std::string &encoding) {
    wordtable::PairIndex found{pairs_matched};
    if (pairs.size() == 0 || table.count() == 0) return found;
    const auto filter = std::make_unique<PairFilter>(table, pairs);
    std::vector<wordtable::PairIndex> parts = wordtable::in_parts(table.count(), [&](int32_t first, int32_t last) {
        return pairs_in_records(table, pairs, *filter, first, last, encoding);
    });
    found = std::move(parts.front());
    for (size_t p = 1; p < parts.size(); ++p) parts[p].each([&](const char *word, const char *meaning) { found.add(word, meaning); });
    return found;
}

// The target of the existing table `path` and the encoding its texts are
// stored in (empty: UTF-8 or unknown, byte for byte).
Target existing_target(const std::string &path, const std::optional<std::string> &table_encoding, std::string &encoding) {
    wordtable::Table table(path, wordtable::Access::write);  // a table that may only be read is refused before the list is read
    Target target = target_of(table);
    encoding = wordtable::claimed_encoding_name(table, table_encoding);
    table.close();
    return target;
}

// The replacement the pairs go into: a new table, or a copy of the table.
// A table that another program has open cannot be replaced, but a list
// whose pairs it holds all needs no change: then null at once, and `there`
// holds them all; for any other list the replacement waits for the table.
std::unique_ptr<wordtable::Replacement> begin_import(const std::string &path, bool table_exists,
                                                     const wordtable::PairIndex &pairs, const std::string &encoding,
                                                     wordtable::PairIndex &there) {
    if (!table_exists) {
        const FieldWidths widths = new_widths(pairs);
        return std::make_unique<wordtable::Replacement>(path, wordtable::word_fields_of(widths[0], widths[1]));
    }
    try {
        return std::make_unique<wordtable::Replacement>(path, wordtable::Waiting::not_at_all);
    } catch (const wordtable::TableError &e) {
        if (!e.busy) throw;
    }
    wordtable::Table table(path, wordtable::Access::read);
    there = pairs_in_table(table, pairs, encoding);
    table.close();
    if (there.size() == pairs.size()) return nullptr;
    return std::make_unique<wordtable::Replacement>(path);
}

// Bad lines, and texts cut, named one by one at most, unless --all-errors.
constexpr int64_t most_named = 100;

// How the list's lines are taken.
struct Taking {
    bool cut = false;
    bool skip_bad = false;
    bool all_errors = false;
};

// The outcome of reading a list against a target.
struct Reading {
    std::vector<std::string> problems;  // of the whole list, and of the bad lines named
    bool list_refused = false;          // a problem of the whole list: --skip-bad does not help
    int64_t bad_lines = 0;              // the rows they are about, named or not
    int64_t overlong = 0;               // texts longer than their field, not cut
    std::vector<std::string> warnings;  // texts cut, as named
    int64_t cut_texts = 0;
    int64_t cut_words = 0;              // good rows with a text cut
    wordtable::PairIndex added{pairs_matched};
    int64_t already = 0;
    int64_t comment_lines = 0;  // lines beginning with "#" skipped as comments
    int64_t first_comment = 0;
    int64_t both_ways = 0;      // pairs given both ways (A,B and B,A), taken once each
    std::string first_pair;             // "WORD = MEANING" (UTF-8) when the list's first line was a good row
};

// A list whose every pair comes both ways (A,B and B,A: a list kept for
// testing in both directions) gives each pair once, as its first line has
// it; the pairs left out are counted. Any other list keeps its pairs.
void take_both_ways_once(Reading &reading) {
    bool every_pair_both_ways = reading.added.size() >= 2;
    reading.added.each([&](const char *word, const char *meaning) {
        every_pair_both_ways = every_pair_both_ways && std::strcmp(word, meaning) != 0 && reading.added.contains(meaning, word);
    });
    if (!every_pair_both_ways) return;
    wordtable::PairIndex once{pairs_matched};
    reading.added.each([&](const char *word, const char *meaning) {
        if (!once.contains(meaning, word)) once.add(word, meaning);
    });
    reading.both_ways = static_cast<int64_t>(reading.added.size() - once.size());
    reading.added = std::move(once);
}

const char *control_problem(std::string_view text) {
    if (!text::holds_control(text)) return text::holds_c1(text) ? "a control character in the " : nullptr;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n' || c == '\r') return "a line break in the ";
        if (c == '\t') return "a tab in the ";
        if (byte < 0x20 || byte == 0x7F) return "a control character in the ";
    }
    return nullptr;
}

class ListReader {
public:
    ListReader(std::string list_name, const Target &target, wordtable::TableTexts &texts, const Taking &taking, Reading &reading)
        : list_name_(std::move(list_name)), target_(target), texts_(texts), taking_(taking), reading_(reading) {}

    void take(const ListRow &row) {
        row_bad_ = false;
        take_row(row);
        if (row_bad_) ++reading_.bad_lines;
        if (!first_line_read_ && !row_bad_) reading_.first_pair = shown(pending_[0]) + " = " + shown(pending_[1]);
        first_line_read_ = true;
    }

    // A problem the list reader found. One of the whole list voids what was
    // read before it.
    void take(const ListProblem &p) {
        if (p.voids_before()) {
            reading_ = Reading();
            has_pending_ = false;
        }
        first_line_read_ = true;
        if (p.line == 0) {
            reading_.problems.push_back(list_name_ + ": " + describe(p));
            reading_.list_refused = true;
        } else {
            if (named()) reading_.problems.push_back(where(p.line) + describe(p) + ": " + quoted(p.text));
            ++reading_.bad_lines;
        }
    }

    // Adds the pair of the last good row read. A pair is added only once the
    // next row has been read, so that the slot its lookup starts at has come
    // into the cache meanwhile: with many pairs it seldom is there.
    void finish() {
        if (!has_pending_) return;
        has_pending_ = false;
        if (!reading_.added.add(pending_[0], pending_[1], pending_hash_)) ++reading_.already;
    }

private:
    // Whether the next bad line is named: the first 100 are.
    bool named() const { return taking_.all_errors || reading_.bad_lines < most_named; }

    void take_row(const ListRow &row) {
        const std::string_view cells[2] = {row.word, row.meaning};
        row_cut_ = false;
        if (text::trim_spaces(row.word).empty() && !control_problem(row.word)) problem(row, "an empty word", row.text);
        if (text::trim_spaces(row.meaning).empty() && !control_problem(row.meaning)) problem(row, "no meaning", row.text);
        for (size_t k = 0; k < 2; ++k) store(row, k, cells[k], stored_[k]);
        // Without --skip-bad, a bad line refuses the list: the pairs after it need no room.
        if (row_bad_ || reading_.list_refused || (reading_.bad_lines > 0 && !taking_.skip_bad)) return;
        if (row_cut_) ++reading_.cut_words;
        const uint64_t hash = wordtable::PairIndex::hash(stored_[0], stored_[1], pairs_matched);
        reading_.added.prefetch(hash);
        finish();
        std::swap(stored_, pending_);
        pending_hash_ = hash;
        has_pending_ = true;
    }

    // Puts into `stored` what field `k` gets from `cell`, as word entry
    // stores it: trimmed, upper-cased, in the table's encoding, cut with
    // --cut; or names the line's problem.
    void store(const ListRow &row, size_t k, std::string_view cell, std::string &stored) {
        const char *what = k == 0 ? "word" : "meaning";
        if (const char *control = control_problem(cell)) return problem(row, control + std::string(what), cell);
        const std::string_view typed = text::trim_spaces(cell);
        const auto width = static_cast<size_t>(target_.widths[k]);
        const auto limit = [&] { return std::string(what) + " longer than " + std::to_string(width) + " bytes"; };
        switch (texts_.store(typed, width, taking_.cut, stored, unholdable_)) {
        case wordtable::Fit::whole: return;
        case wordtable::Fit::unholdable:
            return problem(row, "a character " + texts_.encoding() + " cannot hold (" + quoted(unholdable_) + ") in the " + what,
                           typed);
        case wordtable::Fit::too_long:
            ++reading_.overlong;
            return problem(row, limit(), typed);
        case wordtable::Fit::cut: break;
        }
        row_cut_ = true;
        if (taking_.all_errors || reading_.cut_texts < most_named) {
            shown_.clear();
            texts_.append_utf8(stored, shown_);
            reading_.warnings.push_back(where(row.line) + limit() + ", cut to " + quoted(shown_) + ": " + quoted(typed));
        }
        ++reading_.cut_texts;
    }

    std::string shown(std::string_view stored) {
        shown_.clear();
        texts_.append_utf8(stored, shown_);
        return text::printable(shown_);
    }

    std::string where(int64_t line) const { return list_name_ + ":" + std::to_string(line) + ": "; }

    void problem(const ListRow &row, const std::string &what, std::string_view text) {
        if (named()) reading_.problems.push_back(where(row.line) + what + ": " + quoted(text));
        row_bad_ = true;
    }

    std::string list_name_;
    const Target &target_;
    wordtable::TableTexts &texts_;
    const Taking &taking_;
    Reading &reading_;
    bool row_bad_ = false;
    bool row_cut_ = false;
    std::string stored_[2];  // the texts of the row being read, their room kept for the next
    std::string pending_[2];  // the texts of the last good row before, not yet added
    uint64_t pending_hash_ = 0;
    bool has_pending_ = false;
    bool first_line_read_ = false;  // a row or a bad line was handed on
    std::string unholdable_;
    std::string shown_;
};

// Appends the pairs to the table, but those in `skipped`, in few large appends.
void append_pairs(wordtable::Table &table, const wordtable::PairIndex &pairs, const wordtable::PairIndex &skipped, ProgressLine &progress) {
    std::vector<const char *> texts;
    texts.reserve(2 * std::min(pairs.size(), records_per_append));
    const auto total = static_cast<int64_t>(pairs.size() - skipped.size());
    int64_t written = 0;
    const auto flush_texts = [&] {
        table.append(texts, 2);
        written += static_cast<int64_t>(texts.size() / 2);
        progress.at(written, total, "words written");
        texts.clear();
    };
    pairs.each([&](const char *word, const char *meaning) {
        if (skipped.size() > 0 && skipped.contains(word, meaning)) return;
        texts.push_back(word);
        texts.push_back(meaning);
        if (texts.size() == 2 * records_per_append) flush_texts();
    });
    if (!texts.empty()) flush_texts();
    progress.finish();
}

std::string list_name_for(const std::string &list) { return list == "-" ? "(standard input)" : list; }

// memchr leaps over a line at a time, where counting looks at every byte.
int64_t line_count(std::string_view bytes) {
    int64_t lines = 0;
    for (const char *at = bytes.data(), *end = at + bytes.size();; ++lines) {
        at = static_cast<const char *>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        if (at == nullptr) break;
        ++at;
    }
    return lines + (bytes.empty() || bytes.back() == '\n' ? 0 : 1);
}

}  // namespace

namespace {

constexpr Option new_option_list[] = {{"--starter"}, {"--encoding", "NAME"}, {"--width", "N"}, {"--widths", "W,M"}};
constexpr Option import_option_list[] = {{"--separator", "C"}, {"--csv"},         {"--tsv"},
                                         {"--columns", "W,M"}, {"--header"},      {"--no-header"},
                                         {"--cut"},            {"--encoding", "NAME"}, {"--table-encoding", "NAME"},
                                         {"--skip-bad"},       {"--quiet"},       {"--all-errors"},
                                         {"--sheet", "NAME"},  {"--no-history"},  {"--keep-case"}};

// "W,M": two different column numbers from 1.
std::optional<ListColumns> columns_option(const std::string &value) {
    const auto number = [](std::string_view digits) -> std::optional<int> {
        if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        const int n = std::stoi(std::string(digits));
        return n >= 1 ? std::optional<int>(n) : std::nullopt;
    };
    const size_t comma = value.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const auto word = number(std::string_view(value).substr(0, comma));
    const auto meaning = number(std::string_view(value).substr(comma + 1));
    if (!word || !meaning || *word == *meaning) return std::nullopt;
    return ListColumns{*word, *meaning};
}

// "W,M" as two different names of columns (a vocabulary document's
// languages), where they are not numbers.
std::optional<std::array<std::string, 2>> column_names_option(const std::string &value) {
    const size_t comma = value.find(',');
    if (comma == std::string::npos || value.find(',', comma + 1) != std::string::npos) return std::nullopt;
    std::array<std::string, 2> names{value.substr(0, comma), value.substr(comma + 1)};
    const auto is_name = [](const std::string &n) { return n.find_first_not_of("0123456789 ") != std::string::npos; };
    if (!is_name(names[0]) || !is_name(names[1]) || names[0] == names[1]) return std::nullopt;
    return names;
}

// How import reads its list, from its options; throws UsageError for options
// that make no sense together or a value that is none.
ListOptions list_options(const Arguments &a) {
    ListOptions options;
    if (int{a.has("--separator")} + int{a.has("--csv")} + int{a.has("--tsv")} > 1)
        throw UsageError{"--separator, --csv and --tsv exclude each other"};
    if (a.has("--header") && a.has("--no-header")) throw UsageError{"--header and --no-header exclude each other"};
    if (a.has("--csv")) options.separator = ",";
    if (a.has("--tsv")) options.separator = "\t";
    if (const auto named = a.value("--separator")) {
        options.separator = separator_named(*named);
        if (!options.separator)
            throw UsageError{"--separator takes a character, a few without letters or digits (' :: '), or a name (Tab, Comma, "
                             "Semicolon, Space, Pipe, Colon), not " +
                             quoted(*named)};
    }
    if (const auto columns = a.value("--columns")) {
        options.columns = columns_option(*columns);
        if (!options.columns && !column_names_option(*columns))
            throw UsageError{"--columns takes two different column numbers from 1, as 1,2, or two names, not " +
                             quoted(*columns)};
    }
    if (a.has("--header")) options.header = HeaderLine::skip;
    if (a.has("--no-header")) options.header = HeaderLine::words;
    return options;
}

}  // namespace

const Usage new_usage{new_option_list, 1, "words new [--starter] [--encoding NAME] [--width N | --widths W,M] [TABLE]",
    "Creates TABLE as an empty word table (fields WORD and MEANING, 24 bytes each),\n"
    "or with --starter holding the starter words. Refuses a TABLE that exists.\n"
    "  --encoding NAME  the table's encoding (else the one a .cpg file beside it\n"
    "                   names, else UTF-8), named in its language-driver byte or,\n"
    "                   where it has none, in a .cpg file\n"
    "  --width N        both fields N bytes wide (24 to 254)\n"
    "  --widths W,M     the word W bytes wide, the meaning M (each 24 to 254)\n"};

int cmd_new(const Arguments &arguments) {
    const FieldWidths widths = widths_option(arguments, wordtable::narrowest_new_field)
                                   .value_or(FieldWidths{wordtable::typed_width, wordtable::typed_width});
    return new_table(arguments.table(0), arguments.has("--starter"), table_encoding_option(arguments), widths);
}

std::optional<FieldWidths> widths_option(const Arguments &arguments, size_t least) {
    const auto width = arguments.value("--width");
    const auto widths = arguments.value("--widths");
    if (width && widths) throw UsageError{"--width and --widths exclude each other"};
    if (!width && !widths) return std::nullopt;
    const std::string range = std::to_string(least) + " to " + std::to_string(wordtable::widest_field);
    const auto number = [&](std::string_view digits) {
        if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return size_t{0};
        const auto n = static_cast<size_t>(std::stoi(std::string(digits)));
        return n >= least && n <= wordtable::widest_field ? n : size_t{0};
    };
    if (width) {
        const size_t n = number(*width);
        if (n == 0) throw UsageError{"--width takes a number of bytes from " + range + ", not " + quoted(*width)};
        return FieldWidths{n, n};
    }
    const size_t comma = widths->find(',');
    const size_t word = comma == std::string::npos ? 0 : number(std::string_view(*widths).substr(0, comma));
    const size_t meaning = comma == std::string::npos ? 0 : number(std::string_view(*widths).substr(comma + 1));
    if (word == 0 || meaning == 0)
        throw UsageError{"--widths takes two numbers of bytes, each from " + range + ", as 40,120, not " + quoted(*widths)};
    return FieldWidths{word, meaning};
}

const Usage import_usage{import_option_list, 2, "words import [OPTION]... LIST [TABLE]",
    "Appends the words of LIST (- for standard input) to TABLE, creating it when\n"
    "there is none: a word and its meaning on each line, split by a separator.\n"
    "  --separator C  the separator: a character, a few (' :: ': no letters or\n"
    "                 digits), or Tab, Comma, Semicolon, Space, Pipe, Colon (--csv:\n"
    "                 a comma, --tsv: a tab). Otherwise it is the one of \",\" and\n"
    "                 \";\" (a LIST named .csv), tab (.tsv), or tab, \",\", \";\", \"|\"\n"
    "                 and \" :: \" (any other) that alone splits every line into\n"
    "                 cells; where two do, or none, LIST is refused (naming\n"
    "                 another character that splits every line, if one does)\n"
    "  --columns W,M  the word and the meaning are columns W and M (from 1), the\n"
    "                 rest ignored\n"
    "  --header       the first line is a header, whatever it says\n"
    "  --no-header    the first line is words, whatever it says\n"
    "  --encoding NAME        LIST's encoding (else UTF-8, or UTF-16 with its mark)\n"
    "  --table-encoding NAME  TABLE's (else what its .cpg file or language-driver\n"
    "                         byte names; a new TABLE: UTF-8)\n"
    "  --cut          texts longer than their field are cut, not refused\n"
    "  --skip-bad     the good lines are imported and the bad ones named\n"
    "  --quiet        no warnings for texts cut and lines skipped\n"
    "  --all-errors   every bad line (and text cut) named, not the first 100\n"
    "  --sheet NAME   a spreadsheet's sheet NAME, not its first\n"
    "  --no-history   a deck's or collection's answers are not put in the review log\n"
    "  --keep-case    texts keep the list's case, not upper-cased (duplicates are\n"
    "                 still found ignoring case)\n"
    "LIST may also be, whatever its name, an Anki deck (.apkg, .colpkg) or\n"
    "collection, a Mnemosyne collection (default.db) or card set (.cards), a KDE\n"
    "vocabulary document (.kvtml, KWordQuiz, Parley) or a spreadsheet (.ods,\n"
    ".xlsx): a pair each note, fact or entry (its first two fields, or those\n"
    "--columns numbers or, for a .kvtml, names by language), a sheet's rows read\n"
    "as a CSV list's. The answers of a deck's or collection's history are added\n"
    "to the table's review log, once each.\n"
    "A cell beginning with a quote is quoted as in CSV, whatever the separator;\n"
    "empty cells at the end of a line do not count. A first line naming the\n"
    "table's first two fields (also as WORD,C,24) is a header, and its columns are\n"
    "the word and the meaning; another first line is taken as words, and the\n"
    "report says so (unless --quiet, --header or --no-header). A flash-card export's #separator:, #html:,\n"
    "#columns: and #... column: lines are followed, other #key:value lines at the\n"
    "start skipped. Empty lines are skipped, and (with any separator but , and ;)\n"
    "lines starting with #, counted. A list of every pair both ways gives each once.\n"
    "A new TABLE's fields are as wide as the longest texts (24 to 254 bytes).\n"
    "Texts are trimmed, upper-cased as the trainer stores them and converted into\n"
    "the table's encoding; a field's width counts the table's bytes. A list that is\n"
    "not UTF-8 is refused unless --encoding names its encoding. A list with any\n"
    "bad line is refused whole, the bad lines named. Words already there are\n"
    "skipped and counted. The table changes all at once or not at all.\n"};

int cmd_import(const Arguments &arguments) {
    const ListOptions options = list_options(arguments);
    if (arguments.operands().empty()) throw UsageError{"import needs a LIST"};
    ImportRequest request;
    request.list = arguments.operands()[0];
    request.table = arguments.table(1);
    request.options = options;
    request.cut = arguments.has("--cut");
    request.list_encoding = list_encoding_option(arguments);
    request.table_encoding = table_encoding_option(arguments, "--table-encoding");
    request.skip_bad = arguments.has("--skip-bad");
    request.quiet = arguments.has("--quiet");
    request.all_errors = arguments.has("--all-errors");
    if (const auto columns = arguments.value("--columns"); columns && !options.columns)
        request.column_names = column_names_option(*columns);
    request.sheet = arguments.value("--sheet");
    request.history = !arguments.has("--no-history");
    request.keep_case = arguments.has("--keep-case");
    return import_list(request);
}

namespace {

// "fields of 40 and 120 bytes".
std::string fields_of(const FieldWidths &widths) {
    return "fields of " + std::to_string(widths[0]) + " and " + std::to_string(widths[1]) + " bytes";
}

// " (fields of 40 and 120 bytes)" for a table whose fields are not the default's.
std::string fields_said(const FieldWidths &widths) {
    if (widths == FieldWidths{wordtable::typed_width, wordtable::typed_width}) return "";
    return " (" + fields_of(widths) + ")";
}

}  // namespace

int new_table(const std::string &table, bool starter, const std::optional<std::string> &encoding, FieldWidths widths) {
    return reporting_errors(table, [&] {
        if (wordtable::exists(table)) {
            complain(table + ": exists already; nothing changed");
            return refused;
        }
        const std::string made_in = wordtable::new_table_encoding(table, encoding);
        wordtable::PairIndex pairs;
        if (starter)
            for (const StarterWord &w : starter_words()) pairs.add(w.word, w.meaning);  // ASCII, the same in every encoding
        wordtable::Replacement made(table, wordtable::word_fields_of(widths[0], widths[1]));
        ProgressLine quiet(false, table);
        append_pairs(made.table(), pairs, wordtable::PairIndex(), quiet);
        const wordtable::EncodingMarks marks = wordtable::marks_for(table, made_in);
        const bool sure = wordtable::commit_marked(made, marks);
        const std::string what = starter ? "a word table of the " + counted(static_cast<int64_t>(pairs.size()), "starter word", "starter words")
                                         : "an empty word table";
        const bool reported = write_out("made " + table + ": " + what + fields_said(widths) + " in " + made_in + " (" +
                                        wordtable::marks_said(marks) + ")\n");
        if (!reported) complain("warning: " + table + ": the table is made, but this report could not be written");
        return sure && reported ? done : done_but;
    });
}

namespace {

// What standard error says of the lines that are bad, before the outcome:
// those named, how many more there are, and that --cut would cut the texts
// that are too long.
void report_bad_lines(const Reading &reading, const std::string &list_name, const Taking &taking) {
    for (const std::string &p : reading.problems) complain(p);
    if (const int64_t unnamed = taking.all_errors ? 0 : reading.bad_lines - std::min(reading.bad_lines, most_named); unnamed > 0)
        complain(list_name + ": " + counted(unnamed, "more bad line", "more bad lines") + " (--all-errors names every one)");
    if (reading.overlong > 0 && !taking.cut)
        complain(list_name + ": " + counted(reading.overlong, "text", "texts") + " longer than " +
                 (reading.overlong == 1 ? "its field" : "their fields") + ": --cut would cut them");
}

void report_cuts(const Reading &reading, const std::string &list_name) {
    for (const std::string &w : reading.warnings) complain(w);
    if (const auto unnamed = reading.cut_texts - static_cast<int64_t>(reading.warnings.size()); unnamed > 0)
        complain(list_name + ": " + counted(unnamed, "more text", "more texts") + " cut (--all-errors names every one)");
}

// The last line of an import: "added 204,319 words to data.d (1,854 already
// there, 27,365 cut, 59 bad lines skipped)".
std::string outcome(int64_t added, const std::string &table, const Reading &reading, bool skipped) {
    std::string line = "added " + counted(added, "word", "words") + " to " + table + " (" + grouped(reading.already) +
                       " already there";
    if (reading.cut_words > 0) line += ", " + grouped(reading.cut_words) + " cut";
    if (reading.both_ways > 0) line += ", " + counted(reading.both_ways, "pair", "pairs") + " given both ways taken once";
    if (reading.comment_lines > 0)
        line += ", " + counted(reading.comment_lines, "comment line", "comment lines") + " (# from line " +
                std::to_string(reading.first_comment) + ") skipped";
    if (skipped && reading.bad_lines > 0) line += ", " + counted(reading.bad_lines, "bad line", "bad lines") + " skipped";
    return line + ")\n";
}

// Where the list's first line was no header the table's field names make
// known, and was taken as a pair, the pair and the way out: a first line of
// column names ("GERMAN = ENGLISH") is taken so, too.
std::string first_line_note(const Reading &reading, const ListOptions &options, const ListShape &shape) {
    if (options.header != HeaderLine::named || shape.header_skipped || shape.flash_card_header || reading.first_pair.empty())
        return {};
    return "the first line was taken as a word: " + reading.first_pair + " (--header if it names the columns)\n";
}

// Refuses (UsageError) the options that do not fit what the list is: those
// of a text list's reading for another program's file, --sheet for any but
// a spreadsheet, a column named for a file that names none.
void refuse_misplaced_options(const ImportRequest &request, const std::optional<imports::ImportedList> &imported) {
    const bool sheet = imported && imported->sheet;
    if (request.sheet && !sheet) throw UsageError{"--sheet is for a spreadsheet; " + list_name_for(request.list) + " is none"};
    if (request.column_names && !(imported && !imported->sheet))
        throw UsageError{"--columns takes column numbers, as 1,2, for " + list_name_for(request.list)};
    if (!imported) return;
    if (request.list_encoding) throw UsageError{"--encoding is for a text list; " + list_name_for(request.list) + " is " + imported->kind};
    if (request.options.separator) throw UsageError{"a separator is for a text list; " + list_name_for(request.list) + " is " + imported->kind};
    if (!sheet && request.options.header != HeaderLine::named)
        throw UsageError{"--header and --no-header are for a text list or a spreadsheet; " + list_name_for(request.list) + " is " +
                         imported->kind};
}

// The files beside the list `list` (a dictionary's other file), read whole.
imports::FileBeside files_beside(const std::string &list) {
    if (list == "-") return {};
    return [list](std::string_view own, std::string_view ending) -> std::optional<std::string> {
        if (!list.ends_with(own)) return std::nullopt;
        const auto bytes = read_file_if_there(list.substr(0, list.size() - own.size()) + std::string(ending));
        if (!bytes) return std::nullopt;
        return std::string(bytes->view());
    };
}

}  // namespace

int import_list(const ImportRequest &request) {
    const std::string list_name = list_name_for(request.list);
    return reporting_errors(list_name, [&] {
        ListBytes list = read_list(request.list, list_name);
        std::optional<imports::ImportedList> imported;
        try {
            imported = imports::read_imported(list.view(), {request.sheet, files_beside(request.list)});
        } catch (const imports::FormatError &e) {
            complain(list_name + ": " + e.what());
            complain(list_name + ": nothing imported into " + request.table);
            return refused;
        }
        refuse_misplaced_options(request, imported);
        const bool pairs_file = imported && !imported->sheet;
        const ImportedPairs pairs = pairs_file ? pairs_of(*imported, request.options.columns, request.column_names) : ImportedPairs();
        const std::string sheet_list = imported && imported->sheet ? sheet_as_list(*imported) : std::string();
        std::optional<text::ListText> utf8;
        if (imported) list.bytes.reset();
        if (!imported) {
            auto as_utf8 = text::list_as_utf8(list.view(), request.list_encoding.value_or(""));
            if (const auto *problem = std::get_if<text::ListProblem>(&as_utf8)) {
                complain(list_name + ":" + (problem->line > 0 ? std::to_string(problem->line) + ":" : "") + " " +
                         problem->sentence());
                complain(list_name + ": nothing imported into " + request.table);
                return refused;
            }
            utf8.emplace(std::move(std::get<text::ListText>(as_utf8)));
        }
        if (utf8 && utf8->converted()) list.bytes.reset();  // the converted copy is read from here on
        const std::string_view bytes = utf8 ? utf8->text() : std::string_view(sheet_list);
        const bool table_exists = wordtable::exists(request.table);
        std::string encoding;  // the table's, when its texts are converted
        const Target target = table_exists ? existing_target(request.table, request.table_encoding, encoding) : new_target();
        if (!table_exists) encoding = wordtable::new_table_encoding(request.table, request.table_encoding);
        wordtable::TableTexts texts(encoding, request.keep_case ? wordtable::Casing::kept : wordtable::Casing::upper);

        const int64_t lines = pairs_file ? static_cast<int64_t>(pairs.pairs.size()) : line_count(bytes);
        ProgressLine progress(lines > progress_from_lines && isatty(STDERR_FILENO), list_name + " into " + request.table);
        Reading reading;  // its pairs' room grows with the pairs found, whatever else the lines hold
        const Taking taking{request.cut, request.skip_bad, request.all_errors};
        ListReader reader(list_name, target, texts, taking, reading);
        ListOptions options = request.options;
        options.field_names[0] = target.names[0];
        options.field_names[1] = target.names[1];
        std::optional<ListShape> shape;  // a list's reading; none for another program's pairs
        const auto take_row = [&](const ListRow &row) {
            reader.take(row);
            progress.at(row.line, lines, "line");
        };
        if (pairs_file) {
            std::string text;
            for (size_t i = 0; i < pairs.pairs.size(); ++i) take_row(row_of(pairs, i, text));
        } else {
            if (imported) options.separator = "\t";  // a sheet's cells, as sheet_as_list writes them
            shape = read_list(bytes, imported ? "" : request.list, options, take_row,
                              [&](const ListProblem &problem) { reader.take(problem); });
            reading.comment_lines = shape->comment_lines;
            reading.first_comment = shape->first_comment;
        }
        reader.finish();
        take_both_ways_once(reading);
        progress.finish();
        list.bytes.reset();  // the pairs hold their own copies: the list's room goes before the table is written
        utf8.reset();

        // --skip-bad with no good line left imports nothing: a refusal, not a success.
        if (reading.list_refused || (reading.bad_lines > 0 && (!request.skip_bad || reading.added.size() == 0))) {
            report_bad_lines(reading, list_name, taking);
            const std::string bad = reading.bad_lines > 0 ? counted(reading.bad_lines, "bad line", "bad lines") + "; " : "";
            complain(list_name + ": " + bad + "nothing imported into " + request.table);
            return refused;
        }
        if (!request.quiet) {
            report_bad_lines(reading, list_name, taking);
            report_cuts(reading, list_name);
        }
        wordtable::PairIndex there{pairs_matched};  // pairs of the list the table holds already
        bool changed = false;
        bool sure = true;
        if (!table_exists || reading.added.size() > 0) {
            std::unique_ptr<wordtable::Replacement> replacement =
                begin_import(request.table, table_exists, reading.added, encoding, there);
            // Held alone from here on, the copy is what the words go into:
            // its pairs are the ones the list's are compared with, while
            // the copy is on its way to the disk.
            if (replacement && table_exists && target_of(replacement->table()) != target)
                throw wordtable::TableError{request.table + ": changed while it was read; nothing imported: try again"};
            if (replacement && table_exists) there = pairs_in_table(replacement->table(), reading.added, encoding);
            if (replacement && (!table_exists || there.size() < reading.added.size())) {
                append_pairs(replacement->table(), reading.added, there, progress);
                sure = table_exists ? replacement->commit()
                                    : wordtable::commit_marked(*replacement, wordtable::marks_for(request.table, encoding));
                changed = true;
            }
        }
        const auto added = static_cast<int64_t>(reading.added.size() - there.size());
        reading.already += static_cast<int64_t>(there.size());
        bool reported = write_out(outcome(added, request.table, reading, request.skip_bad) +
                                  (request.quiet || !shape ? std::string() : first_line_note(reading, options, *shape)));
        if (const FieldWidths widths = new_widths(reading.added); !table_exists && changed && !fields_said(widths).empty())
            reported = write_out("made " + request.table + " with " + fields_of(widths) + ", as its longest texts need\n") && reported;
        if (pairs_file && request.history && !imported->answers.empty()) {
            const HistoryOutcome history =
                log_history(request.table, pairs, imported->answers, texts, {target.widths[0], target.widths[1]}, request.cut);
            if (!history.problem.empty()) {
                complain(history.problem + "; the words are added, " + counted(history.logged, "answer", "answers") +
                         " of their history logged");
                return done_but;
            }
            reported = write_out("logged " + counted(history.logged, "answer", "answers") + " in " +
                                 review::log_path(request.table) + " (" + grouped(history.already) + " already there)\n") &&
                       reported;
            changed = changed || history.logged > 0;
        }
        if (!changed) return reported ? done : refused;
        if (!reported) complain("warning: " + request.table + ": the words are added, but this report could not be written");
        return reported && sure ? done : done_but;
    });
}

}  // namespace words
