// The review log: every answer of review mode, one record each, in a dBASE
// III table of its own beside the word table, so that other dBASE tools and
// spreadsheets read it as they read the words. Its fields:
//   WORD      C  the word as the word table stores it (the table's width)
//   MEANING   C  the meaning as the word table stores it (the table's width)
//   DATE      D  the day of the answer, YYYYMMDD
//   TIME      N5 the second of that day, 0 to 86399
//   DIRECTION C1 "W": the word was shown, its meaning asked; "M": the other way
//   RIGHT     L  T for a right answer (typed: or almost right), F for a wrong one
//   GRADE     N1 the grade the memory model took: 1 Again, 2 Hard, 3 Good, 4 Easy
//   CHOICES   N2 the choices shown; 0 for an answer given without choices
//                (typed, or a flash card's review imported)
//   AHEAD     L  T for an answer given before the word was due (a review
//                ahead of time), F otherwise
// A log made before the last three fields lacks them, and keeps its layout:
// its records, and the answers appended to it, read as multiple choice
// among five, the grade 3 when RIGHT and 1 when not, none ahead of time.
// A blank GRADE or CHOICES reads the same way.
// A word's answers are found by its word and meaning texts, trailing spaces
// dropped, so that whatever keeps a pair (an import, an export, a repair,
// another tool's edit) keeps its history. Every byte goes through the table
// library; each answer is on the disk before append() returns, and a batch
// of them before append_all() returns.
#ifndef REVIEW_LOG_H
#define REVIEW_LOG_H

#include "clock.h"
#include "dbf.h"
#include "side_file.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace review {

enum class Direction : uint8_t {
    word_to_meaning,  // "W"
    meaning_to_word,  // "M"
};
inline constexpr int direction_count = 2;

// Answers append_all writes with one call of the library.
inline constexpr size_t append_piece = 4096;

// The choices of a question in a log record that does not say.
inline constexpr uint8_t most_choices_before = 5;

// One answer. Its texts are the pair's as the word table stores them, without
// trailing spaces; they hold no zero byte.
struct Answer {
    std::string_view word;
    std::string_view meaning;
    Moment moment;
    Direction direction;
    bool right;
    uint8_t grade = 0;  // 1 to 4; 0: unsaid, the grade `right` gives (see grade_of)
    uint8_t choices = most_choices_before;  // choices shown; 0 for a typed answer
    bool ahead = false;  // given before the word was due
};

// The grade the memory model takes for `answer`: its own, or 3 when right
// and 1 when wrong where it says none.
inline uint8_t grade_of(const Answer &answer) {
    return answer.grade != 0 ? answer.grade : answer.right ? 3 : 1;
}

// A log record that read as no answer, with why (its date, time or
// direction unreadable, or a grade or count of choices out of range): the
// reading goes on without it.
struct SkippedRecord {
    int32_t record;  // from 1
    std::string reason;
};

// The log of the word table `table_path`: "NAME.log.d" for "NAME.d", in the
// same folder; a name without ".d" at its end gets ".log.d" added to the
// whole name ("words" -> "words.log.d", "list.dbf" -> "list.dbf.log.d").
std::string log_path(std::string_view table_path);

// A file kept beside the word table `table_path`: "NAME.KIND.d" for "NAME.d"
// (KIND "log", "settings"), by the rule of log_path.
std::string path_beside(std::string_view table_path, std::string_view kind);

// A table's text as a log field of `width` bytes keeps it: cut at a whole
// character (text::cut_length), without the spaces at its end. A pair's
// answers are found by its texts kept so.
std::string logged_text(std::string_view text, size_t width);

// Why the open table `d` cannot be read and written as a review log: one
// text per field missing or not of the kind above ("no field DATE", "field
// TIME is C, not N", "field TIME is 3 bytes wide, fewer than 5"); none when
// it can. Other fields, and the fields in another order, are fine.
std::vector<std::string> log_field_problems(DBF *d);

// A pair of a word table and the pair it becomes, each text as the table
// holds it (without trailing spaces).
struct PairChange {
    std::string_view word, meaning;
    std::string_view new_word, new_meaning;
};

// Rewrites the pairs of the open log `d` (for an all-or-nothing change, the
// copy of a replacement): `rewrite` is given every record's WORD and
// MEANING texts (without trailing spaces, records that read as no answer
// too) and the same in `new_word` and `new_meaning`, and says whether it
// changed those; the new texts are kept cut as logged_text cuts them, and a
// record whose bytes they leave as they were is not stored. Adds the
// records stored to `rewritten`. Returns 0; or -1 with errno: EINVAL for a
// table that is no log (see log_field_problems), or errno from the read or
// store that failed, records before it changed.
using PairRewrite =
    std::function<bool(std::string_view word, std::string_view meaning, std::string &new_word, std::string &new_meaning)>;
int rewrite_pairs(DBF *d, const PairRewrite &rewrite, int32_t &rewritten);

// Whether the file `path` is what a kill left of a log being made by a
// version that wrote it in place: a file too short to hold a log's header,
// and no table. It holds no answer; removed, the next review session makes
// the log anew.
bool left_unfinished(const std::string &path);

// Removes the file `path` if it is what left_unfinished says: 0; or -1 with
// errno (EEXIST when it is no longer such a file, or from the removal).
int remove_left_unfinished(const std::string &path);

// Makes the log records of changed pairs follow them: in the open log `d`
// (for an all-or-nothing change, the copy of a replacement), every record
// whose WORD and MEANING hold a changed pair's texts as the log keeps them
// (logged_text; the first change of a pair counts) gets the new pair's,
// kept alike, in those two fields; its other bytes stay, and so do records
// that read as no answer. Adds the records changed to `rewritten`. Returns
// 0; or -1 with errno: EINVAL for a table that is no log (see
// log_field_problems), or errno from the read or store that failed, records
// before it changed.
int follow_changed_pairs(DBF *d, std::span<const PairChange> changes, int32_t &rewritten);

// What the problems an open of a log gave (never empty) say of it, on one
// line: "not a dBASE III table (REASON)", a refusal of the file
// (wordtable::side_file_refusal), or "not a review log (PROBLEM, PROBLEM,
// ...)" with the texts of log_field_problems.
std::string unusable_log_reason(const std::vector<std::string> &problems);

// An open review log; closed when it goes.
struct LogFields;  // where an open log keeps each of its fields

class ReviewLog {
public:
    // Opens the log `path`, or creates it as an empty log when there is no
    // such file, its WORD and MEANING fields `word_width` and `meaning_width`
    // bytes wide (1 to 254): made whole beside its name and linked into
    // place, so that a kill leaves no log or a whole empty one. Null with errno when it can do neither: from
    // the library's open or create (EACCES for a read-only folder or file,
    // ENOSPC, ...), EINVAL for a file that is no table or a table that is
    // no log, or EPERM for a file beside the table that is not to be used
    // (wordtable::side_file_refusal, with `owners` those of the word table:
    // by default the user running alone); what is wrong with it then goes
    // to `problems` when given ("not a dBASE III table (REASON)", the texts
    // of log_field_problems, or the refusal).
    static std::unique_ptr<ReviewLog> open_or_create(const std::string &path, int word_width, int meaning_width,
                                                     std::vector<std::string> *problems = nullptr,
                                                     const wordtable::SideFileOwners &owners = {});
    // Opens an existing log only: null with errno ENOENT when there is none,
    // otherwise as open_or_create.
    static std::unique_ptr<ReviewLog> open(const std::string &path, std::vector<std::string> *problems = nullptr,
                                           const wordtable::SideFileOwners &owners = {});
    // Opens an existing log for reading only, as open does otherwise: a log
    // that may not be written is read, and append() fails with EBADF.
    static std::unique_ptr<ReviewLog> open_to_read(const std::string &path, std::vector<std::string> *problems = nullptr,
                                                   const wordtable::SideFileOwners &owners = {});

    ~ReviewLog();
    ReviewLog(const ReviewLog &) = delete;
    ReviewLog &operator=(const ReviewLog &) = delete;

    // The records the log counts.
    int32_t count();
    // The counted records its file holds, whole or in part: those read
    // reads (a header may count far more than the file holds).
    int32_t records_in_file();
    // "the header counts N records, the file holds M" when it counts
    // records its file does not hold at all; empty when it does not.
    std::string count_problem();

    // The bytes its WORD and MEANING fields hold. A longer text is kept cut
    // to them at a whole character, so that a word table's texts match the
    // answers logged of them only when cut alike.
    size_t word_width() const;
    size_t meaning_width() const;

    // Whether the log has the fields GRADE, CHOICES and AHEAD: false for a
    // log of the older layout, whose answers keep right or wrong only.
    bool keeps_grades() const;

    // Appends `answer` as one record (texts cut to the fields' widths at a
    // whole character) and flushes it to the disk. Returns 0; or -1 with
    // errno (ENOSPC, EIO, EFBIG, EINVAL for a log the library does not
    // write, ...), every earlier record kept as it was. When the flush
    // fails the record may be in the file.
    int append(const Answer &answer);

    // Appends `answers` in order, as append does each, in pieces of
    // append_piece records a library call and with one flush at the end,
    // for a caller that has many at once (an import's history). Sets
    // `recorded` to the answers appended. Returns 0; or -1 with errno, the
    // answers before the piece that failed (or before an answer that is no
    // answer, EINVAL) recorded and counted; when the flush fails, every one
    // may be in the file.
    int append_all(std::span<const Answer> answers, int64_t &recorded);

    // Calls `take` with every answer in record order (its texts valid for
    // that call only), of the records its file holds (records_in_file). Records that read as no answer, and records marked
    // deleted, are skipped and, when `skipped` is given, added to it. Returns 0; or -1 with errno from the
    // read that failed, after the answers before it.
    int read(const std::function<void(const Answer &)> &take, std::vector<SkippedRecord> *skipped = nullptr);

    // As read, but hands the answers over a piece of the log at a time, in
    // record order (their texts valid for that call only), for a caller that
    // works on many at once.
    int read_pieces(const std::function<void(std::span<const Answer>)> &take,
                    std::vector<SkippedRecord> *skipped = nullptr);

    // Closes the file: 0, or -1 with errno from closing it.
    int close();

private:
    ReviewLog(std::unique_ptr<DBF> d, std::unique_ptr<LogFields> fields);
    static std::unique_ptr<ReviewLog> opened(std::unique_ptr<DBF> d, std::vector<std::string> *problems,
                                             const wordtable::SideFileOwners &owners);
    static std::unique_ptr<ReviewLog> opened_by(DBF *(*open_table)(const char *, DBF *), const std::string &path,
                                                std::vector<std::string> *problems, const wordtable::SideFileOwners &owners);
    std::unique_ptr<DBF> d_;
    std::unique_ptr<LogFields> fields_;
    bool open_ = true;
};

}  // namespace review

#endif
