// `words tune`: reads the table and its log into a deck as review mode
// does, makes one history a card of the answers, fits the parameters
// (review/optimiser.h), shows how well the defaults and the fit predict the
// held-out and all reviews, and writes the kept parameters into the
// settings file. Progress goes to standard error when it is a terminal.
#include "tune.h"

#include "messages.h"
#include "optimiser.h"
#include "review_log.h"
#include "settings_command.h"
#include "word_table.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>

namespace words {
namespace {

// `value` with four decimals and a point, whatever the locale.
std::string four_decimals(double value) {
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 4);
    return error == std::errc() ? std::string(digits, end) : std::string();
}

std::string measure_line(const char *label, const review::optimiser::Measure &m) {
    std::string line = std::string("  ") + label;
    line.resize(24, ' ');
    return line + four_decimals(m.log_loss) + "    " + four_decimals(m.rmse_bins) + "\n";
}

// Shows the share of the work done on standard error, when it is a terminal,
// as a line that each step writes over.
class ProgressLine {
public:
    ProgressLine() : shown_(isatty(STDERR_FILENO) == 1) {}
    ~ProgressLine() {
        if (shown_ && percent_ >= 0) std::fputs("\r\033[K", stderr);
    }
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    review::optimiser::Progress callback() {
        if (!shown_) return {};
        return [this](int64_t done, int64_t total) {
            const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
            if (percent == percent_) return;
            percent_ = percent;
            std::fprintf(stderr, "\rwords: tune: fitting, %d%%", percent);
            std::fflush(stderr);
        };
    }

private:
    bool shown_;
    int percent_ = -1;
};

}  // namespace

const Usage tune_usage{{}, 1, "words tune [TABLE]",
    "Fits the memory model's 21 parameters to TABLE's review log (NAME.log.d): the\n"
    "first stabilities from the first answers' outcomes, the others by gradient\n"
    "descent on the log loss of every review after a day or more, the latest 20 %\n"
    "of them held out. Shows the log loss and RMSE(bins) of the defaults and of\n"
    "the fit, on the held-out reviews and on all, and keeps the fit (fitted again\n"
    "on every review) in the settings file NAME.settings.d only when it predicts\n"
    "the held-out reviews better than the defaults; otherwise the defaults stay.\n"
    "Review mode and words stats then schedule with the kept parameters. Needs at\n"
    "least 400 reviews after a day or more.\n"};

int cmd_tune(const Arguments &arguments) {
    const std::string table = arguments.table(0);
    return reporting_errors(table, [&] {
        const Progress progress = read_progress(table, std::nullopt);
        const std::string settings_file = review::settings_path(table);
        review::Settings settings = table_settings(table);
        const review::optimiser::Histories histories = review::optimiser::histories_of(*progress.deck);
        if (histories.reviews < review::optimiser::min_reviews) {
            throw wordtable::TableError{progress.log_path + ": " + counted(histories.reviews, "review", "reviews") +
                             " after a day or more" + (progress.logged ? "" : " (no log)") + ": tune needs at least " +
                             std::to_string(review::optimiser::min_reviews)};
        }
        review::optimiser::Outcome outcome;
        {
            ProgressLine line;
            outcome = review::optimiser::tune(histories, line.callback());
        }
        std::string out = "table: " + table + "\n";
        out += "review log: " + progress.log_path + " (" + counted(static_cast<int64_t>(progress.deck->answers().size()), "answer", "answers") +
               ", " + counted(histories.reviews, "review", "reviews") + " after a day or more)\n";
        out += "held out: the latest " + counted(histories.held_out_reviews, "review", "reviews") + "\n";
        out += "                        log loss  RMSE(bins)\n";
        out += measure_line("held out, defaults", outcome.defaults_held_out);
        out += measure_line("held out, fit", outcome.fitted_held_out);
        out += measure_line("all, defaults", outcome.defaults_all);
        out += measure_line("all, fit", outcome.fitted_all);
        out += outcome.fitted_kept ? "kept: the fit, which predicts the held-out reviews better than the defaults\n"
                                   : "kept: the defaults, which predict the held-out reviews as well as the fit or better\n";
        out += "parameters: " + review::parameters_text(outcome.kept) + "\n";
        if (outcome.fitted_kept)
            settings.parameters = outcome.kept;
        else
            settings.parameters.reset();
        const bool clean = store_settings(table, settings);
        out += "settings: " + settings_file + " written\n";
        if (!write_out(out)) return refused;
        return report_skipped(progress) && clean ? done : done_but;
    });
}

}  // namespace words
