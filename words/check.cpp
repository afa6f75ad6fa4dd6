#include "check.h"

#include "encoding.h"
#include "encoding_options.h"
#include "log.h"
#include "messages.h"
#include "records.h"
#include "review_log.h"
#include "side_file.h"
#include "table_encoding.h"
#include "table_text.h"
#include "text.h"
#include "word_table.h"
#include "word_table_shape.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace words {
namespace {

constexpr char end_mark = '\x1a';
// Deleted records named one by one in a report, at most.
constexpr size_t deleted_named = 10;
// Texts holding control characters named one by one in a report, at most.
constexpr size_t controls_named = 10;

// Where the file's bytes stand against what its header counts: the
// library's layout, and the bytes after the counted records.
struct Layout {
    int32_t count = 0;
    DBF_LAYOUT file{};
    // The bytes after the counted records when they are at most a record and
    // two end marks; of more, their first and their last byte, which is all
    // that tells what they are.
    std::string tail;
    bool ends_with_mark = false;
    bool operator==(const Layout &other) const {
        static_assert(sizeof(DBF_LAYOUT) == 7 * sizeof(int64_t), "no padding: compared byte for byte");
        return count == other.count && std::memcmp(&file, &other.file, sizeof file) == 0 && tail == other.tail &&
               ends_with_mark == other.ends_with_mark;
    }
};

Layout layout_of(const wordtable::Table &table) {
    Layout l;
    l.count = table.count();
    l.file = table.layout();
    const DBF_LAYOUT &file = l.file;
    const int64_t width = table.record_width();
    if (file.tail_size <= width + 2) {
        l.tail = table.bytes(file.tail_offset, file.tail_size);
    } else if (file.tail_size > 0) {
        l.tail = table.bytes(file.tail_offset, 1) + table.bytes(file.file_size - 1, 1);
    }
    l.ends_with_mark = file.end_mark == file.file_size - 1 || (file.tail_size > 1 && l.tail.back() == end_mark);
    return l;
}

// What the bytes after the counted records are, when they are more than the end mark.
std::string tail_problem(const Layout &l, int width) {
    if (l.tail.empty() || l.tail == std::string(1, end_mark)) return "";
    const bool mark_first = l.tail.front() == end_mark;
    const bool mark_last = l.file.tail_size > (mark_first ? 1 : 0) && l.tail.back() == end_mark;
    const int64_t rest = l.file.tail_size - (mark_first ? 1 : 0) - (mark_last ? 1 : 0);
    std::string kind;
    if (rest == width)
        kind = text::only_spaces(std::string_view(l.tail).substr(mark_first ? 1 : 0, static_cast<size_t>(rest)))
                   ? "an uncounted blank record"
                   : "an uncounted record";
    else if (rest < width)
        kind = "a partly written record";
    else
        kind = "uncounted records";
    std::string problem = std::to_string(l.file.tail_size) + " bytes after the last counted record (" + kind + ")";
    if (mark_first)
        problem += "; the end mark 0x1A is right after the records";
    else if (mark_last)
        problem += "; the end mark 0x1A ends the file, not the records";
    else
        problem += "; no end mark 0x1A after the records";
    return problem;
}

std::vector<std::string> field_problems(wordtable::Table &table) {
    std::vector<std::string> problems;
    if (table.field_count() < 2) {
        problems.push_back("fewer than two fields: the trainer needs a word and a meaning field");
        return problems;
    }
    for (uint16_t f = 0; f < 2; ++f) {
        const std::string name = "field " + text::printable(table.field_name(f));
        if (table.field_type(f) != 'C')
            problems.push_back(name + " is of type " + text::printable(std::string(1, table.field_type(f))) +
                               ": the trainer needs a character (\"C\") field");
        else if (table.field_width(f) < static_cast<int>(wordtable::typed_width))
            problems.push_back(name + " is " + std::to_string(table.field_width(f)) +
                               " bytes wide: typed texts longer than that are cut");
    }
    return problems;
}

// What a walk through the records finds: the records marked deleted, and
// what the texts say of their encoding and whether they hold control
// characters.
class RecordSurvey {
public:
    RecordSurvey(const wordtable::Table &table, const wordtable::EncodingClaims &claims)
        : width_(static_cast<size_t>(table.record_width())), census_(claims), texts_(claimed_name(claims)) {
        if (!texts_.byte_by_byte()) return;
        for (unsigned byte = 0x80; byte < 0x100; ++byte) {
            utf8_.clear();
            texts_.append_utf8(std::string(1, static_cast<char>(byte)), utf8_);
            c1_byte_[byte] = text::holds_c1(utf8_);
        }
    }

    void take_records(int32_t first, const char *records, int32_t count) {
        for (int32_t k = 0; k < count; ++k) {
            if (!wordtable::Table::deleted(records + static_cast<size_t>(k) * width_)) continue;
            if (deleted_named_.size() < deleted_named) deleted_named_.push_back(first + k);
            ++deleted_;
        }
    }

    void take_ascii(int64_t texts) { census_.add_ascii(texts); }

    void take_text(std::string_view stored, wordtable::TextPlace place) {
        if (!holds_control(stored, census_.add(stored, place))) return;
        if (controlled_named_.size() < controls_named) {
            shown_.clear();
            texts_.append_utf8(stored, shown_);
            controlled_named_.push_back(wordtable::describe(place) + " " + quoted(shown_));
        }
        ++controlled_;
    }

    const wordtable::TextCensus &census() const { return census_; }

    // Adds what a survey of later records found.
    void merge(const RecordSurvey &later) {
        census_.merge(later.census_);
        deleted_ += later.deleted_;
        named_after(deleted_named_, later.deleted_named_, deleted_named);
        controlled_ += later.controlled_;
        named_after(controlled_named_, later.controlled_named_, controls_named);
    }

    std::string deleted_problem() const {
        if (deleted_ == 0) return "";
        std::string problem = std::to_string(deleted_) + " records marked deleted (the trainer shows them): ";
        for (size_t k = 0; k < deleted_named_.size(); ++k) problem += (k > 0 ? ", " : "") + std::to_string(deleted_named_[k]);
        return problem + (deleted_ > static_cast<int64_t>(deleted_named_.size()) ? ", ..." : "");
    }

    std::string control_problem() const {
        if (controlled_ == 0) return "";
        std::string problem = std::to_string(controlled_) + (controlled_ == 1 ? " text holds" : " texts hold") +
                              " control characters, which the trainer shows as ?: ";
        for (size_t k = 0; k < controlled_named_.size(); ++k) problem += (k > 0 ? "; " : "") + controlled_named_[k];
        return problem + (controlled_ > static_cast<int64_t>(controlled_named_.size()) ? "; ..." : "");
    }

private:
    template <typename Named>
    static void named_after(std::vector<Named> &named, const std::vector<Named> &later, size_t most) {
        for (size_t k = 0; k < later.size() && named.size() < most; ++k) named.push_back(later[k]);
    }

    static std::string claimed_name(const wordtable::EncodingClaims &claims) {
        const auto claimed = wordtable::claimed_encoding(claims);
        return claimed ? claimed->name : "";
    }

    // A C0 byte or DEL; or a C1 character of the text as UTF-8: the text
    // itself where it is UTF-8, its conversion where the table's encoding
    // is known (in a code page those bytes are letters). `utf8`: whether
    // the text is valid UTF-8.
    bool holds_control(std::string_view stored, bool utf8) {
        if (text::holds_control(stored)) return true;
        if (!texts_.converts()) return utf8 && text::holds_c1(stored);
        if (texts_.byte_by_byte()) {
            bool c1 = false;
            for (const char c : stored) c1 |= c1_byte_[static_cast<unsigned char>(c)];
            return c1;
        }
        if (text::is_ascii(stored)) return false;
        utf8_.clear();
        texts_.append_utf8(stored, utf8_);
        return text::holds_c1(utf8_);
    }

    size_t width_;
    wordtable::TextCensus census_;
    wordtable::TableTexts texts_;
    int64_t deleted_ = 0;
    std::vector<int32_t> deleted_named_;
    int64_t controlled_ = 0;
    std::vector<std::string> controlled_named_;
    std::string utf8_, shown_;
    // Where the texts convert byte by byte: the bytes from 0x80 that become a C1 control.
    std::array<bool, 256> c1_byte_{};
};

// What records 1 to `records` hold, surveyed in parts a thread each.
RecordSurvey survey_records(const wordtable::Table &table, const wordtable::EncodingClaims &claims, int32_t records) {
    std::vector<RecordSurvey> parts = wordtable::in_parts(records, [&](int32_t first, int32_t last) {
        RecordSurvey part(table, claims);
        part.take_ascii(wordtable::each_text_beyond_ascii(
            table, first, last, [&](std::string_view stored, wordtable::TextPlace place) { part.take_text(stored, place); },
            [&](int32_t from, const char *bytes, int32_t count) { part.take_records(from, bytes, count); }));
        return part;
    });
    for (size_t p = 1; p < parts.size(); ++p) parts.front().merge(parts[p]);
    return std::move(parts.front());
}

std::string count_problem(const Layout &l) {
    if (l.file.records_held == l.count) return "";
    return "the header counts " + std::to_string(l.count) + " records, the file holds " + std::to_string(l.file.records_held) +
           (l.file.partial_size > 0 ? " and " + std::to_string(l.file.partial_size) + " bytes of the next" : "");
}

// Mends what the layout shows: the count lowered to the records held (a
// partly held record with text kept, filled with spaces, unless it is
// marked deleted: a deleted record is no word to keep, and kept it would
// be a problem the next check finds), the bytes after them dropped, the end
// mark put back when the file had one. Returns what it changed, or nothing
// when there is nothing to mend.
// `keep_partial` false: a partly held record is dropped whatever it holds
// (a review log's: a part of an answer is no answer).
std::vector<std::string> repair(wordtable::Table &table, const Layout &l, const std::string &path, bool &sure,
                                bool keep_partial = true) {
    const int width = table.record_width();
    auto kept = static_cast<int32_t>(l.file.records_held);
    const DBF_LAYOUT &file = l.file;
    const std::string partial =
        file.partial_size > 0 ? table.bytes(file.first_record + file.records_held * width, file.partial_size) : "";
    const bool partial_has_text = keep_partial && !partial.empty() && !text::only_spaces(std::string_view(partial).substr(1));
    if (partial_has_text && !wordtable::Table::deleted(partial.data())) ++kept;
    const bool had_mark = l.ends_with_mark || (!l.tail.empty() && l.tail.front() == end_mark);
    std::vector<std::string> changes;
    if (kept != l.count)
        changes.push_back("record count lowered from " + std::to_string(l.count) + " to " + std::to_string(kept));
    if (partial_has_text && wordtable::Table::deleted(partial.data()))
        changes.push_back("dropped record " + std::to_string(l.file.records_held + 1) + ", partly written and marked deleted");
    if (!tail_problem(l, width).empty())
        changes.push_back("dropped the " + std::to_string(l.file.tail_size) + " bytes after the last counted record");
    if (kept > l.file.records_held) changes.push_back("filled record " + std::to_string(kept) + " with spaces to its full width");
    if (changes.empty()) return changes;
    if (had_mark) changes.push_back("the end mark 0x1A right after the last record");
    table.close();
    wordtable::Replacement mended(path);
    // Held alone only now: a record appended since the check must not be cut.
    if (layout_of(mended.table()) != l)
        throw wordtable::TableError{path + ": changed while it was checked; nothing repaired: check it again"};
    mended.table().truncate(kept, had_mark);
    sure = mended.commit();
    return changes;
}

// What a kill can leave of the review log beside a table, besides its
// unfinished making (check_log): its records and header disagreeing, an
// answer partly or wholly appended and not counted.
struct LogLayout {
    std::string path;
    std::optional<Layout> mendable;  // when they disagree
};

LogLayout log_layout(const std::string &table_path, std::vector<std::string> &problems) {
    LogLayout found{review::log_path(table_path), std::nullopt};
    if (!wordtable::exists(found.path) || review::left_unfinished(found.path)) return found;
    try {
        const wordtable::Table log(found.path, wordtable::Access::read);
        wordtable::require_usable_side_file(log.library_handle(), found.path, wordtable::side_file_owners(table_path));
        const Layout l = layout_of(log);
        const size_t before = problems.size();
        for (const std::string &p : {count_problem(l), tail_problem(l, log.record_width())})
            if (!p.empty()) problems.push_back("review log " + found.path + ": " + p + " (an answer whose appending was cut short)");
        if (problems.size() > before) found.mendable = l;
    } catch (const wordtable::TableError &) {
        // check_log names why it cannot be read.
    }
    return found;
}

// Mends what a kill left of the log: the unfinished one removed, the
// uncounted answer dropped. Returns what it changed.
std::vector<std::string> repair_log(const LogLayout &log, bool unfinished, bool &sure) {
    if (unfinished) {
        if (review::remove_left_unfinished(log.path) != 0)
            throw wordtable::TableError{log.path + ": cannot remove: " + std::string(std::strerror(errno))};
        return {"removed the review log " + log.path + ", which a kill left unfinished"};
    }
    if (!log.mendable) return {};
    wordtable::Table table(log.path, wordtable::Access::write);
    std::vector<std::string> changes;
    for (const std::string &change : repair(table, *log.mendable, log.path, sure, false)) changes.push_back("review log " + log.path + ": " + change);
    return changes;
}

// The lines of a report, each naming the table, written out when asked.
class Report {
public:
    explicit Report(std::string path) : path_(std::move(path)) {}
    void line(const std::string &text) { out_ += path_ + ": " + text + "\n"; }
    // `status`, or `refused` when standard output does not take the lines.
    int print(int status) {
        const bool written = write_out(out_);
        out_.clear();
        return written ? status : refused;
    }
    // The same once the table has changed: `done_but` when the change is
    // not `sure` or the lines cannot be written, with a warning.
    int write_after_change(int status, bool sure) {
        if (print(status) == status) return sure ? status : done_but;
        complain("warning: " + path_ + ": the repair is made, but its report could not be written");
        return done_but;
    }

private:
    std::string path_;
    std::string out_;
};

}  // namespace

namespace {
constexpr Option check_option_list[] = {{"--repair"}, {"--encoding", "NAME"}};
constexpr Option info_option_list[] = {{"--encoding", "NAME"}};
}  // namespace

const Usage check_usage{check_option_list, 1, "words check [--repair] [--encoding NAME] [TABLE]",
    "Reports what is wrong with TABLE, one line each: records counted but not in\n"
    "the file, bytes after the last counted record, a misplaced end mark, a stored\n"
    "record width the fields do not give, fields the trainer cannot use as words,\n"
    "records marked deleted, texts holding control characters, texts that mix\n"
    "encodings or that the .cpg file or the language-driver byte (or --encoding\n"
    "NAME) contradict; in the review log beside it, if any (NAME.log.d), what a\n"
    "kill left (a log whose making was cut short, an answer partly appended),\n"
    "fields a log lacks and records that hold no answer, answers dated after\n"
    "today; the new .cpg file a kill left beside the old one once the table was\n"
    "replaced (.NAME.cpg.replacement-XXXXXX); and it names the pairs\n"
    "it holds answers of that the table does not (kept, as history: no problem).\n"
    "--repair drops uncounted bytes, puts the end mark back and lowers the count\n"
    "to the records held, never losing a record with text (a partly written one\n"
    "marked deleted is dropped), puts such a new .cpg file in place; in the log\n"
    "it drops an answer partly appended and removes a log whose making was cut\n"
    "short, and leaves the rest as is.\n"
    "Exits 0 when nothing is (left) wrong, 1 otherwise.\n"};

int cmd_check(const Arguments &arguments) {
    return check_table(arguments.table(0), arguments.has("--repair"), table_encoding_option(arguments));
}

const Usage info_usage{info_option_list, 1, "words info [--encoding NAME] [TABLE]",
    "Shows TABLE's record count, fields, record width, header date, file size,\n"
    "whether it ends with the end mark, and its encoding with where that comes\n"
    "from (--encoding NAME, its .cpg file, its language-driver byte, its texts).\n"};

int cmd_info(const Arguments &arguments) { return show_info(arguments.table(0), table_encoding_option(arguments)); }

int check_table(const std::string &path, bool mend, const std::optional<std::string> &encoding) {
    return reporting_errors(path, [&] {
        std::vector<std::string> problems;
        std::unique_ptr<wordtable::Table> table = std::make_unique<wordtable::Table>(path, mend ? wordtable::Access::write : wordtable::Access::read);
        const Layout l = layout_of(*table);
        for (const std::string &p : {count_problem(l), tail_problem(l, table->record_width())})
            if (!p.empty()) problems.push_back(p);
        const size_t mendable = problems.size();
        const std::string unwritable = table->unwritable_reason();
        if (!unwritable.empty()) problems.push_back(unwritable);
        for (const std::string &p : field_problems(*table)) problems.push_back(p);
        const wordtable::EncodingClaims claims = wordtable::encoding_claims(*table, encoding);
        const RecordSurvey survey = survey_records(*table, claims, static_cast<int32_t>(l.file.records_held));
        for (const std::string &p : {survey.deleted_problem(), survey.control_problem()})
            if (!p.empty()) problems.push_back(p);
        for (const wordtable::EncodingProblem &p : wordtable::encoding_problems(claims, survey.census())) problems.push_back(p.sentence);
        const std::optional<wordtable::UnplacedCodePageFile> unplaced = wordtable::unplaced_code_page_file(*table);
        if (unplaced) problems.push_back(wordtable::unplaced_said(*unplaced) + " (--repair puts it in place)");
        const LogFindings log = check_log(*table);
        problems.insert(problems.end(), log.problems.begin(), log.problems.end());
        const size_t before_log = problems.size();
        const LogLayout log_file = log_layout(path, problems);
        const size_t side_mendable = problems.size() - before_log + (log.unfinished ? 1 : 0) + (unplaced ? 1 : 0);
        Report report(path);
        for (const std::string &p : problems) report.line(p);
        for (const std::string &note : log.notes) report.line(note);
        if (problems.empty()) report.line("no problems found");
        const int found = problems.empty() ? done : refused;
        if (!mend) return report.print(found);
        if (!unwritable.empty()) {
            // Other tools place its records by another width: what lies after them is unknown.
            report.line("nothing repaired: the library does not write this table");
            return report.print(refused);
        }
        if (mendable == 0 && side_mendable == 0) {
            report.line("nothing to repair");
            return report.print(found);
        }
        if (report.print(done) != done) return refused;
        bool sure = true;
        if (mendable > 0)
            for (const std::string &change : repair(*table, l, path, sure)) report.line("repaired: " + change);
        if (unplaced) {
            sure = wordtable::put_in_place(*unplaced) && sure;
            report.line("repaired: put " + unplaced->copy + " in place as " + unplaced->cpg_path);
        }
        for (const std::string &change : repair_log(log_file, log.unfinished, sure)) report.line("repaired: " + change);
        return report.write_after_change(problems.size() == mendable + side_mendable ? done : refused, sure);
    });
}

int show_info(const std::string &path, const std::optional<std::string> &encoding) {
    return reporting_errors(path, [&] {
        wordtable::Table table(path, wordtable::Access::read);
        const Layout l = layout_of(table);
        std::string out = "table " + path + "\nrecords " + std::to_string(l.count) + "\nfields " +
                          std::to_string(table.field_count()) + "\n";
        for (uint16_t f = 0; f < table.field_count(); ++f)
            out += "  " + text::printable(table.field_name(f)) + " " + text::printable(std::string(1, table.field_type(f))) + " " +
                   std::to_string(table.field_width(f)) + "\n";
        out += "record width " + std::to_string(table.record_width()) + "\nheader date " + table.date() + "\nfile size " +
               std::to_string(l.file.file_size) + " bytes\nends with the end mark 0x1A " + (l.ends_with_mark ? "yes" : "no") +
               "\nencoding " + wordtable::describe(wordtable::decide_encoding(table, wordtable::encoding_claims(table, encoding))) + "\n";
        table.close();
        return write_out(out) ? done : refused;
    });
}

}  // namespace words
