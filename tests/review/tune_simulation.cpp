// The figures of docs/learning.md, and logs to time `words tune` on.
//   tune_simulation figures
//       For two simulated learners (tests/review/simulated_learner.h), a
//       year of daily tests scheduled with the default parameters, against
//       one where the parameters are fitted (review/optimiser.h) after 60
//       days and kept when they predict better: the questions a day, the
//       share of reviews recalled, and how well the scheduler's predicted
//       recall matched (mean predicted against recalled, log loss), over
//       days 61 to 365.
//   tune_simulation log TABLE ANSWERS
//       Writes TABLE and its review log: a simulated learner's answers, at
//       least ANSWERS of them.
#include "optimiser.h"
#include "simulated_learner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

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

int figures() {
    const struct {
        const char *name;
        simulated::Learner learner;
    } learners[] = {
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
    if (mode == "log" && argc == 4) return write_log(argv[2], std::atoll(argv[3]));
    std::fprintf(stderr, "usage: tune_simulation figures | tune_simulation log TABLE ANSWERS\n");
    return 2;
}
