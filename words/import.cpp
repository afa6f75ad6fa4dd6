#include "import.h"

#include "list_input.h"
#include "messages.h"
#include "starter_words.h"
#include "text.h"
#include "text_store.h"
#include "word_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace words {
namespace {

// Lists longer than this show how far the import got, on a terminal.
constexpr int64_t progress_from_lines = 100000;
// Records handed to the library at once: few calls, bounded memory.
constexpr size_t records_per_append = 8192;

bool exists(const std::string &path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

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

// What the words go into: the first two fields' names and widths, and the
// pairs the table holds already, as word entry would have stored them, out
// of `count` records.
struct Target {
    std::string names[2];
    int widths[2];
    TextStore known;
    int32_t count = 0;
};

Target existing_target(const std::string &path) {
    Table table(path, Access::write);
    if (table.field_count() < 2 || table.field_type(0) != 'C' || table.field_type(1) != 'C')
        throw TableError{path + ": not a word table: its first two fields must be character (\"C\") fields"};
    if (const std::string why = table.unwritable_reason(); !why.empty()) throw TableError{path + ": " + why};
    Target target{{table.field_name(0), table.field_name(1)}, {table.field_width(0), table.field_width(1)}, {},
                  table.count()};
    target.known.reserve(static_cast<size_t>(target.count));
    for (int32_t n = 1; n <= target.count; ++n) {
        table.go_to(n);
        target.known.add(text::upper(table.text(0)), text::upper(table.text(1)));
    }
    table.close();
    return target;
}

Target new_target() {
    return {{word_fields[0].name, word_fields[1].name}, {word_fields[0].width, word_fields[1].width}, {}};
}

// The outcome of reading a list against a target.
struct Reading {
    std::vector<std::string> problems;  // each refuses the list
    int64_t bad_lines = 0;              // the rows they are about
    std::vector<std::string> warnings;  // texts cut
    TextStore added;
    int64_t already = 0;
};

// Whether `text` holds a byte below 0x20 or 0x7F: one pass without a
// branch per byte, since nearly every text holds none.
bool has_control(std::string_view text) {
    unsigned found = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        found |= static_cast<unsigned>(byte < 0x20) | static_cast<unsigned>(byte == 0x7F);
    }
    return found != 0;
}

const char *control_problem(std::string_view text) {
    if (!has_control(text)) return nullptr;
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
    ListReader(std::string list_name, const Target &target, bool cut, Reading &reading)
        : list_name_(std::move(list_name)), target_(target), cut_(cut), reading_(reading) {}

    void take(const ListRow &row) {
        const size_t problems = reading_.problems.size();
        take_row(row);
        if (reading_.problems.size() > problems) ++reading_.bad_lines;
    }

    // A problem the list reader found. One of the whole list voids what was
    // read before it.
    void take(const ListProblem &p) {
        if (p.voids_before()) {
            reading_.problems.clear();
            reading_.warnings.clear();
            reading_.bad_lines = 0;
            has_pending_ = false;
        }
        if (p.line == 0) {
            reading_.problems.push_back(list_name_ + ": " + describe(p));
        } else {
            reading_.problems.push_back(where(p.line) + describe(p) + ": " + quoted(p.text));
            ++reading_.bad_lines;
        }
    }

    // Adds the pair of the last good row read. A pair is added only once the
    // next row has been read, so that the slot its lookup starts at has come
    // into the cache meanwhile: with many pairs it seldom is there.
    void finish() {
        if (!has_pending_) return;
        has_pending_ = false;
        if (target_.known.contains(pending_[0], pending_[1], pending_hash_) ||
            !reading_.added.add(pending_[0], pending_[1], pending_hash_))
            ++reading_.already;
    }

private:
    void take_row(const ListRow &row) {
        const std::string_view cells[2] = {row.word, row.meaning};
        bool good = true;
        if (text::trim_spaces(row.word).empty() && !control_problem(row.word)) good = problem(row, "an empty word", row.text);
        if (text::trim_spaces(row.meaning).empty() && !control_problem(row.meaning))
            good = problem(row, "no meaning", row.text);
        for (size_t k = 0; k < 2; ++k) good = store(row, k, cells[k], stored_[k]) && good;
        if (!good || !reading_.problems.empty()) return;
        const uint64_t hash = TextStore::hash(stored_[0], stored_[1]);
        target_.known.prefetch(hash);
        reading_.added.prefetch(hash);
        finish();
        std::swap(stored_, pending_);
        pending_hash_ = hash;
        has_pending_ = true;
    }

    // Puts into `stored` what field `k` gets from `cell`, as word entry
    // stores it: trimmed, upper-cased, cut with --cut. False when the cell
    // cannot be stored.
    bool store(const ListRow &row, size_t k, std::string_view cell, std::string &stored) {
        const char *what = k == 0 ? "word" : "meaning";
        if (const char *control = control_problem(cell)) return problem(row, control + std::string(what), cell);
        const std::string_view typed = text::trim_spaces(cell);
        stored.clear();
        text::append_upper(typed, stored);
        const auto width = static_cast<size_t>(target_.widths[k]);
        if (stored.size() <= width) return true;
        const std::string limit = std::string(what) + " longer than " + std::to_string(width) + " bytes";
        if (!cut_) return problem(row, limit, typed);
        stored.resize(text::cut_length(stored, width));
        reading_.warnings.push_back(where(row.line) + limit + ", cut to " + quoted(stored) + ": " + quoted(typed));
        return true;
    }

    std::string where(int64_t line) const { return list_name_ + ":" + std::to_string(line) + ": "; }

    bool problem(const ListRow &row, const std::string &what, std::string_view text) {
        reading_.problems.push_back(where(row.line) + what + ": " + quoted(text));
        return false;
    }

    std::string list_name_;
    const Target &target_;
    bool cut_;
    Reading &reading_;
    std::string stored_[2];  // the texts of the row being read, their room kept for the next
    std::string pending_[2];  // the texts of the last good row before, not yet added
    uint64_t pending_hash_ = 0;
    bool has_pending_ = false;
};

// Appends the pairs to the table in few large appends.
void append_pairs(Table &table, const TextStore &pairs, ProgressLine &progress) {
    std::vector<const char *> texts;
    texts.reserve(2 * std::min(pairs.size(), records_per_append));
    const auto total = static_cast<int64_t>(pairs.size());
    int64_t written = 0;
    const auto flush_texts = [&] {
        table.append(texts, 2);
        written += static_cast<int64_t>(texts.size() / 2);
        progress.at(written, total, "words written");
        texts.clear();
    };
    pairs.each([&](const char *word, const char *meaning) {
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

int new_table(const std::string &table, bool starter) {
    return reporting_errors([&] {
        if (exists(table)) {
            complain(table + ": exists already; nothing changed");
            return refused;
        }
        TextStore pairs;
        if (starter)
            for (const StarterWord &w : starter_words()) pairs.add(w.word, w.meaning);
        Replacement made(table, word_fields);
        ProgressLine quiet(false, table);
        append_pairs(made.table(), pairs, quiet);
        return made.commit() ? done : done_but;
    });
}

int import_list(const ImportRequest &request) {
    const std::string list_name = list_name_for(request.list);
    return reporting_errors([&] {
        ListBytes list = read_list(request.list, list_name);
        const std::string_view bytes = list.view();
        const bool table_exists = exists(request.table);
        const Target target = table_exists ? existing_target(request.table) : new_target();

        const int64_t lines = line_count(bytes);
        ProgressLine progress(lines > progress_from_lines && isatty(STDERR_FILENO), list_name + " into " + request.table);
        Reading reading;
        reading.added.reserve(static_cast<size_t>(lines));
        ListReader reader(list_name, target, request.cut, reading);
        ListOptions options = request.options;
        options.field_names[0] = target.names[0];
        options.field_names[1] = target.names[1];
        read_list(
            bytes, request.list, options,
            [&](const ListRow &row) {
                reader.take(row);
                progress.at(row.line, lines, "line");
            },
            [&](const ListProblem &problem) { reader.take(problem); });
        reader.finish();
        progress.finish();
        list.bytes.reset();  // the pairs hold their own copies: the list's room goes before the table is written

        if (!reading.problems.empty()) {
            for (const std::string &p : reading.problems) complain(p);
            const std::string bad = reading.bad_lines > 0 ? std::to_string(reading.bad_lines) + " bad lines; " : "";
            complain(list_name + ": " + bad + "nothing imported into " + request.table);
            return refused;
        }
        for (const std::string &w : reading.warnings) complain(w);
        bool changed = false;
        bool sure = true;
        if (!table_exists || reading.added.size() > 0) {
            auto replacement = table_exists ? std::make_unique<Replacement>(request.table)
                                            : std::make_unique<Replacement>(request.table, word_fields);
            // Held alone only now: words added since they were read were not
            // looked at for duplicates.
            if (table_exists && replacement->table().count() != target.count)
                throw TableError{request.table + ": changed while it was read; nothing imported: try again"};
            append_pairs(replacement->table(), reading.added, progress);
            sure = replacement->commit();
            changed = true;
        }
        const bool reported = write_out("added " + std::to_string(reading.added.size()) + " words to " +
                                        request.table + " (" + std::to_string(reading.already) + " already there)\n");
        if (!changed) return reported ? done : refused;
        if (!reported) complain("warning: " + request.table + ": the words are added, but this report could not be written");
        return reported && sure ? done : done_but;
    });
}

}  // namespace words
