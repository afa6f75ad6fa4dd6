/*
 * Turns the rows of a parsed file into word and meaning pairs, and appends that file's past
 * answers to a table's review log. pairs_of takes two cells of each row; row_of hands out one such
 * pair as a list row, and log_history looks pairs up by the row number its answers carry, so the
 * pairs must keep the number and order of the rows. A sheet goes another way: sheet_as_list writes
 * its cells out as quoted text to be parsed again. Nothing is kept between calls except what the
 * log holds.
 */
#include "imported_file.h"

#include "command_line.h"
#include "html_text.h"
#include "log.h"
#include "side_file.h"
#include "text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>
#include <tuple>

namespace words {
namespace {

// Upper bound for the field widths asked of the log: a table field of 300 bytes asks for 254.
constexpr size_t widest_log_text = 254;

// The column, from 0, that `name` names.
size_t column_named(const imports::ImportedList &list, const std::string &name) {
    // The first match wins when several names differ only in case or outer spaces.
    const auto found = std::find_if(list.column_names.begin(), list.column_names.end(),
                                    [&](const std::string &c) {
                                        return text::same_ignoring_case(text::trim_spaces(c), text::trim_spaces(name));
                                    });
    if (found != list.column_names.end()) return static_cast<size_t>(found - list.column_names.begin());
    if (list.column_names.empty()) throw UsageError{"--columns takes column numbers for " + list.kind + ", which names no columns"};
    std::string names;
    for (const std::string &c : list.column_names) names += (names.empty() ? "" : ", ") + c;
    throw UsageError{"--columns: " + list.kind + " has no column " + name + " (its columns: " + names + ")"};
}

// Only a cell of an HTML list that has markup is decoded; in other lists a "<" or "&" stays as
// typed.
std::string shown_text(const imports::ImportedList &list, const std::string &cell) {
    if (!list.html || !has_markup(cell)) return cell;
    std::string text;
    append_html_text(cell, text);
    return text;
}

// The day, and the second within it: 13:05:09 gives 13 * 3600 + 5 * 60 + 9 = 47109. A leap second,
// 60, counts as 59, so the result stays below 86400. A time that cannot be converted gives a
// default Moment.
review::Moment local_moment(int64_t unix_time) {
    const auto t = static_cast<time_t>(unix_time);
    tm local{};
    if (localtime_r(&t, &local) == nullptr) return {};
    const auto day = review::day_of(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return {day.value_or(0), local.tm_hour * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59)};
}

using LoggedKey = std::tuple<std::string, std::string, review::Day, int32_t, review::Direction>;

}  // namespace

ImportedPairs pairs_of(const imports::ImportedList &list, const std::optional<ListColumns> &columns,
                       const std::optional<ColumnNames> &names) {
    size_t word = 0, meaning = 1;
    // Columns count from 1 here and from 0 below, so both numbers must be at least 1. Names, when
    // given, override them.
    if (columns) word = static_cast<size_t>(columns->word - 1), meaning = static_cast<size_t>(columns->meaning - 1);
    if (names) word = column_named(list, (*names)[0]), meaning = column_named(list, (*names)[1]);
    ImportedPairs pairs;
    // For columns 2,1, word is 1 and meaning is 0, so this is true.
    pairs.swapped = word > meaning;
    pairs.pairs.reserve(list.rows.size());
    for (const std::vector<std::string> &row : list.rows) {
        // A row too short for the column gives an empty text instead of being dropped, which would
        // shift the index of each later pair.
        const auto cell = [&](size_t column) { return column < row.size() ? shown_text(list, row[column]) : std::string(); };
        pairs.pairs.push_back({cell(word), cell(meaning)});
    }
    return pairs;
}

ListRow row_of(const ImportedPairs &pairs, size_t index, std::string &text) {
    const auto &[word, meaning] = pairs.pairs[index];
    text = word + "\t" + meaning;
    return {static_cast<int64_t>(index + 1), word, meaning, text};
}

std::string sheet_as_list(const imports::ImportedList &sheet) {
    std::string list;
    for (const std::vector<std::string> &row : sheet.rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0) list += '\t';
            list += '"';
            // A quote inside a cell is doubled, so a"b is written as "a""b"; a tab or line break
            // inside the quotes stays part of the cell.
            for (const char ch : row[c]) list += ch == '"' ? std::string_view("\"\"") : std::string_view(&ch, 1);
            list += '"';
        }
        list += '\n';
    }
    return list;
}

HistoryOutcome log_history(const std::string &table, const ImportedPairs &pairs,
                           const std::vector<imports::HistoryAnswer> &answers, wordtable::TableTexts &texts,
                           const std::array<int, 2> &widths, bool cut) {
    HistoryOutcome outcome;
    // Returns before the log is opened, so a file without history does not create one.
    if (answers.empty()) return outcome;
    const std::string path = review::log_path(table);
    std::vector<std::string> problems;
    const auto width = [&](size_t k) { return static_cast<int>(std::clamp<size_t>(static_cast<size_t>(widths[k]), 1, widest_log_text)); };
    const auto log = review::ReviewLog::open_or_create(path, width(0), width(1), &problems, wordtable::side_file_owners(table));
    if (!log) {
        outcome.problem = path + ": " + (problems.empty() ? std::strerror(errno) : review::unusable_log_reason(problems));
        return outcome;
    }
    // What makes an answer the same as a logged one: both texts, day, second and direction. The
    // grade is not part of it, so an answer differing only in its grade counts as already logged.
    std::set<LoggedKey> logged;
    if (log->read([&](const review::Answer &a) {
            logged.emplace(a.word, a.meaning, a.moment.day, a.moment.second, a.direction);
        }) != 0) {
        outcome.problem = path + ": unreadable (" + std::strerror(errno) + ")";
        return outcome;
    }
    // Each pair's texts as the table stores them, made once.
    std::vector<std::optional<std::array<std::string, 2>>> stored(pairs.pairs.size());
    std::vector<bool> made(pairs.pairs.size());
    std::string unholdable;
    // `made` marks a row as tried even when its pair turns out not to be storable, so that each
    // row is converted once however many answers it has. An unset result means the pair has no
    // stored form. The reference stays valid because `stored` is never resized.
    const auto stored_pair = [&](size_t row) -> const std::optional<std::array<std::string, 2>> & {
        if (made[row]) return stored[row];
        made[row] = true;
        std::array<std::string, 2> texts_of_row;
        for (size_t k = 0; k < 2; ++k) {
            const std::string_view typed = text::trim_spaces(pairs.pairs[row][k]);
            if (typed.empty() || text::holds_control(typed) || text::holds_c1(typed)) return stored[row];
            const wordtable::Fit fit = texts.store(typed, static_cast<size_t>(widths[k]), cut, texts_of_row[k], unholdable);
            if (fit != wordtable::Fit::whole && fit != wordtable::Fit::cut) return stored[row];
        }
        stored[row] = std::move(texts_of_row);
        return stored[row];
    };
    std::vector<review::Answer> unlogged;  // their texts those of `logged`, whose keys stay in place
    for (const imports::HistoryAnswer &a : answers) {
        if (a.row >= pairs.pairs.size()) continue;
        const auto &pair = stored_pair(a.row);
        if (!pair) continue;
        // Fitted to the widths of the opened log, which need not be those asked for, so that the
        // key compares with the texts read back from it.
        const std::string word = review::logged_text((*pair)[0], log->word_width());
        const std::string meaning = review::logged_text((*pair)[1], log->meaning_width());
        const review::Moment moment = local_moment(a.unix_time);
        // A swapped pair turns the direction: a forward answer becomes meaning to word, and a
        // reverse one word to meaning.
        const review::Direction direction = a.reverse != pairs.swapped ? review::Direction::meaning_to_word
                                                                       : review::Direction::word_to_meaning;
        // The insertion also catches an answer that occurs twice in `answers` itself.
        const auto [key, added] = logged.emplace(word, meaning, moment.day, moment.second, direction);
        if (!added) {
            ++outcome.already;
            continue;
        }
        // Recalled as on a flash card, without choices to pick a guess from.
        constexpr uint8_t no_choices = 0;
        constexpr uint8_t again = 1;
        unlogged.push_back({std::get<0>(*key), std::get<1>(*key), moment, direction, a.grade != again, a.grade, no_choices});
    }
    // Appended in one call after the loop, so an exception while converting leaves none of these
    // answers in the log.
    if (log->append_all(unlogged, outcome.logged) != 0) {
        outcome.problem = path + ": cannot record an answer (" + std::strerror(errno) + ")";
        return outcome;
    }
    if (log->close() != 0) outcome.problem = path + ": cannot be closed (" + std::strerror(errno) + ")";
    return outcome;
}

}  // namespace words
