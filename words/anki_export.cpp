/*
 * Turns a word table and its review log into one Anki package. The pairs are read first and become
 * notes in table order, so a pair's index is also its note's index. The log's answers are then
 * matched to those notes by text, and their local times become milliseconds since 1970. The
 * package is written only after both sources have been read, so a failure to read either comes
 * before the output file is touched.
 */
#include "anki_export.h"

#include "anki_package.h"
#include "format_error.h"
#include "messages.h"
#include "review_log.h"
#include "table_encoding.h"
#include "table_text.h"
#include "word_table.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <utility>

namespace words {
namespace {

// Milliseconds since 1970 of a moment on the local clock.
int64_t unix_ms_of(const review::Moment &moment) {
    const std::string date = review::yyyymmdd(moment.day);
    tm local{};
    // tm counts years from 1900 and months from 0: 20240305 gives 124, 2 and 5.
    local.tm_year = std::stoi(date.substr(0, 4)) - 1900;
    local.tm_mon = std::stoi(date.substr(4, 2)) - 1;
    local.tm_mday = std::stoi(date.substr(6, 2));
    local.tm_hour = moment.second / 3600;
    // Second 3725 of the day gives 1 hour, 62 % 60 = 2 minutes and 5 seconds.
    local.tm_min = moment.second / 60 % 60;
    local.tm_sec = moment.second % 60;
    // -1 lets mktime work out whether daylight saving applied that day; a fixed 0 would put summer
    // answers an hour off.
    local.tm_isdst = -1;
    return int64_t{mktime(&local)} * 1000;
}

std::string utf8_of(wordtable::TableTexts &texts, const std::string &stored) {
    std::string text;
    texts.append_utf8(stored, text);
    return text;
}

}  // namespace

int export_anki_package(const std::string &path, const std::string &file, const std::optional<std::string> &encoding) {
    return reporting_errors(path, [&] {
        wordtable::Table table(path, wordtable::Access::read);
        wordtable::TableTexts texts(wordtable::claimed_encoding_name(table, encoding));
        const std::vector<review::Pair> pairs = table_pairs(table);
        table.close();
        std::vector<imports::PackageNote> notes;
        notes.reserve(pairs.size());
        for (const review::Pair &p : pairs) notes.push_back({utf8_of(texts, p.word), utf8_of(texts, p.meaning)});

        std::vector<imports::PackageAnswer> answers;
        int64_t not_in_table = 0;
        const TableLog opened = open_log_to_read(path);
        if (!opened.problem.empty()) {
            complain(opened.path + ": " + opened.problem + "; nothing written");
            return refused;
        }
        if (opened.log) {
            // A pair's answers are found by its texts as the log keeps them; the first of equal pairs has them.
            std::map<std::pair<std::string, std::string>, size_t> note_of;
            // The keys are built from the stored texts, not the UTF-8 of the notes.
            for (size_t n = 0; n < pairs.size(); ++n)
                note_of.emplace(std::pair{review::logged_text(pairs[n].word, opened.log->word_width()),
                                          review::logged_text(pairs[n].meaning, opened.log->meaning_width())},
                                n);
            const int read = opened.log->read([&](const review::Answer &a) {
                const auto note = note_of.find({std::string(a.word), std::string(a.meaning)});
                // An answer without a pair is counted for the closing message; the return leaves
                // only this callback.
                if (note == note_of.end()) {
                    ++not_in_table;
                    return;
                }
                answers.push_back({note->second, a.direction == review::Direction::meaning_to_word, unix_ms_of(a.moment), review::grade_of(a)});
            });
            // A failed read discards the answers gathered so far, so no package holds part of a
            // log.
            if (read != 0) throw wordtable::TableError{opened.path + ": cannot read: " + std::strerror(errno)};
        }
        const std::optional<review::Moment> now = review::now();
        const int64_t now_ms = now ? unix_ms_of(*now) : int64_t{std::time(nullptr)} * 1000;
        try {
            imports::write_anki_package(file, notes, answers, now_ms);
        } catch (const imports::FormatError &e) {
            // Caught here so that the message names the output file, not the table given to
            // reporting_errors.
            complain(file + ": " + e.what());
            return refused;
        }
        std::string said = "wrote " + file + ": an Anki deck of " + counted(static_cast<int64_t>(notes.size()), "note", "notes") +
                           " and " + counted(static_cast<int64_t>(answers.size()), "answer", "answers");
        if (not_in_table > 0)
            said += " (" + counted(not_in_table, "answer", "answers") + " of pairs the table no longer holds left out)";
        // The package exists by now, so a message that cannot be written gives done_but, not
        // refused.
        return write_out(said + "\n") ? done : done_but;
    });
}

}  // namespace words
