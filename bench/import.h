// The import workload: a word list in CSV into a new table, by three
// programs side by side: the floor (import_floor), `words import` and GDAL's
// ogr2ogr. Each is a process of its own, timed from its start until its new
// table is on the disk, and each table is read back through the library.
#ifndef BENCH_IMPORT_H
#define BENCH_IMPORT_H

#include <cstdint>
#include <filesystem>
#include <string>

namespace bench {

struct ImportPlan {
    int64_t words;         // words in the timed list
    int reps;              // timed runs of each program
    int64_t memory_words;  // words in the list whose import's peak memory is measured
};

extern const ImportPlan full_import_plan;
extern const ImportPlan smoke_import_plan;

// The programs under test besides ogr2ogr, which is found on PATH.
struct ImportTools {
    std::string floor;  // import_floor
    std::string words;  // words
};

// Writes the import's list of `words` words to `path` (CSV: a header line,
// then word_of(n),listed_meaning(n)), and the .csvt file beside it that
// gives ogr2ogr both columns as String(24).
void write_word_list(const std::filesystem::path &path, int64_t words);

// Writes the lists into DIR/import, times the imports and measures their
// peak memory; writes the results part as Markdown and the plot data.
void time_import(const std::filesystem::path &dir, const ImportTools &tools, const ImportPlan &plan,
                 const std::filesystem::path &results_md, const std::filesystem::path &plot_dat);

// One import of the timed list by each program under strace -c, its summary
// in DIR/import/NAME.strace; for the count of system calls.
void trace_import(const std::filesystem::path &dir, const ImportTools &tools, const ImportPlan &plan);

}  // namespace bench

#endif
