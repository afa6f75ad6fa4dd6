// The review log and the settings beside a word table, as `words` reads
// them: `stats` counts from the log, `tune` fits the memory model to it,
// `check` reports on it, `fix` makes it follow a changed pair.
#ifndef WORDS_REVIEW_LOG_H
#define WORDS_REVIEW_LOG_H

#include "log.h"
#include "schedule.h"
#include "settings.h"
#include "word_table.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace words {

// The log of a table, opened for reading.
struct TableLog {
    std::string path;                         // NAME.log.d beside NAME.d
    std::unique_ptr<review::ReviewLog> log;   // null when there is none, or it cannot be used
    std::string problem;                      // why it cannot be used; empty when it can, or there is none
};

// Opens the log of the table `table_path` for reading.
TableLog open_log_to_read(const std::string &table_path);

// The table's pairs in table order, as review mode reads them
// (wordtable::read_pairs); throws TableError when the read fails.
std::vector<review::Pair> table_pairs(const wordtable::Table &table);

// The settings beside the table `table_path` (review::settings_path), as
// review::read_settings gives them; throws TableError with what is wrong.
review::Settings table_settings(const std::string &table_path);

// The deck of a table's words and its log, as review mode reads them.
struct Progress {
    std::optional<review::Deck> deck;
    // The texts of the records that the log keeps cut (the deck holds them
    // so), as the table holds them, by record.
    std::vector<std::pair<size_t, review::Pair>> whole;
    std::string log_path;
    bool logged = false;
    std::string log_count_problem;  // the log's header counts records its file does not hold
    std::string encoding;  // the table's, when its texts are converted
    std::vector<review::SkippedRecord> skipped;

    // Record `record`'s texts as the table holds them.
    const review::Pair &texts(int32_t record) const;
};

// Reads the table `path` (its encoding `encoding`, else what it claims)
// and its log, if any, into a deck scheduled with the model of its
// settings; with `today`, the answers dated after it taken as given on it,
// as review mode takes them (review::Deck::take_later_as_of). Throws
// TableError naming the file and what is wrong.
Progress read_progress(const std::string &path, const std::optional<std::string> &encoding,
                       std::optional<review::Day> today = std::nullopt);

// Warns of the log records that held no answer and were left out, naming
// the first; whether there were none.
bool report_skipped(const Progress &progress);

// What `check` says of a table's log: problems (each a line that makes the
// check fail) and notes (lines that only inform), each naming the log.
struct LogFindings {
    std::vector<std::string> problems;
    std::vector<std::string> notes;
    bool unfinished = false;  // the log is what a kill left of its making (review::left_unfinished)
};

// The review log of a table that a command changes, in a copy made only
// when there is a log: its pairs follow the table's change in the copy, and
// the copy is put in place before the table's (see mend.cpp, convert.cpp).
class FollowingLog {
public:
    // Throws TableError when looking for the log fails other than by its
    // absence (ENOENT), or when it is there but cannot be copied: nothing
    // changes then.
    explicit FollowingLog(const std::string &table_path);

    bool present() const { return copy_ != nullptr; }
    const std::string &path() const { return path_; }

    // Makes the copy's records of each changed pair hold its new texts;
    // gives the records changed. Throws TableError, naming the log and
    // saying that `change` ("the fix") cannot be followed, for a log the
    // library does not write or that is no log.
    int32_t follow(std::span<const review::PairChange> changes, const std::string &change);

    // Puts the copy in place, then the table through `commit_table` (which
    // returns whether its change is sure). When the table's commit throws,
    // the error says that the log follows already and `again` ("the same
    // command") finishes it. Returns whether both are sure.
    bool commit_before(const std::function<bool()> &commit_table, const std::string &again);

private:
    std::string path_;
    std::unique_ptr<wordtable::Replacement> copy_;
};

// Checks the log of `table`, if there is one: that its making was finished,
// that it is a log, that every
// record reads as an answer, and which pairs it holds answers of that the
// table no longer holds (kept: the history of a pair that may come back).
LogFindings check_log(const wordtable::Table &table);

}  // namespace words

#endif
