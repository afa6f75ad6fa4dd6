/*
 * Reads the review log and settings beside a word table, and makes the log follow a change to the
 * table. For reading, the table's pairs are cut as the log keeps them, put into a deck, and the
 * log's answers are then fed to it; read_progress returns that deck, while check_log turns what it
 * shows into problems and notes. For changing, a FollowingLog is constructed, follow edits its
 * copy, and commit_before puts the copy in place ahead of the table. Failures of the review layer
 * mostly leave here as TableError, or as text in the findings.
 */
#include "review_log.h"

#include "messages.h"
#include "pair_index.h"
#include "side_file.h"
#include "table_encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace words {
namespace {

// Records and pairs named one by one in a report, at most.
constexpr size_t named_at_most = 10;

// A pair the log holds answers of and the table does not.
struct Orphan {
    std::string word, meaning;
    int64_t answers = 0;
};

}  // namespace

// There are three outcomes: a log, no log (null with an empty problem), or an unusable log (null
// with the reason). Callers must look at `problem` before they take null for absence.
TableLog open_log_to_read(const std::string &table_path) {
    TableLog opened{review::log_path(table_path), nullptr, ""};
    try {
        opened.log = review::ReviewLog::open_to_read(opened.path, wordtable::side_file_owners(table_path));
    } catch (const review::ReviewError &e) {
        opened.problem = e.reason();
    }
    return opened;
}

review::Settings table_settings(const std::string &table_path) {
    try {
        return review::read_settings(review::settings_path(table_path), wordtable::side_file_owners(table_path));
    } catch (const review::ReviewError &e) {
        // Rethrown as TableError because reporting_errors has a handler for that type and none for
        // ReviewError.
        throw wordtable::TableError{e.what()};
    }
}

// `whole` holds only the records whose texts were cut, so a record not found there has its full
// texts in the deck. The binary search needs `whole` in ascending record order.
const review::Pair &Progress::texts(int32_t record) const {
    const auto r = static_cast<size_t>(record);
    const auto at = std::lower_bound(whole.begin(), whole.end(), r, [](const auto &w, size_t n) { return w.first < n; });
    return at != whole.end() && at->first == r ? at->second : deck->pair(deck->word_of(record));
}

Progress read_progress(const std::string &path, const std::optional<std::string> &encoding,
                       std::optional<review::Day> today) {
    wordtable::Table table(path, wordtable::Access::read);
    wordtable::require_word_fields(table);
    std::vector<review::Pair> pairs = table_pairs(table);
    Progress progress;
    // Taken while the table is still open, since the name is worked out from the table itself.
    progress.encoding = wordtable::claimed_encoding_name(table, encoding);
    table.close();
    const review::fsrs::Model model = table_settings(path).model();
    TableLog opened = open_log_to_read(path);
    progress.log_path = opened.path;
    if (!opened.problem.empty()) throw wordtable::TableError{opened.path + ": " + opened.problem};
    // Must come before the pairs move into the deck: it cuts them to what the log can hold, so
    // that logged answers match, and saves the uncut texts in `whole` for Progress::texts.
    if (opened.log != nullptr) review::keep_as_logged(pairs, *opened.log, &progress.whole);
    progress.deck.emplace(std::move(pairs), model);
    // Set before take_log feeds the answers, so that those dated later are already taken as of
    // this day when they arrive.
    if (today) progress.deck->take_later_as_of(*today);
    if (opened.log == nullptr) return progress;
    progress.logged = true;
    progress.log_count_problem = opened.log->count_problem().value_or("");
    try {
        review::take_log(*opened.log, *progress.deck, &progress.skipped);
    } catch (const review::ReviewError &e) {
        throw wordtable::TableError{e.what()};
    }
    return progress;
}

bool report_skipped(const Progress &progress) {
    if (progress.skipped.empty()) return true;
    const auto &[number, why] = progress.skipped.front();
    complain("warning: " + progress.log_path + ": left out " +
             counted(static_cast<int64_t>(progress.skipped.size()), "record", "records") + " holding no answer (record " +
             std::to_string(number) + ": " + why + "); words check names them");
    return false;
}

std::vector<review::Pair> table_pairs(const wordtable::Table &table) {
    std::vector<review::Pair> pairs;
    try {
        wordtable::read_pairs(table.library_handle(), pairs);
    } catch (const wordtable::TableError &e) {
        // Adds the table's path to the message and passes the error number on, so callers can
        // still tell the cause.
        throw wordtable::TableError{table.path() + ": cannot read: " + std::strerror(e.error), e.error};
    }
    return pairs;
}

FollowingLog::FollowingLog(const std::string &table_path) : path_(review::log_path(table_path)) {
    // Cleared so that an ENOENT left by an earlier call cannot pass for the log's absence. A false
    // from exists with any other errno is a failed look, and throws.
    errno = 0;
    if (!wordtable::exists(path_)) {
        if (errno != ENOENT)
            throw wordtable::TableError{path_ + ": cannot look for the review log: " + std::strerror(errno) + "; nothing changed"};
        return;
    }
    const wordtable::SideFileOwners owners = wordtable::side_file_owners(table_path);
    {
        // Judged as read (the copy of another's log could not keep its owner,
        // and would be refused for that alone), and as copied.
        const wordtable::Table log(path_, wordtable::Access::read);
        wordtable::require_usable_side_file(log.library_handle(), path_, owners);
    }
    copy_ = std::make_unique<wordtable::Replacement>(path_);
    wordtable::require_usable_side_file(copy_->table().library_handle(), path_, owners);
}

// Needs present() to be true, as copy_ is used unchecked. Only the copy is written here; the log
// itself stays as it was until commit_before.
int32_t FollowingLog::follow(std::span<const review::PairChange> changes, const std::string &change) {
    const std::string cannot = ": its records cannot follow " + change + "; nothing changed";
    if (const auto why = copy_->table().unwritable_reason()) throw wordtable::TableError{path_ + ": " + *why + cannot};
    DBF *d = copy_->table().library_handle();
    try {
        return review::follow_changed_pairs(d, changes);
    } catch (const review::ReviewError &e) {
        // EINVAL alone falls through, to be explained below by what is wrong with the log's
        // fields; when no field problem is found, the plain system text is shown.
        if (e.error() != EINVAL) throw wordtable::TableError{path_ + ": cannot write: " + std::strerror(e.error())};
    }
    const std::vector<std::string> problems = review::log_field_problems(d);
    throw wordtable::TableError{path_ + ": " + (problems.empty() ? std::strerror(EINVAL) : review::unusable_log_reason(problems)) +
                                cannot};
}

bool FollowingLog::commit_before(const std::function<bool()> &commit_table, const std::string &again) {
    // Having no log counts as sure. If this commit throws, the error passes on and commit_table
    // never runs, so the table is not changed ahead of its log.
    const bool log_sure = copy_ == nullptr || copy_->commit();
    try {
        // commit_table stands first so that it runs even when log_sure is false; the other way
        // round, && would skip the table after its log was already replaced.
        return commit_table() && log_sure;
    } catch (const wordtable::TableError &e) {
        if (copy_ == nullptr) throw;
        throw wordtable::TableError{std::string(e.what()) + "; the review log " + path_ + " follows already: run " + again +
                                    " again to make the table follow too"};
    }
}

LogFindings check_log(const wordtable::Table &table) {
    LogFindings found;
    // Judged before opening, so that an unfinished log is reported as such with its remedy, and
    // not as a file that cannot be used.
    if (const std::string path = review::log_path(table.path()); review::left_unfinished(path)) {
        found.problems.push_back("review log " + path + ": shorter than a log's header, no table: what a kill left of its "
                                 "making, holding no answer (--repair removes it; the next review session makes it anew)");
        found.unfinished = true;
        return found;
    }
    const TableLog opened = open_log_to_read(table.path());
    const std::string about = "review log " + opened.path + ": ";
    if (!opened.problem.empty()) found.problems.push_back(about + opened.problem);
    if (opened.log == nullptr) return found;
    if (const std::optional<std::string> lie = opened.log->count_problem()) found.problems.push_back(about + *lie);

    // The deck matches the answers to the table's pairs as review mode
    // does; a pair that is not the table's is named by a second reading,
    // where the deck has no word for the answer.
    std::vector<review::Pair> pairs = table_pairs(table);
    review::keep_as_logged(pairs, *opened.log);
    review::Deck deck(std::move(pairs));
    try {
        deck.take_later_as_of(review::now().day);
    } catch (const review::ReviewError &e) {
        throw wordtable::TableError{e.what()};
    }
    std::vector<review::SkippedRecord> skipped;
    // A failed reading is kept as text and not thrown, so the findings gathered up to then are
    // still reported.
    std::optional<std::string> unread;  // why the log could not be read whole
    try {
        review::take_log(*opened.log, deck, &skipped);
    } catch (const review::ReviewError &e) {
        unread = e.reason();
    }
    if (deck.later_answers() > 0)
        found.problems.push_back(about + counted(deck.later_answers(), "answer", "answers") + " dated after today, the latest " +
                                 review::iso_date(deck.latest_later_day()) +
                                 " (given while the clock was ahead): review mode takes them as given today");
    std::vector<Orphan> orphans;
    // The second reading relies on the deck's answers lining up with the log's, so it is skipped
    // when the first one broke off.
    if (!unread && deck.unmatched() > 0) {
        wordtable::PairIndex orphan_pairs;  // numbered as `orphans`
        size_t answer = 0;
        try {
            opened.log->read([&](const review::Answer &a) {
                // `answer` counts the log's answers in step with the deck's, moving on for matched
                // ones too. With deck words 4, -1, 7, only the second answer goes on to be counted
                // as an orphan. The bound is tested first, in case this reading yields more
                // answers than the deck took.
                if (answer >= deck.answers().size() || deck.answers()[answer++].word >= 0) return;
                const auto [at, added] = orphan_pairs.insert(a.word, a.meaning, wordtable::PairIndex::hash(a.word, a.meaning));
                // A pair's first answer appends its orphan just as the index gives it the next
                // number, which keeps `at` valid as a position in `orphans`.
                if (added) orphans.push_back({std::string(a.word), std::string(a.meaning)});
                ++orphans[at].answers;
            });
        } catch (const review::ReviewError &e) {
            unread = e.reason();
        }
    }
    if (unread) found.problems.push_back(about + *unread);

    // With 13 skipped records, ten get a line each and one more line says "and 3 more records
    // holding no answer".
    for (size_t k = 0; k < skipped.size() && k < named_at_most; ++k) {
        const auto &[number, why] = skipped[k];
        found.problems.push_back(about + "record " + std::to_string(number) + " holds no answer (" + why + ")");
    }
    if (skipped.size() > named_at_most)
        found.problems.push_back(about + "and " +
                                 counted(static_cast<int64_t>(skipped.size() - named_at_most), "more record", "more records") +
                                 " holding no answer");
    // Orphans go to the notes, which do not fail the check: a pair removed from the table leaves
    // its answers in the log.
    for (size_t k = 0; k < orphans.size() && k < named_at_most; ++k)
        found.notes.push_back(about + counted(orphans[k].answers, "answer", "answers") + " of " + quoted(orphans[k].word) + " / " +
                              quoted(orphans[k].meaning) + ", a pair the table no longer holds (kept)");
    if (orphans.size() > named_at_most)
        found.notes.push_back(about + "answers of " +
                              counted(static_cast<int64_t>(orphans.size() - named_at_most), "more pair", "more pairs") +
                              " the table no longer holds (kept)");
    return found;
}

}  // namespace words
