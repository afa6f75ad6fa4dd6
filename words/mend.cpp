// `words remove` and `words fix`. Both find the records first in the table
// as it is, so that a pair the table does not hold is said at once, even
// while the trainer has the table open; then again in the copy of a
// replacement, which holds the table alone, and change the copy:
// - remove moves the records after the first removed one down over the
//   removed ones, as they are (db_write_records), and cuts the copy after
//   the records kept (db_truncate), the end mark after them as before;
// - fix stores the new texts into the records' fields (db_store), and makes
//   the review log's records of the pairs follow them in a copy of the log.
// The log's copy is put in place before the table's: a failure between the
// two leaves the old pair in the table and its history under the new pair,
// which the same fix, run again, joins (the table's pair is changed, the
// log has nothing of the old pair left to change). The other way round,
// the history would stay under a pair that no longer exists, and the fix
// could not be run again to mend it.
#include "mend.h"

#include "encoding_options.h"
#include "log.h"
#include "messages.h"
#include "review_log.h"
#include "table_encoding.h"
#include "table_text.h"
#include "text.h"
#include "word_table.h"
#include "word_table_shape.h"

#include <algorithm>
#include <vector>

namespace words {
namespace {

constexpr Option remove_option_list[] = {{"--table", "TABLE"}, {"--encoding", "NAME"}};
constexpr Option fix_option_list[] = {
    {"--word", "NEW"}, {"--meaning", "NEW"}, {"--table", "TABLE"}, {"--encoding", "NAME"}};

// A table's texts, typed (UTF-8) and stored (the table's bytes), as the
// table's encoding converts them.
class TableForms {
public:
    TableForms(const wordtable::Table &table, const std::optional<std::string> &encoding)
        : table_(table), texts_(wordtable::claimed_encoding_name(table, encoding)) {}

    wordtable::TableTexts &texts() { return texts_; }

    // `typed` as word entry stores it in field `field`: trimmed, upper-cased,
    // in the table's encoding, cut at a whole character, without spaces
    // after the cut; `cut` says whether it was. Throws CommandError for a text
    // the table's encoding cannot hold.
    std::string stored(std::string_view typed, uint16_t field, bool *cut = nullptr) {
        const std::string_view trimmed = text::trim_spaces(typed);
        if (texts_.converts() && !text::is_utf8(trimmed))
            throw CommandError(table_.path() + ": " + quoted(typed) + " is not UTF-8, as the texts given to words are; nothing changed");
        std::string stored, unholdable;
        const wordtable::Fit fit = texts_.store(trimmed, static_cast<size_t>(table_.field_width(field)), true, stored, unholdable);
        if (fit == wordtable::Fit::unholdable)
            throw CommandError(table_.path() + ": its encoding " + texts_.encoding() + " cannot hold " + quoted(unholdable) +
                               " of " + quoted(typed) + "; nothing changed");
        if (cut != nullptr) *cut = fit == wordtable::Fit::cut;
        return stored;
    }

    // `wanted` as the table's fields store it.
    Wanted stored(const Wanted &wanted) {
        Wanted stored{this->stored(wanted.word, 0), std::nullopt};
        if (wanted.meaning) stored.meaning = this->stored(*wanted.meaning, 1);
        return stored;
    }

    // A stored text in UTF-8, and quoted for a message.
    std::string utf8(std::string_view stored) {
        said_.clear();
        texts_.append_utf8(stored, said_);
        return said_;
    }
    std::string said(std::string_view stored) { return quoted(utf8(stored)); }

    std::string said(const Wanted &wanted) {
        return wanted.meaning ? said(wanted.word) + " / " + said(*wanted.meaning) : "the word " + said(wanted.word);
    }

private:
    const wordtable::Table &table_;
    wordtable::TableTexts texts_;
    std::string said_;
};

// Throws TableError or CommandError unless the library writes the table
// and its records and header agree: a table whose count the file does not
// hold, or with bytes after its records other than the end mark, is mended
// by `words check --repair` first, so that no record read as spaces is
// written as one and no uncounted record is cut away unsaid.
void require_mendable(const wordtable::Table &table) {
    wordtable::require_word_fields(table);
    wordtable::require_writable(table);
    const DBF_LAYOUT layout = table.layout();
    const bool only_mark = layout.tail_size == 0 || (layout.tail_size == 1 && layout.end_mark == layout.tail_offset);
    if (layout.records_held != table.count() || !only_mark)
        throw CommandError(table.path() + ": its records and its header disagree: words check tells how, and words check "
                           "--repair mends it; nothing changed");
}

// A record wanted, and its texts as it holds them (without trailing spaces).
struct Held {
    int32_t number;
    std::string word, meaning;
};

struct Found {
    std::vector<Held> wanted;  // in table order
    int32_t also = 0;          // the first other record that holds the pair `also` asked, or 0
};

// The records whose word and meaning, upper-cased, are `wanted`'s (as
// stored) ignoring case, folded fully (STRASSE is STRAßE), and the first
// other one that holds `also`'s.
Found find_records(const wordtable::Table &table, TableForms &forms, const Wanted &wanted, const std::optional<Wanted> &also) {
    Found found;
    std::string word, meaning;
    const auto width = static_cast<size_t>(table.record_width());
    table.read_records(1, table.count(), [&](int32_t first, const char *records, int32_t count) {
        for (int32_t k = 0; k < count; ++k) {
            const char *record = records + static_cast<size_t>(k) * width;
            word.clear();
            forms.texts().append_upper(table.text(record, 0), word);
            bool meaning_known = false;
            const auto holds = [&](const Wanted &w) {
                if (!text::same_ignoring_case(word, w.word)) return false;
                if (!w.meaning) return true;
                if (!meaning_known) {
                    meaning.clear();
                    forms.texts().append_upper(table.text(record, 1), meaning);
                    meaning_known = true;
                }
                return text::same_ignoring_case(meaning, *w.meaning);
            };
            if (holds(wanted))
                found.wanted.push_back({first + k, std::string(table.text(record, 0)), std::string(table.text(record, 1))});
            else if (also && found.also == 0 && holds(*also))
                found.also = first + k;
        }
        return true;
    });
    return found;
}

int nothing_holds(const std::string &path, TableForms &forms, const Wanted &wanted) {
    complain(path + ": no record holds " + forms.said(wanted) + "; nothing changed");
    return refused;
}

CommandError changed_meanwhile(const std::string &path) {
    return CommandError(path + ": changed while it was read; nothing changed: try again");
}

// Writes the report of a change made; `done_but`, with a warning, when the
// change is not sure or the report cannot be written.
int report_change(const std::string &path, const std::string &lines, bool sure) {
    if (write_out(lines)) return sure ? done : done_but;
    complain("warning: " + path + ": the change is made, but this report could not be written");
    return done_but;
}

// Takes records `removed` (in table order) out of the table: every record
// after the first of them is moved down over them, piece by piece as it is
// read, never over a record not yet read; then the table is cut after the
// records kept, the end mark after them when it had one.
void take_out(wordtable::Table &table, const std::vector<Held> &removed) {
    const auto width = static_cast<size_t>(table.record_width());
    const bool mark = table.layout().end_mark >= 0;
    const int32_t count = table.count();
    int32_t place = removed.front().number;  // where the next record kept goes
    size_t next = 0;                         // the next of `removed`
    std::string kept;
    table.read_records(place, count, [&](int32_t first, const char *records, int32_t n) {
        kept.clear();
        for (int32_t k = 0; k < n; ++k) {
            if (next < removed.size() && removed[next].number == first + k)
                ++next;
            else
                kept.append(records + static_cast<size_t>(k) * width, width);
        }
        const auto moved = static_cast<int32_t>(kept.size() / width);
        if (moved > 0) table.write_records(place, kept.data(), moved);
        place += moved;
        return true;
    });
    table.truncate(count - static_cast<int32_t>(removed.size()), mark);
}

// A record's texts after the fix.
struct Change {
    int32_t number;
    std::string word, meaning;
    std::string new_word, new_meaning;
};

// What the fix does to the records found: those it leaves as they are
// (already holding the new texts, byte for byte) are not among them.
// `fixed` holds the new texts, of which `new_word` and `new_meaning` say
// which are given.
std::vector<Change> changes_of(const Found &found, const Wanted &fixed, bool new_word, bool new_meaning) {
    std::vector<Change> changes;
    for (const Held &held : found.wanted) {
        Change c{held.number, held.word, held.meaning, new_word ? fixed.word : held.word,
                 new_meaning ? *fixed.meaning : held.meaning};
        if (c.new_word != c.word || c.new_meaning != c.meaning) changes.push_back(std::move(c));
    }
    return changes;
}

// The changed pairs, as the log follows them.
std::vector<review::PairChange> pair_changes(const std::vector<Change> &changes) {
    std::vector<review::PairChange> pairs;
    for (const Change &c : changes) pairs.push_back({c.word, c.meaning, c.new_word, c.new_meaning});
    return pairs;
}

// The new texts as the table stores them, each said when it had to be cut.
Wanted new_texts(const wordtable::Table &table, TableForms &forms, const Wanted &wanted, const std::optional<std::string> &new_word,
                 const std::optional<std::string> &new_meaning, bool warn) {
    Wanted fixed = wanted;
    const auto store = [&](const std::string &typed, uint16_t field, const char *option) {
        bool cut = false;
        std::string stored = forms.stored(typed, field, &cut);
        if (warn && cut)
            complain(std::string("warning: ") + option + " " + quoted(typed) + " is longer than the " +
                     std::to_string(table.field_width(field)) + " bytes of field " + table.field_name(field) +
                     ": stored cut to " + forms.said(stored));
        return stored;
    };
    if (new_word) fixed.word = store(*new_word, 0, "--word");
    if (new_meaning) fixed.meaning = store(*new_meaning, 1, "--meaning");
    return fixed;
}

// The meanings (upper-cased, as stored) of the records found, each once, in
// table order.
std::vector<std::string> meanings_of(const Found &found, TableForms &forms) {
    std::vector<std::string> meanings;
    for (const Held &held : found.wanted) {
        std::string meaning;
        forms.texts().append_upper(held.meaning, meaning);
        if (std::find(meanings.begin(), meanings.end(), meaning) == meanings.end()) meanings.push_back(std::move(meaning));
    }
    return meanings;
}

// `typed` with the meaning of its word's records, when it gives none and
// they have one; else the meanings are listed and the fix refused.
std::optional<Wanted> with_its_meaning(const std::string &path, const wordtable::Table &table, TableForms &forms,
                                       const Wanted &typed) {
    const Wanted wanted = forms.stored(typed);
    const Found found = find_records(table, forms, wanted, std::nullopt);
    if (found.wanted.empty()) {
        nothing_holds(path, forms, wanted);
        return std::nullopt;
    }
    const std::vector<std::string> meanings = meanings_of(found, forms);
    if (meanings.size() == 1) return Wanted{typed.word, forms.utf8(meanings[0])};
    complain(path + ": " + forms.said(wanted) + " has " + std::to_string(meanings.size()) +
             " meanings, listed below; give the one to fix after the word (words fix WORD MEANING); nothing changed");
    for (const std::string &meaning : meanings) complain("  " + forms.said(wanted.word) + " / " + forms.said(meaning));
    return std::nullopt;
}

int conflict(const std::string &path, TableForms &forms, const Wanted &fixed, int32_t record) {
    complain(path + ": record " + std::to_string(record) + " holds " + forms.said(fixed) +
             " already: the fix would make the pair twice; nothing changed");
    return refused;
}

// An option's text for a record: trimmed, something left, no control character.
std::string new_text_option(const Arguments &arguments, const char *option) {
    const std::string value = *arguments.value(option);
    if (text::trim_spaces(value).empty()) throw CommandError(std::string(option) + " NEW is empty", usage_error);
    for (const char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            throw CommandError(std::string(option) + " NEW holds a control character: " + quoted(value), usage_error);
    return value;
}

}  // namespace

const Usage remove_usage{remove_option_list, 2, "words remove [--table TABLE] [--encoding NAME] WORD [MEANING]",
    "Removes from TABLE (default data.d) every record whose word is WORD and, when\n"
    "given, whose meaning is MEANING, ignoring case (texts are compared as word\n"
    "entry stores them: trimmed, upper-cased, in TABLE's encoding, cut to the\n"
    "field). The other records stay as they are, byte for byte, in their order.\n"
    "All or nothing; the review log keeps the answers of the pairs removed, as\n"
    "their history. WORD and MEANING are UTF-8; TABLE's encoding is --encoding\n"
    "NAME, else what its .cpg file or language-driver byte names.\n"};

const Usage fix_usage{fix_option_list, 2,
    "words fix [--table TABLE] [--encoding NAME] WORD [MEANING] [--word NEW] [--meaning NEW]",
    "Gives every record of TABLE (default data.d) whose word is WORD and meaning\n"
    "MEANING, ignoring case, the word NEW (--word) and/or the meaning NEW\n"
    "(--meaning), stored as word entry stores it: trimmed, upper-cased, in TABLE's\n"
    "encoding, cut at a whole character to the field (with a warning). Without\n"
    "MEANING, the one meaning WORD has is taken; a WORD of several meanings is\n"
    "refused, its meanings listed. A text the\n"
    "encoding cannot hold, or a pair another record holds already, is refused.\n"
    "The review log's records of the pair follow it, so that its history stays.\n"
    "All or nothing, the log put in place before the table: if the table cannot\n"
    "be, run the same command again. The texts are UTF-8; TABLE's encoding is\n"
    "--encoding NAME, else what its .cpg file or language-driver byte names.\n"};

int cmd_remove(const Arguments &arguments) {
    const std::vector<std::string> &texts = arguments.operands();
    if (texts.empty()) throw CommandError("remove needs a WORD", usage_error);
    Wanted wanted{texts[0], std::nullopt};
    if (texts.size() > 1) wanted.meaning = texts[1];
    return remove_records(arguments.value("--table").value_or(wordtable::default_table), wanted,
                          table_encoding_option(arguments));
}

int cmd_fix(const Arguments &arguments) {
    const std::vector<std::string> &texts = arguments.operands();
    if (texts.empty()) throw CommandError("fix needs a WORD (and its MEANING)", usage_error);
    if (!arguments.has("--word") && !arguments.has("--meaning")) throw CommandError("fix needs --word NEW or --meaning NEW", usage_error);
    std::optional<std::string> new_word, new_meaning;
    if (arguments.has("--word")) new_word = new_text_option(arguments, "--word");
    if (arguments.has("--meaning")) new_meaning = new_text_option(arguments, "--meaning");
    Wanted wanted{texts[0], std::nullopt};
    if (texts.size() > 1) wanted.meaning = texts[1];
    return fix_records(arguments.value("--table").value_or(wordtable::default_table), wanted, new_word, new_meaning,
                       table_encoding_option(arguments));
}

int remove_records(const std::string &path, const Wanted &typed, const std::optional<std::string> &encoding) {
    return reporting_errors(path, [&] {
        {
            wordtable::Table table(path, wordtable::Access::write);  // a table that may only be read is refused at once
            require_mendable(table);
            TableForms forms(table, encoding);
            const Wanted wanted = forms.stored(typed);
            if (find_records(table, forms, wanted, std::nullopt).wanted.empty()) return nothing_holds(path, forms, wanted);
            table.close();
        }
        wordtable::Replacement copy(path);
        wordtable::Table &table = copy.table();
        require_mendable(table);
        TableForms forms(table, encoding);
        const Found found = find_records(table, forms, forms.stored(typed), std::nullopt);
        if (found.wanted.empty()) throw changed_meanwhile(path);
        take_out(table, found.wanted);
        const bool sure = copy.commit();
        const auto removed = static_cast<int64_t>(found.wanted.size());
        return report_change(path, "removed " + counted(removed, "record", "records") + " from " + path + "\n", sure);
    });
}

int fix_records(const std::string &path, const Wanted &given, const std::optional<std::string> &new_word,
                const std::optional<std::string> &new_meaning, const std::optional<std::string> &encoding) {
    return reporting_errors(path, [&] {
        Wanted typed = given;
        std::string named;  // the pair taken for a word given alone
        // The pair and the new one, as the table stores them.
        const auto pairs_in = [&](const wordtable::Table &table, TableForms &forms, bool warn) {
            const Wanted wanted = forms.stored(typed);
            return std::pair{wanted, new_texts(table, forms, wanted, new_word, new_meaning, warn)};
        };
        // Whether the new pair is another record's, as the pair itself is not.
        const auto other_pair = [](const Wanted &wanted, const Wanted &fixed) {
            return fixed.word != wanted.word || fixed.meaning != wanted.meaning ? std::optional(fixed) : std::nullopt;
        };
        {
            wordtable::Table table(path, wordtable::Access::write);
            require_mendable(table);
            TableForms forms(table, encoding);
            if (!typed.meaning) {
                const std::optional<Wanted> found = with_its_meaning(path, table, forms, typed);
                if (!found) return refused;
                typed = *found;
                named = "fixing " + forms.said(forms.stored(typed)) + "\n";
            }
            const auto [wanted, fixed] = pairs_in(table, forms, true);
            const Found found = find_records(table, forms, wanted, other_pair(wanted, fixed));
            if (found.wanted.empty()) return nothing_holds(path, forms, wanted);
            if (found.also != 0) return conflict(path, forms, fixed, found.also);
            if (changes_of(found, fixed, new_word.has_value(), new_meaning.has_value()).empty())
                return report_change(path, named + "changed 0 records in " + path + "\n", true);
            table.close();
        }
        wordtable::Replacement table_copy(path);
        wordtable::Table &table = table_copy.table();
        require_mendable(table);
        TableForms forms(table, encoding);
        const auto [wanted, fixed] = pairs_in(table, forms, false);
        const Found found = find_records(table, forms, wanted, other_pair(wanted, fixed));
        if (found.wanted.empty() || found.also != 0) throw changed_meanwhile(path);
        const std::vector<Change> changes = changes_of(found, fixed, new_word.has_value(), new_meaning.has_value());

        FollowingLog log(path);
        const int32_t followed = log.present() ? log.follow(pair_changes(changes), "the fix") : 0;
        for (const Change &c : changes) {
            std::vector<std::pair<uint16_t, std::string>> texts;
            if (c.new_word != c.word) texts.emplace_back(0, c.new_word);
            if (c.new_meaning != c.meaning) texts.emplace_back(1, c.new_meaning);
            table.store(c.number, texts);
        }
        const bool sure = log.commit_before([&] { return table_copy.commit(); }, "the same command");
        std::string lines = named +
            "changed " + counted(static_cast<int64_t>(changes.size()), "record", "records") + " in " + path + "\n";
        if (log.present()) lines += "changed " + counted(followed, "record", "records") + " in " + log.path() + "\n";
        return report_change(path, lines, sure);
    });
}

}  // namespace words
