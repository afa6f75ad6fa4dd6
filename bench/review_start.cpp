// Review mode's start: the trainer started with --review on a word table
// and a long review log, timed from its start until its menu shows (the
// table and the log read whole, every word's memory worked out), against the
// plain trainer on the same table, with the peak memory of both. The log
// holds answers to random words of the table, about a thousand a day up to
// the day the runs take for today (TRAINER_TODAY), in both directions, four
// in five right.
#include "trainer_runs.h"

#include "files.h"
#include "report.h"
#include "workloads.h"

#include "clock.h"
#include "log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr int32_t answers_per_day = 1000;
// Bounds the memory for one db_append_records call: at six texts a record, a full batch holds
// 300,000 strings.
constexpr int32_t answers_per_append = 50000;
constexpr review::Day last_day = 20812;  // 2026-12-25

// Lets ReviewLog lay out the empty log and close it, then opens the same file as a plain table and
// appends in bulk. The six texts of a record must keep the order of the log's fields.
void write_log(const fs::path &path, int32_t words, int32_t answers) {
    try {
        review::ReviewLog::open_or_create(path.string(), text_width, text_width)->close();
    } catch (const review::ReviewError &e) {
        fail(e.what());
    }
    DBF d{};
    if (db_open(path.c_str(), &d) == nullptr) fail("cannot open " + path.string());
    // The fixed seed makes repeated runs of one build write the same answers.
    std::mt19937_64 random(16);
    std::uniform_int_distribution<int32_t> any_word(1, words);
    // Counts back so that the last answer falls on last_day: for 2,500 answers, 2499 / 1000 = 2,
    // so the log covers last_day - 2 to last_day, with 500 answers on the last day.
    const review::Day first_day = last_day - (answers - 1) / answers_per_day;
    std::vector<std::string> texts;
    std::vector<const char *> pointers;
    // The final batch takes what is left: 120,000 answers go in as 50,000, 50,000 and 20,000.
    for (int32_t done = 0; done < answers; done += answers_per_append) {
        const int32_t records = std::min(answers_per_append, answers - done);
        texts.clear();
        for (int32_t i = done; i < done + records; ++i) {
            const int32_t word = any_word(random);
            // The index i runs on across batches, so days don't restart with a batch. The fourth
            // text climbs in steps of 80 from 0 to 79920 within a day, then starts again at 0.
            texts.insert(texts.end(), {word_of(word), meaning_of(word), review::yyyymmdd(first_day + i / answers_per_day),
                                       std::to_string(i % answers_per_day * 80), random() % 2 ? "W" : "M",
                                       random() % 5 ? "T" : "F"});
        }
        // Pointers are taken only once texts is complete: growing the vector moves its strings,
        // which would leave earlier c_str() results dangling.
        pointers.clear();
        for (const std::string &t : texts) pointers.push_back(t.c_str());
        if (db_append_records(&d, pointers.data(), records, 6) != 0)
            fail("cannot append to " + path.string() + ": " + std::strerror(errno));
    }
    close_table(d);
}

// The times are spread over the runs, while peak_kb is the highest of any run.
struct Summary {
    double median_ms, fastest_ms, slowest_ms;
    long peak_kb;
};

// Needs at least one run, as the sorted times are indexed unchecked. For an even count the median
// is the upper middle value: of 4 runs, the third fastest.
Summary runs_of(const std::string &trainer, const fs::path &folder, const std::vector<std::string> &arguments, int runs) {
    // Sets the trainer's clock to noon of the log's last day, so results don't depend on the date
    // of the run.
    const std::vector<std::string> today{std::string(review::clock_variable) + "=" + review::iso_date(last_day) + "T12:00:00"};
    std::vector<double> times;
    long peak = 0;
    for (int k = 0; k < runs; ++k) {
        const TrainerRun run = run_trainer_to_menu(trainer, folder, arguments, today);
        times.push_back(run.menu_ms);
        peak = std::max(peak, run.peak_kb);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front(), times.back(), peak};
}

// Rounds to a whole number; the log's size in megabytes goes through it too.
std::string ms(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

}  // namespace

void time_review_start(const std::string &trainer, const fs::path &folder, const ReviewPlan &plan,
                       const fs::path &results_md) {
    fs::create_directories(folder);
    const fs::path table = folder / "data.d", log = folder / "data.log.d";
    // Files already in the folder are reused as they are, so a folder should serve one plan only.
    if (!fs::exists(table)) write_word_table(table, plan.words);
    if (!fs::exists(log)) write_log(log, plan.words, plan.answers);

    const Summary review = runs_of(trainer, folder, {"--review"}, plan.runs);
    const Summary plain = runs_of(trainer, folder, {}, plan.runs);
    std::ofstream md(results_md);
    // The goal is judged on the unrounded median alone; the slowest run is only shown.
    md << "The trainer started on a pseudo-terminal with " << grouped(plan.words) << " words and a log of "
       << grouped(plan.answers) << " answers (" << ms(static_cast<double>(fs::file_size(log)) / 1e6) << " MB), timed from its start until its menu "
       << "shows, then quitting through choice 4, each way " << plan.runs << " times, the table and the log in the page cache. "
       << "The peak memory is GNU time's maximum resident set size.\n\n"
       << "| start | to the menu, median (ms) | fastest | slowest | peak memory |\n"
       << "|---|---:|---:|---:|---:|\n"
       << "| `trainer --review` | " << ms(review.median_ms) << " | " << ms(review.fastest_ms) << " | "
       << ms(review.slowest_ms) << " | " << review.peak_kb << " KB |\n"
       << "| `trainer` (no log read) | " << ms(plain.median_ms) << " | " << ms(plain.fastest_ms) << " | "
       << ms(plain.slowest_ms) << " | " << plain.peak_kb << " KB |\n\n"
       << "| goal | measured | |\n|---|---|---|\n"
       << "| review mode's start under 300 ms | median " << ms(review.median_ms) << " ms, slowest "
       << ms(review.slowest_ms) << " ms | " << (review.median_ms < 300 ? "met" : "not met") << " |\n";
    if (!md) fail("cannot write " + results_md.string());
}

}  // namespace bench
