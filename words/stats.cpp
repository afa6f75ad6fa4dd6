// `words stats`: the table's words and the log's answers read into the
// review layer's deck, as review mode reads them at its start, and its
// statistics or each word's card written out.
#include "stats.h"

#include "clock.h"
#include "encoding_options.h"
#include "export.h"
#include "messages.h"
#include "review_log.h"
#include "schedule.h"
#include "table_encoding.h"
#include "table_text.h"
#include "text.h"
#include "word_table.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace words {
namespace {

constexpr Option stats_option_list[] = {{"--words"}, {"--reverse"}, {"--encoding", "NAME"}};

// Decimals of the stability and the difficulty in a word's line.
constexpr int card_decimals = 4;

// `value` with `card_decimals` decimals and a point, whatever the locale.
std::string fixed(double value) {
    // 12.5 becomes "12.5000". A value that does not fit in 32 characters gives an empty text, not
    // a cut number.
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, card_decimals);
    return error == std::errc() ? std::string(digits, end) : std::string();
}

std::string period_line(const char *label, const review::Period &p) {
    std::string line = std::string(label) + ": " + counted(p.answers, "answer", "answers");
    // Without answers there is no share to give, and the division would be by zero. The share is
    // rounded down, so 2 right of 3 shows 66%; it is worked out in 64 bits so that the
    // multiplication by 100 cannot overflow an int.
    if (p.answers > 0)
        line += ", " + std::to_string(p.right) + " right (" + std::to_string(int64_t{p.right} * 100 / p.answers) + "%)";
    return line + "\n";
}

// The texts of a table as they are shown: in UTF-8, whatever the table's
// encoding; a text that is no text of it shows "?" for what is not.
class ShownTexts {
public:
    explicit ShownTexts(const std::string &encoding) : texts_(encoding) {}

    // The view returned is either `stored` itself or the one buffer of this object, which the next
    // call overwrites, so a caller must use up one text before asking for another. A text counts
    // once per call, however much of it shows as "?".
    std::string_view utf8(std::string_view stored) {
        if (!texts_.converts()) return stored;
        utf8_.clear();
        if (texts_.append_utf8(stored, utf8_) > 0) ++not_of_encoding_;
        return utf8_;
    }

    // Warns of the texts that showed "?"; whether there were none.
    bool report(const std::string &path) const {
        // The count grows as texts are converted, so this tells something only after the output
        // has been built.
        if (not_of_encoding_ == 0) return true;
        complain("warning: " + path + ": " + counted(not_of_encoding_, "text is", "texts are") + " not " +
                 texts_.encoding() + " throughout: shown with ? for what is not");
        return false;
    }

private:
    wordtable::TableTexts texts_;
    std::string utf8_;
    int64_t not_of_encoding_ = 0;
};

// "2 answers, the latest 2026-12-28 (...)": the answers dated after today
// that the deck took as given today, as review mode takes them, so that
// no word waits for a day that has not come.
std::string later_answers(const review::Deck &deck) {
    // Both callers first check that later_answers() is above 0, so that there is a latest day to
    // name.
    return counted(deck.later_answers(), "answer", "answers") + ", the latest " + review::iso_date(deck.latest_later_day()) +
           " (given while the clock was ahead): taken as given today";
}

// Only the words most often wrong pass through `shown` here, so a later report() speaks of those
// texts and not of the whole table.
std::string summary(const std::string &path, const Progress &progress, review::Direction direction, review::Day today,
                    ShownTexts &shown) {
    const review::Deck &deck = *progress.deck;
    const review::Statistics s = review::statistics(deck, direction, today);
    // This counts every answer in the deck, while the statistics above are asked for one
    // direction; the two need not add up.
    const auto answers = static_cast<int64_t>(deck.answers().size());
    std::string out = "table: " + path + "\n";
    out += "review log: " +
           (progress.logged ? progress.log_path + " (" + counted(answers, "answer", "answers") + ")" : "none") + "\n";
    out += std::string("direction: ") +
           (direction == review::Direction::word_to_meaning ? "word to meaning" : "meaning to word") + "\n";
    out += "today: " + review::iso_date(today) + "\n";
    if (deck.later_answers() > 0) out += "dated after today: " + later_answers(deck) + "\n";
    out += "words: " + std::to_string(s.words);
    // Several records can share one word of the deck, and then both counts are given: 95 words in
    // 100 records show as "95 (in 100 records)".
    if (s.records != s.words) out += " (in " + counted(s.records, "record", "records") + ")";
    out += "\n";
    out += "never asked: " + std::to_string(s.never_asked) + "\n";
    // due[0] is today and due[n] the day n days on, so the loop below starts at 1. With today
    // 2026-12-28, due[4] is labelled 2027-01-01.
    out += "due today: " + std::to_string(s.due[0]) + "\n";
    for (size_t day = 1; day < s.due.size(); ++day)
        out += "due " + review::iso_date(today + static_cast<review::Day>(day)) + ": " + std::to_string(s.due[day]) + "\n";
    out += period_line("last 7 days", s.last_7_days) + period_line("last 30 days", s.last_30_days);
    if (s.most_wrong.empty()) return out + "most often wrong: none\n";
    out += "most often wrong:\n";
    for (const auto &[record, wrong] : s.most_wrong) {
        const review::Pair &pair = progress.texts(record);
        // The word is appended before the meaning is converted, because both conversions may use
        // the same buffer in `shown`.
        out += "  " + std::to_string(wrong) + "  " + text::printable(shown.utf8(pair.word));
        out += " = " + text::printable(shown.utf8(pair.meaning)) + "\n";
    }
    return out;
}

// A line per word, in table order: its texts, then its card in `direction`;
// on a terminal with control characters shown as "?".
std::string word_lines(const Progress &progress, review::Direction direction, ShownTexts &shown) {
    // Asked once for the whole output. Control characters matter on a terminal, which would act on
    // them; in a file or a pipe the texts keep them.
    const bool on_terminal = isatty(STDOUT_FILENO) == 1;
    const auto cell = [&](std::string &out, std::string_view text) {
        append_cell(out, on_terminal ? text::printable(text) : std::string(text), ListFormat::tsv);
    };
    const review::Deck &deck = *progress.deck;
    std::string out = "word\tmeaning\treviews\tlapses\tstability\tdifficulty\tdue\n";
    // Words are numbered from 0 in the deck, apart from the table's records. A word held by
    // several records gets one line, with the texts of its first record.
    for (int32_t word = 0; word < deck.words(); ++word) {
        const review::Pair &pair = progress.texts(deck.first_record(word));
        const review::fsrs::Card &card = deck.card(word, direction);
        cell(out, shown.utf8(pair.word));
        out += '\t';
        cell(out, shown.utf8(pair.meaning));
        out += "\t" + std::to_string(card.reviews) + "\t" + std::to_string(card.lapses) + "\t";
        // A card never reviewed has no stability, difficulty or due day to show. The two tabs of
        // the other branch keep its line at seven columns, as in the heading, so that programs can
        // split each line alike.
        if (card.reviews > 0)
            out += fixed(card.stability) + "\t" + fixed(card.difficulty) + "\t" + review::iso_date(deck.model().due_day(card));
        else
            out += "\t\t";
        out += "\n";
    }
    return out;
}

}  // namespace

const Usage stats_usage{stats_option_list, 1, "words stats [--words] [--reverse] [--encoding NAME] [TABLE]",
    "Shows how the learning of TABLE's words goes, from its review log (NAME.log.d,\n"
    "which trainer --review writes): words, words never asked, words due today\n"
    "(overdue ones too) and on each of the next 7 days, answers and the share right\n"
    "in the last 7 and 30 days, and the 10 words most often wrong. A table without\n"
    "a log has every word never asked. Answers dated after today (given while the\n"
    "clock was ahead) count as given today, as review mode counts them: a line\n"
    "says so, or with --words a warning.\n"
    "  --words    a TSV line per word instead: word, meaning, reviews, lapses,\n"
    "             stability (days), difficulty (1 to 10), due date (YYYY-MM-DD);\n"
    "             the last three empty for a word never asked\n"
    "  --reverse  the direction from the meaning to the word (trainer --review\n"
    "             --reverse), not from the word to the meaning\n"
    "  --encoding NAME\n"
    "             TABLE's encoding, else what its .cpg file or language-driver\n"
    "             byte names; the words are shown in UTF-8 whatever it is\n"
    "TRAINER_TODAY=YYYY-MM-DD sets today, as for the trainer.\n"};

int cmd_stats(const Arguments &arguments) {
    // Checked before any file is read, so that a mistyped date ends as a usage error and not as
    // trouble with the table. When the variable is unset there is nothing to check.
    const char *today = std::getenv(review::clock_variable);
    if (today != nullptr && !review::moment_from_text(today)) {
        complain(std::string(review::clock_variable) + "=" + quoted(today) +
                 " is no date (give YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)");
        return usage_error;
    }
    const auto direction = arguments.has("--reverse") ? review::Direction::meaning_to_word : review::Direction::word_to_meaning;
    // table_encoding_option runs before show_stats is entered, so its UsageError passes to the
    // caller and not through reporting_errors.
    return show_stats(arguments.table(0), direction, arguments.has("--words"), table_encoding_option(arguments));
}

int show_stats(const std::string &path, review::Direction direction, bool per_word,
               const std::optional<std::string> &encoding) {
    return reporting_errors(path, [&] {
        // The day is taken once and handed to both the reading and the summary, so that a run
        // across midnight cannot use two different days.
        review::Day today = 0;
        try {
            today = review::now().day;
        } catch (const review::ReviewError &e) {
            // Turned into a TableError, the type the commands throw inside reporting_errors, so
            // that a clock problem is reported in the same way.
            throw wordtable::TableError{e.what()};
        }
        const Progress progress = read_progress(path, encoding, today);
        // Uses the encoding that read_progress settled on, which may come from the table's marks
        // when no option was given.
        ShownTexts shown(progress.encoding);
        // The whole text is built before any of it is written. When writing fails, the command
        // ends here without the warnings below.
        if (!write_out(per_word ? word_lines(progress, direction, shown) : summary(path, progress, direction, today, shown)))
            return refused;
        // Must follow the output, since building it is what counts the texts. From here each
        // warning clears `sure`, which turns the exit status from done into done_but though the
        // output was complete.
        bool sure = shown.report(path);
        // The word lines have no room to say it.
        if (per_word && progress.deck->later_answers() > 0) {
            complain("warning: " + progress.log_path + ": " + later_answers(*progress.deck) + "; words check names them");
            sure = false;
        }
        if (!progress.log_count_problem.empty()) {
            complain("warning: " + progress.log_path + ": " + progress.log_count_problem + "; only those are read");
            sure = false;
        }
        // report_skipped stands first so that it runs even when `sure` is already false; the other
        // way round, && would pass over it and its report would be lost.
        return report_skipped(progress) && sure ? done : done_but;
    });
}

}  // namespace words
