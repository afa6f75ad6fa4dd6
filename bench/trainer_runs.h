// The trainer as the benchmark runs it: started on a pseudo-terminal in a
// folder, timed until its menu shows, quit through choice 4, and its peak
// memory taken from GNU time.
#ifndef BENCH_TRAINER_RUNS_H
#define BENCH_TRAINER_RUNS_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct TrainerRun {
    double menu_ms;  // from the start until the menu's prompt was shown
    long peak_kb;    // the peak resident size
};

// Runs `trainer` with `arguments` in `folder`, which holds its table, with
// the environment variables `environment` ("NAME=value") added. A trainer
// that does not quit through choice 4 ends the run.
TrainerRun run_trainer_to_menu(const std::string &trainer, const std::filesystem::path &folder,
                               const std::vector<std::string> &arguments = {},
                               const std::vector<std::string> &environment = {});

// The peak memory of the trainer on a copy of `table`, in a scratch folder.
long trainer_peak_kb(const std::string &trainer, const std::filesystem::path &table);

// How much review mode's start is measured on.
struct ReviewPlan {
    int32_t words;
    int32_t answers;
    int runs;
};

// Review mode's start on a table of the plan's words and a log of its
// answers, both written into `folder` unless there already: the median
// start of its runs against the plain trainer's on the same table, and the
// peak memory, as markdown into `results_md`.
void time_review_start(const std::string &trainer, const std::filesystem::path &folder, const ReviewPlan &plan,
                       const std::filesystem::path &results_md);

}  // namespace bench

#endif
