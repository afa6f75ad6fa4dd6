// The whole-table jobs of `words`, each a process of its own timed side by
// side with what it is measured against in the same repetition: `check` and
// `export` against reading the file once (`cat FILE > /dev/null`) and
// against ogr2ogr's CSV export; an import of a short list into a large
// table against copying the table once with a flush (`dd bs=1M
// conv=fsync`) and against ogr2ogr's -append; and imports into a new table
// of growing size, their time per word and their peak memory.
#ifndef BENCH_WHOLE_TABLE_H
#define BENCH_WHOLE_TABLE_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct WholePlan {
    std::vector<int64_t> sizes;            // the tables checked and exported, in records
    std::vector<int> reps_by_size;         // repetitions for each of them
    int64_t runs_per_sample;               // records a sample of the short jobs reads at least (runs repeated)
    int64_t import_table;                  // records of the table a short list is imported into
    int64_t import_words;                  // words of that list
    int import_reps;
    std::vector<int64_t> new_table_words;  // imports into a new table, smallest first
    int new_table_reps;
};

extern const WholePlan full_whole_plan;
extern const WholePlan smoke_whole_plan;

// Writes the tables and lists it lacks into DIR/whole, times every job and
// writes the results part as Markdown and the plot data.
void time_whole(const std::filesystem::path &dir, const std::string &words, const WholePlan &plan,
                const std::filesystem::path &results_md, const std::filesystem::path &plot_dat);

}  // namespace bench

#endif
