#include "convert.h"

#include "encoding.h"
#include "encoding_options.h"
#include "messages.h"
#include "review_log.h"
#include "table_encoding.h"
#include "table_text.h"
#include "text.h"
#include "word_table.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace words {
namespace {

// Texts that cannot be converted, and texts cut, named one by one at most,
// unless --all-errors.
constexpr int64_t most_named = 100;

// The texts of one table on their way into another encoding: each checked
// and converted, what does not go named.
class TextConversion {
public:
    TextConversion(const wordtable::Table &table, const std::string &from, const std::string &to, const ConvertRequest &request)
        : table_(table), from_(from), to_(to), request_(request), shown_as_utf8_(from) {
        auto converter = text::Converter::open(to, from);
        if (!converter) throw wordtable::TableError{table.path() + ": iconv cannot convert from " + from + " to " + to};
        converter_.emplace(std::move(*converter));
        for (uint16_t f = 0; f < table.field_count(); ++f)
            if (table.field_type(f) == 'C') text_fields_.push_back(f);
    }

    // Converts the texts of a piece of records as read_records hands it
    // (`count` records from record `first`) and, while nothing has failed
    // yet, writes the piece back into the copy at once when a text's bytes
    // changed: a failure leaves the copy unused.
    void take_piece(wordtable::Table &copy, int32_t first, const char *records, int32_t count) {
        const auto width = static_cast<size_t>(table_.record_width());
        // ASCII is the same bytes in every encoding a table can be in.
        if (text::is_ascii({records, static_cast<size_t>(count) * width})) return;
        bool piece_changed = false;
        for (int32_t k = 0; k < count; ++k) {
            const char *record = records + static_cast<size_t>(k) * width;
            bool pair_changed = false;
            for (const uint16_t f : text_fields_) {
                const std::string_view stored = table_.text(record, f);
                if (text::is_ascii(stored)) continue;
                const std::string_view field = table_.field_bytes(record, f);
                converted_text_.clear();
                if (!convert(stored, field.size(), {first + k, f}, converted_text_)) continue;
                ++converted_;
                if (converted_text_ == stored) continue;
                ++changed_;
                if (f < 2 && keeps_pairs_) {
                    if (!pair_changed) pairs_.push_back({std::string(table_.text(record, 0)), std::string(table_.text(record, 1)), {}, {}});
                    pair_changed = true;
                    (f == 0 ? pairs_.back().new_word : pairs_.back().new_meaning) = converted_text_;
                }
                if (failed_ > 0) continue;
                if (!piece_changed) piece_.assign(records, static_cast<size_t>(count) * width);
                piece_changed = true;
                // The new text over the field, spaces after it, as a store fills it.
                const auto at = static_cast<size_t>(k) * width + static_cast<size_t>(field.data() - record);
                char *place = piece_.data() + at;
                std::fill(std::copy(converted_text_.begin(), converted_text_.end(), place), place + field.size(), ' ');
            }
            if (pair_changed) {
                OwnedPairChange &c = pairs_.back();
                if (c.new_word.empty()) c.new_word = c.word;
                if (c.new_meaning.empty()) c.new_meaning = c.meaning;
            }
        }
        if (piece_changed && failed_ == 0) copy.write_records(first, piece_.data(), count);
    }

    // Keeps the word table's changed pairs (its first two fields), for a
    // review log to follow.
    void keep_pairs() { keeps_pairs_ = table_.field_count() >= 2 && table_.field_type(0) == 'C' && table_.field_type(1) == 'C'; }
    std::vector<review::PairChange> pair_changes() const {
        std::vector<review::PairChange> changes;
        for (const OwnedPairChange &c : pairs_) changes.push_back({c.word, c.meaning, c.new_word, c.new_meaning});
        return changes;
    }

    int64_t failed() const { return failed_; }
    // Texts converted (every one that is not ASCII), and those whose bytes changed.
    int64_t converted() const { return converted_; }
    int64_t changed() const { return changed_; }
    int64_t cut() const { return cut_; }

    // The problems and cuts named, and what was not named.
    void report() const {
        const std::string &path = table_.path();
        // Failures and cuts come mixed, in the order their texts were met.
        for (const std::string &line : named_) complain(line);
        // With 130 failures and no --all-errors, 100 have been named and this line tells of 30
        // more.
        if (failed_ > named_failures_)
            complain(path + ": " + counted(failed_ - named_failures_, "more text", "more texts") +
                     " that cannot be converted (--all-errors names every one)");
        if (cut_ > named_cuts_)
            complain(path + ": " + counted(cut_ - named_cuts_, "more text", "more texts") + " cut (--all-errors names every one)");
        // These texts are already among the failures; they are counted apart because --cut would
        // get them through, while it does not help a character the encoding lacks.
        if (overlong_ > 0 && !request_.cut)
            complain(path + ": " + counted(overlong_, "text", "texts") + " longer than " +
                     (overlong_ == 1 ? "its field" : "their fields") + " in " + to_ + ": --cut would cut them");
    }

private:
    bool convert(std::string_view stored, size_t width, wordtable::TextPlace place, std::string &converted) {
        const text::Converted result = converter_->convert(stored, converted, request_.cut ? width : text::no_width);
        if (result.failure) {
            const text::Unconvertible &bad = *result.failure;
            if (bad.in_source)
                return fail(place, "not " + from_ + " (byte " + hex_byte(static_cast<unsigned char>(stored[bad.at])) + ")",
                            stored);
            std::string character;
            shown_as_utf8_.append_utf8(stored.substr(bad.at, bad.length), character);
            return fail(place, "a character " + to_ + " cannot hold (" + quoted(character) + ")", stored);
        }
        if (converted.size() > width) {
            ++overlong_;
            return fail(place, "longer than " + std::to_string(width) + " bytes in " + to_ + " (" +
                                   std::to_string(converted.size()) + " bytes)", stored);
        }
        if (result.taken == stored.size()) return true;
        converted.resize(text::without_trailing_spaces(converted).size());
        if (request_.all_errors || cut_ < most_named) {
            named_.push_back(where(place) + "longer than " + std::to_string(width) + " bytes in " + to_ + ", cut to " +
                             quoted(shown(converted, to_)) + ": " + quoted(shown(stored, from_)));
            ++named_cuts_;
        }
        ++cut_;
        return true;
    }

    bool fail(wordtable::TextPlace place, const std::string &what, std::string_view stored) {
        if (request_.all_errors || failed_ < most_named) {
            named_.push_back(where(place) + what + ": " + quoted(shown(stored, from_)));
            ++named_failures_;
        }
        ++failed_;
        return false;
    }

    std::string where(wordtable::TextPlace place) const {
        return table_.path() + ": " + wordtable::describe(place) + ": ";
    }

    // A text of `encoding` as UTF-8, for a message.
    static std::string shown(std::string_view stored, const std::string &encoding) {
        std::string utf8;
        wordtable::TableTexts(encoding).append_utf8(stored, utf8);
        return utf8;
    }

    const wordtable::Table &table_;
    std::string from_, to_;
    const ConvertRequest &request_;
    wordtable::TableTexts shown_as_utf8_;
    std::optional<text::Converter> converter_;
    std::vector<uint16_t> text_fields_;
    std::string converted_text_;  // room reused from text to text
    std::string piece_;           // the piece being written back
    struct OwnedPairChange {
        std::string word, meaning, new_word, new_meaning;
    };
    bool keeps_pairs_ = false;
    std::vector<OwnedPairChange> pairs_;
    std::vector<std::string> named_;
    // These fall behind failed_ and cut_ once the limit is reached, and the difference is what
    // report() gives as "more".
    int64_t named_failures_ = 0, named_cuts_ = 0;
    int64_t failed_ = 0, overlong_ = 0, cut_ = 0, converted_ = 0, changed_ = 0;
};

// Puts in place the new .cpg file of a conversion that a kill stopped
// after the table was replaced (see unplaced_code_page_file), so that the
// table is known in its encoding again; this run then finds it converted.
// Returns false (it warned) when it is in place but may not be on the disk.
bool finish_unplaced_code_page_file(const std::string &path) {
    const wordtable::Table table(path, wordtable::Access::read);
    const std::optional<wordtable::UnplacedCodePageFile> unplaced = wordtable::unplaced_code_page_file(table);
    if (!unplaced) return true;
    const bool sure = wordtable::put_in_place(*unplaced);
    complain(path + ": " + wordtable::unplaced_said(*unplaced) + ": put in place");
    return sure;
}

constexpr Option convert_option_list[] = {{"--to", "NAME"}, {"--encoding", "NAME"}, {"--cut"}, {"--all-errors"}};

}  // namespace

const Usage convert_usage{convert_option_list, 1, "words convert --to NAME [--encoding NAME] [--cut] [--all-errors] [TABLE]",
    "Rewrites every text of TABLE into the encoding NAME (UTF-8, cp1252, cp850,\n"
    "ISO-8859-15, ... any that iconv knows and a table can be in), from TABLE's\n"
    "encoding: --encoding NAME, else what its .cpg file or language-driver byte\n"
    "names, else UTF-8 when every text is. The language-driver byte becomes\n"
    "NAME's (0 for UTF-8 and where NAME has none), and the .cpg file beside TABLE\n"
    "names NAME (one is made where NAME has no byte). A text that NAME cannot\n"
    "hold, or that does not fit its field in NAME, is named and nothing changed;\n"
    "so is a .cpg file or byte that the texts contradict (words check tells),\n"
    "unless --encoding names the source. The review log's records of the pairs\n"
    "follow them into NAME, the log put in place first: if a run is stopped,\n"
    "run the same command again.\n"
    "  --cut          texts too long for their field are cut at a whole character\n"
    "  --all-errors   every such text named, not the first 100\n"};

int cmd_convert(const Arguments &arguments) {
    const auto to = table_encoding_option(arguments, "--to");
    if (!to) throw UsageError{"convert needs --to NAME"};
    return convert_table({arguments.table(0), *to, table_encoding_option(arguments), arguments.has("--cut"),
                          arguments.has("--all-errors")});
}

int convert_table(const ConvertRequest &request) {
    const std::string &path = request.table;
    return reporting_errors(path, [&] {
        const bool placed_sure = finish_unplaced_code_page_file(path);
        wordtable::Replacement replacement(path);  // held alone from here on
        wordtable::Table &copy = replacement.table();
        if (const std::string why = copy.unwritable_reason(); !why.empty()) throw wordtable::TableError{path + ": " + why};
        const wordtable::EncodingClaims claims = wordtable::encoding_claims(copy, request.from);
        // Claimed by nothing, the table is in UTF-8 when every text is, which
        // the one reading of the texts tells: they are converted as UTF-8
        // meanwhile, and nothing is kept of it when they are not.
        const std::optional<wordtable::TableEncoding> claimed = wordtable::claimed_encoding(claims);
        TextConversion conversion(copy, claimed ? claimed->name : std::string(text::utf8_name), request.to, request);
        FollowingLog log(path);
        if (log.present()) conversion.keep_pairs();
        // The texts counted as check counts them, in the same reading.
        wordtable::TextCensus census(claims);
        census.add_ascii(wordtable::each_text_beyond_ascii(
            copy, 1, copy.count(), [&](std::string_view text, wordtable::TextPlace place) { census.add(text, place); },
            [&](int32_t first, const char *records, int32_t count) { conversion.take_piece(copy, first, records, count); }));
        const wordtable::TableEncoding from = wordtable::decide_table_encoding(claims, census);
        if (!from.known())
            throw wordtable::TableError{path + ": its encoding is " + wordtable::describe(from) + ", as in: words convert --encoding cp1252 --to " +
                             request.to + " " + path};
        if (const std::vector<std::string> doubts = wordtable::doubts_of_decision(claims, from, census); !doubts.empty()) {
            for (const std::string &doubt : doubts) complain(path + ": " + doubt);
            complain(path + ": its texts contradict its encoding " + wordtable::describe(from) +
                     ", as words check tells; nothing changed: name the encoding they are in, as in: words convert --encoding UTF-8 --to " +
                     request.to + " " + path);
            return refused;
        }
        conversion.report();
        if (conversion.failed() > 0) {
            complain(path + ": " + counted(conversion.failed(), "text", "texts") + " cannot be converted to " + request.to +
                     "; nothing changed");
            return refused;
        }
        const wordtable::EncodingMarks marks = wordtable::marks_for(path, request.to);
        const std::string from_said = wordtable::describe(from);
        if (conversion.changed() == 0 && copy.language() == marks.language_driver && marks.cpg_path.empty())
            return write_out("nothing changed: " + path + " is in " + request.to + " already (" + wordtable::marks_said(marks) + ")\n")
                       ? done
                       : refused;
        // As fix does: the log's copy in place first, then the table's, then
        // the .cpg file. A kill after the log leaves its pairs in the new
        // encoding and the table's in the old: the same command run again
        // converts the table, and the log, holding none of the old pairs,
        // changes no more. A kill after the table leaves the .cpg file's
        // copy beside it, which words check names and check --repair (or
        // this command run again) puts in place.
        const int32_t followed = log.present() ? log.follow(conversion.pair_changes(), "the conversion") : 0;
        const bool sure = log.commit_before([&] { return wordtable::commit_marked(replacement, marks); },
                                            "the same command");
        std::string line = "converted " + counted(conversion.converted(), "text", "texts") + " in " + path + " from " +
                           from_said + " to " + request.to;
        if (conversion.cut() > 0) line += " (" + grouped(conversion.cut()) + " cut)";
        line += "; " + wordtable::marks_said(marks) + "\n";
        if (log.present()) line += "changed " + counted(followed, "record", "records") + " in " + log.path() + "\n";
        const bool reported = write_out(line);
        if (!reported) complain("warning: " + path + ": the table is converted, but this report could not be written");
        return sure && reported && placed_sure ? done : done_but;
    });
}

}  // namespace words
