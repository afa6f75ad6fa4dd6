// The figures of docs/learning.md, and logs to time `words tune` on.
//   tune_simulation figures
//       For two simulated learners (tests/review/simulated_learner.h), a
//       year of daily tests scheduled with the default parameters, against
//       one where the parameters are fitted (review/optimiser.h) after 60
//       days and kept when they predict better: the questions a day, the
//       share of reviews recalled, and how well the scheduler's predicted
//       recall matched (mean predicted against recalled, log loss), over
//       days 61 to 365.
//   tune_simulation grading [SEEDS]
//       Review mode's grading of right picks, measured on learners answering
//       its real deck, questions and grades (simulated::ReviewSimulation):
//       for four learners, a year of daily tests with review::grade_for
//       against the same with either of its rules for right picks left out,
//       and typed answers against five choices, with the default parameters
//       and with parameters fitted after 60 days; each the mean over SEEDS
//       seeds (1, 2, ...; 20 by default), with the words known at the end
//       against grade_for's seed by seed; and the guess rule and typed
//       answers once more with a learner whom a second asking on the same
//       day teaches.
//   tune_simulation log TABLE ANSWERS
//       Writes TABLE and its review log: a simulated learner's answers, at
//       least ANSWERS of them.
#include "optimiser.h"
#include "simulated_learner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using review::fsrs::Grade;

constexpr int32_t tuned_on_day = 60, days = 365;
constexpr uint64_t seed = 2027;

struct Figures {
    double questions_a_day = 0, recalled = 0, predicted = 0, log_loss = 0;
};

// The figures of the reviews (not the first answers) from day `from` on.
Figures figures_of(const simulated::Simulation &s, review::Day from) {
    Figures f;
    int64_t answers = 0, reviews = 0;
    std::vector<bool> seen(s.answers().size(), false);  // more than the words
    for (const simulated::Answer &a : s.answers()) {
        const bool first = !seen[static_cast<size_t>(a.word)];
        seen[static_cast<size_t>(a.word)] = true;
        if (a.day < from) continue;
        ++answers;
        if (first) continue;
        ++reviews;
        const double y = a.grade == Grade::again ? 0 : 1;
        const double p = std::clamp(a.predicted, 1e-4, 1 - 1e-4);
        f.recalled += y;
        f.predicted += p;
        f.log_loss -= y * std::log(p) + (1 - y) * std::log(1 - p);
    }
    f.questions_a_day = static_cast<double>(answers) / (s.today() - from);
    f.recalled /= static_cast<double>(reviews);
    f.predicted /= static_cast<double>(reviews);
    f.log_loss /= static_cast<double>(reviews);
    return f;
}

void print(const char *label, const Figures &f) {
    std::printf("| %-26s | %6.1f | %5.1f %% | %5.1f %% | %6.3f |\n", label, f.questions_a_day, 100 * f.recalled,
                100 * f.predicted, f.log_loss);
}

struct NamedLearner {
    const char *name;
    simulated::Learner learner;
};

int figures() {
    const NamedLearner learners[] = {
        {"slow learner (rate 0.5)", {.words = 400, .new_per_day = 10, .rate = 0.5}},
        {"usual learner (rate 1.0)", {.words = 400, .new_per_day = 10, .rate = 1.0}},
        {"fast learner (rate 2.0)", {.words = 400, .new_per_day = 10, .rate = 2.0}},
    };
    for (const auto &[name, learner] : learners) {
        simulated::Simulation defaults(learner, seed), tuned(learner, seed);
        defaults.run(days, review::fsrs::Model());
        tuned.run(tuned_on_day, review::fsrs::Model());
        const review::optimiser::Outcome outcome =
            review::optimiser::tune(simulated::histories_of(tuned.answers()));
        tuned.run(days - tuned_on_day, review::fsrs::Model(outcome.kept));
        const review::Day from = defaults.today() - (days - tuned_on_day);
        std::printf("%s: %s kept after day %d (held-out log loss %.3f, defaults %.3f)\n", name,
                    outcome.fitted_kept ? "the fit" : "the defaults", tuned_on_day, outcome.fitted_held_out.log_loss,
                    outcome.defaults_held_out.log_loss);
        std::printf("| parameters, days 61-365   | questions a day | recalled | predicted | log loss |\n");
        print("defaults", figures_of(defaults, from));
        print("fitted on the first 60 days", figures_of(tuned, from));
    }
    return 0;
}

// The mean figures of the years of seeds 1 to `seeds`, fits kept a count;
// the words each knows on the day after the last test go to `known`.
struct Mean {
    double recall = 0, known = 0, started = 0, questions_a_day = 0, predicted = 0, true_recall = 0, rmse = 0;
    double first_picks_again = 0, later_picks_again = 0;
    int fits_kept = 0;
};
Mean mean_of_years(const simulated::Learner &learner, const simulated::Asking &asking, int seeds, bool tuned,
                   std::vector<double> &known) {
    Mean mean;
    known.clear();
    for (int k = 1; k <= seeds; ++k) {
        const simulated::Year y =
            simulated::year_of_review(learner, asking, static_cast<uint64_t>(k), days, tuned ? tuned_on_day : 0);
        known.push_back(y.known);
        for (auto [sum, x] : {std::pair{&mean.recall, y.recall}, {&mean.known, y.known},
                              {&mean.started, static_cast<double>(y.started)}, {&mean.questions_a_day, y.questions_a_day},
                              {&mean.predicted, y.predicted}, {&mean.true_recall, y.true_recall}, {&mean.rmse, y.rmse},
                              {&mean.first_picks_again, static_cast<double>(y.first_picks_again)},
                              {&mean.later_picks_again, static_cast<double>(y.later_picks_again)}})
            *sum += x / seeds;
        mean.fits_kept += y.fit_kept;
    }
    return mean;
}

// The words known of each seed against those of `built`: the mean
// difference with its standard error, and the seeds where it is not lower.
void print_against(const std::vector<double> &known, const std::vector<double> &built) {
    const auto n = static_cast<double>(known.size());
    double sum = 0, squares = 0;
    int as_high = 0;
    for (size_t k = 0; k < known.size(); ++k) {
        const double d = known[k] - built[k];
        sum += d;
        squares += d * d;
        as_high += d >= 0;
    }
    const double mean = sum / n, spread = n > 1 ? std::sqrt(std::max(0.0, squares / n - mean * mean) * n / (n - 1)) : 0;
    std::printf("%+.1f ± %.1f, not lower in %d of %zu |", mean, spread / std::sqrt(n), as_high, known.size());
}

struct NamedAsking {
    const char *name;
    simulated::Asking asking;
};

// One table of `learners` answering each way of `ways`, with the default
// parameters or (`tuned`) fitted ones; `same_day_counts` as
// simulated::Learner has it.
void print_table(std::span<const NamedLearner> learners, std::span<const NamedAsking> ways, int seeds, bool tuned,
                 bool same_day_counts) {
    std::printf("\nparameters: %s%s\n", tuned ? "fitted after day 60 and kept where they predict better" : "defaults",
                same_day_counts ? "; a second asking the same day grows the half-life as a word recalled does" : "");
    std::printf("| learner | asked and graded | recall | words known, of those asked | questions a day | predicted | true | RMSE |"
                " picks Again, new / later | words known against grade_for's |\n");
    for (NamedLearner named : learners) {
        named.learner.same_day_counts = same_day_counts;
        std::vector<double> built, known;
        for (const auto &[way_name, asking] : ways) {
            const Mean o = mean_of_years(named.learner, asking, seeds, tuned, known);
            std::printf("| %s | %s | %.1f %% | %.0f of %.0f | %.1f | %.1f %% | %.1f %% | %.3f | %.1f / %.1f | ", named.name,
                        way_name, 100 * o.recall, o.known, o.started, o.questions_a_day, 100 * o.predicted,
                        100 * o.true_recall, o.rmse, o.first_picks_again, o.later_picks_again);
            if (built.empty()) {
                built = known;
                std::printf("- |");
            } else {
                print_against(known, built);
            }
            if (tuned) std::printf(" fit kept in %d |", o.fits_kept);
            std::printf("\n");
        }
    }
}

int grading(int seeds) {
    const NamedLearner learners[] = {
        {"average (rate 1.0)", {.words = 400, .new_per_day = 10, .rate = 1.0}},
        {"weak (rate 0.5)", {.words = 400, .new_per_day = 10, .rate = 0.5}},
        {"few questions (rate 1.0, 15 a day)", {.words = 400, .new_per_day = 10, .rate = 1.0, .questions_a_day = 15}},
        {"weak, 90 days' break after day 120",
         {.words = 400, .new_per_day = 10, .rate = 0.5, .break_from = 120, .break_days = 90}},
    };
    const NamedAsking ways[] = {
        {"5 choices, grade_for", {}},
        {"5 choices, first right pick Good", {.first_pick_good = true}},
        {"5 choices, later right picks Good", {.later_pick_good = true}},
        {"5 choices, every right pick Good", {.first_pick_good = true, .later_pick_good = true}},
        {"typed", {.choices = 0}},
    };
    std::printf("seeds 1 to %d, %d days, 400 words, 10 new a day. recall: the learner's true recall of the words\n"
                "asked, the day after the last test; predicted and true: means over the due reviews of the year;\n"
                "picks Again: right picks graded Again a year, of new words and of words asked before\n",
                seeds, days);
    print_table(learners, ways, seeds, false, false);
    print_table(learners, ways, seeds, true, false);
    const NamedAsking first_picks_and_typed[] = {ways[0], ways[1], ways[4]};
    print_table(learners, first_picks_and_typed, seeds, false, true);
    return 0;
}

int write_log(const std::string &table, int64_t answers) {
    simulated::Simulation s({.words = static_cast<int32_t>(std::max<int64_t>(300, answers / 40)), .new_per_day = 
                                 static_cast<int32_t>(std::max<int64_t>(10, answers / 4000)), .rate = 1.0, .schedule_noise = 0.2},
                            seed);
    while (static_cast<int64_t>(s.answers().size()) < answers) s.run(10, review::fsrs::Model());
    simulated::write_table_and_log(table, static_cast<int32_t>(std::max<int64_t>(300, answers / 40)), s.answers());
    std::printf("%s: %zu answers\n", table.c_str(), s.answers().size());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "figures" && argc == 2) return figures();
    if (mode == "grading" && argc <= 3) {
        const int seeds = argc == 3 ? std::atoi(argv[2]) : 20;
        if (seeds > 0) return grading(seeds);
    }
    if (mode == "log" && argc == 4) return write_log(argv[2], std::atoll(argv[3]));
    std::fprintf(stderr, "usage: tune_simulation figures | tune_simulation grading [SEEDS] | tune_simulation log TABLE ANSWERS\n");
    return 2;
}
