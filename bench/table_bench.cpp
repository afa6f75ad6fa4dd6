// The table benchmark: runs the walk, draw, enter and open workloads for the
// floor, the table library and shapelib on the same files, repetition by
// repetition, and reports medians of the times and of the pairwise ratios;
// and the import of a word list by the floor, `words` and ogr2ogr.
//
//   table_bench prepare DIR                      writes the tables into DIR
//   table_bench time DIR RESULTS.md PLOT.dat     times every workload
//   table_bench count DIR CONTENDER WORKLOAD SIZE OPS
//                                                one run, its region marked for a trace
//   table_bench import DIR FLOOR WORDS RESULTS.md PLOT.dat
//                                                times the imports, measures their memory
//   table_bench trace-import DIR FLOOR WORDS     one import each under strace -c
//   table_bench whole DIR WORDS RESULTS.md PLOT.dat
//                                                times check, export and imports against
//                                                reading and copying the file, and ogr2ogr
//   table_bench trainer-memory TRAINER TABLE     peak memory of the trainer on TABLE
//   table_bench review-start TRAINER DIR RESULTS.md
//                                                review mode's start on 10,000 words and a
//                                                log of 1,000,000 answers, written into DIR
//   table_bench smoke [FLOOR WORDS [TRAINER]]    all of it on tiny tables and lists, in a
//                                                scratch folder (the import with the programs,
//                                                review mode's start with the trainer)
#include "workloads.h"

#include "files.h"
#include "import.h"
#include "little_endian.h"
#include "report.h"
#include "trainer_runs.h"
#include "whole_table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

namespace {

namespace fs = std::filesystem;

// How much work each workload does, and how often it is repeated.
struct Plan {
    std::vector<int64_t> sizes;  // the walk and draw tables, in records
    int draws;
    int words;
    int opens;                 // openings per measurement
    int64_t min_walk_records;  // small walks repeat until they read this many records
    int reps;
};

const Plan full_plan{{1000, 10000, 100000, 1000000}, 100000, 10000, 1000, 100000, 7};
const Plan smoke_plan{{10, 100}, 50, 20, 5, 1, 2};

const ReviewPlan full_review_plan{10000, 1000000, 7};
const ReviewPlan smoke_review_plan{20, 100, 1};

constexpr int64_t small_table = 10;  // the small table of the open workload

const std::array<const Contender *, 3> contenders{&floor_contender, &library_contender, &shapelib_contender};
enum { floor_at, library_at, shapelib_at };

struct Case {
    std::string workload;  // walk, draw, enter or open
    int64_t size;          // records in the table; for enter, the words
    int64_t ops;           // records walked, draws, words or openings per run
};

fs::path table_path(const fs::path &dir, int64_t records) { return dir / ("records-" + std::to_string(records) + ".dbf"); }

fs::path enter_start(const fs::path &dir) { return dir / "enter-start.dbf"; }

std::vector<int64_t> table_sizes(const Plan &plan) {
    std::vector<int64_t> sizes = plan.sizes;
    sizes.push_back(small_table);
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

// The walk and draw tables, and the empty table that enter starts from. That
// one has no end mark, as the floor's and shapelib's entries write none.
void prepare(const fs::path &dir, const Plan &plan) {
    fs::create_directories(dir);
    for (int64_t n : table_sizes(plan)) write_word_table(table_path(dir, n), n);
    write_word_table(enter_start(dir), 0);
    drop_end_mark(enter_start(dir));
}

// Runs the workloads and checks every result against what the tables hold,
// so that no contender is timed doing less than the others.
class Runner {
public:
    explicit Runner(fs::path dir) : dir_(std::move(dir)) {}

    void run(const Contender &c, const Case &k, Region &region) {
        if (k.workload == "walk") {
            if (c.walk(table_path(dir_, k.size).string(), region) != walk_sum(k.size))
                fail(std::string(c.name) + " read wrong texts walking " + std::to_string(k.size) + " records");
        } else if (k.workload == "draw") {
            if (c.draw(table_path(dir_, k.size).string(), picks(k.size, k.ops), region) != draw_sum(k.size, k.ops))
                fail(std::string(c.name) + " read wrong texts drawing from " + std::to_string(k.size) + " records");
        } else if (k.workload == "enter") {
            const fs::path path = dir_ / ("enter-" + std::string(c.name) + ".dbf");
            fs::copy_file(enter_start(dir_), path, fs::copy_options::overwrite_existing);
            c.enter(path.string(), words(k.ops), region);
            check_entered(c, path, k.ops);
        } else if (k.workload == "open") {
            c.open(table_path(dir_, k.size).string(), static_cast<int>(k.ops), region);
        } else {
            fail("no workload " + k.workload);
        }
    }

private:
    const std::vector<int32_t> &picks(int64_t size, int64_t count) {
        std::vector<int32_t> &p = picks_[{size, count}];
        if (p.empty()) {
            std::mt19937 random(static_cast<uint32_t>(size));
            std::uniform_int_distribution<int32_t> record(1, static_cast<int32_t>(size));
            for (int64_t i = 0; i < count; ++i) p.push_back(record(random));
        }
        return p;
    }

    const std::vector<Entry> &words(int64_t count) {
        std::vector<Entry> &w = words_[count];
        if (w.empty()) w = entries(static_cast<int>(count));
        return w;
    }

    static uint64_t walk_sum(int64_t size) {
        Checksum sum;
        for (int64_t n = 1; n <= size; ++n) add_record(sum, n);
        return sum.value();
    }

    uint64_t draw_sum(int64_t size, int64_t count) {
        Checksum sum;
        for (int32_t n : picks(size, count)) add_record(sum, n);
        return sum.value();
    }

    static void add_record(Checksum &sum, int64_t n) {
        sum.add(word_of(n).c_str());
        sum.add(meaning_of(n).c_str());
    }

    // The table after entry must be, byte for byte, the starting table with
    // the words as records and the count raised.
    void check_entered(const Contender &c, const fs::path &path, int64_t count) {
        std::string expected = read_file(enter_start(dir_));
        put_le(expected.data() + 4, static_cast<uint32_t>(count), 4);
        for (const Entry &e : words(count)) expected += record_bytes(e.word, e.meaning);
        if (read_file(path) != expected) fail(std::string(c.name) + " left " + path.string() + " other than expected");
    }

    fs::path dir_;
    std::map<std::pair<int64_t, int64_t>, std::vector<int32_t>> picks_;
    std::map<int64_t, std::vector<Entry>> words_;
};

// Medians over the repetitions: each contender's time per operation, and the
// ratios of the pairs measured in the same repetition.
struct Result {
    Case k;
    std::array<double, 3> seconds;
    double library_to_floor;
    double library_to_shapelib;
};

Result measure(Runner &runner, const Case &k, const Plan &plan) {
    const int64_t repeats = k.workload == "walk" ? std::max<int64_t>(1, plan.min_walk_records / k.size) : 1;
    std::vector<std::array<double, 3>> samples;
    for (int rep = 0; rep < plan.reps; ++rep) {
        std::array<double, 3> per_op{};
        for (size_t i = 0; i < contenders.size(); ++i) {  // a different contender goes first each time
            const size_t at = (i + static_cast<size_t>(rep)) % contenders.size();
            Region region(false);
            for (int64_t r = 0; r < repeats; ++r) runner.run(*contenders[at], k, region);
            per_op[at] = region.seconds() / static_cast<double>(repeats * k.ops);
        }
        samples.push_back(per_op);
    }
    Result result{k, {}, 0, 0};
    std::vector<double> column, to_floor, to_shapelib;
    for (size_t c = 0; c < contenders.size(); ++c) {
        column.clear();
        for (const auto &s : samples) column.push_back(s[c]);
        result.seconds[c] = median(column);
    }
    for (const auto &s : samples) {
        to_floor.push_back(s[library_at] / s[floor_at]);
        to_shapelib.push_back(s[library_at] / s[shapelib_at]);
    }
    result.library_to_floor = median(to_floor);
    result.library_to_shapelib = median(to_shapelib);
    return result;
}

std::vector<Case> cases(const Plan &plan) {
    std::vector<Case> out;
    for (int64_t n : plan.sizes) out.push_back({"walk", n, n});
    for (int64_t n : plan.sizes) out.push_back({"draw", n, plan.draws});
    out.push_back({"enter", plan.words, plan.words});
    out.push_back({"open", small_table, plan.opens});
    out.push_back({"open", plan.sizes.back(), plan.opens});
    return out;
}

std::string describe(const Case &k) {
    if (k.workload == "walk") return grouped(k.size) + " records, per record";
    if (k.workload == "draw") return grouped(k.ops) + " draws from " + grouped(k.size) + " records, per draw";
    if (k.workload == "enter") return grouped(k.ops) + " words, per word";
    return "table of " + grouped(k.size) + " records, per opening";
}

const Result &result_of(const std::vector<Result> &results, const std::string &workload, int64_t size) {
    for (const Result &r : results)
        if (r.k.workload == workload && r.k.size == size) return r;
    fail("no result for " + workload);
}

double worst_to_floor(const std::vector<Result> &results, const std::string &workload) {
    double worst = 0;
    for (const Result &r : results)
        if (r.k.workload == workload) worst = std::max(worst, r.library_to_floor);
    return worst;
}

void write_tables(std::ostream &out, const std::vector<Result> &results, const Plan &plan) {
    out << "Time per operation in microseconds, median of " << plan.reps
        << " repetitions; ratios are medians of the ratios measured pair by pair in the same repetition"
           " (below 1: the library is faster).\n\n"
        << "| workload | work | floor | library | shapelib | library / floor | library / shapelib |\n"
        << "|---|---|---:|---:|---:|---:|---:|\n";
    for (const Result &r : results)
        out << "| " << r.k.workload << " | " << describe(r.k) << " | " << micros(r.seconds[floor_at]) << " | "
            << micros(r.seconds[library_at]) << " | " << micros(r.seconds[shapelib_at]) << " | "
            << ratio(r.library_to_floor) << " | " << ratio(r.library_to_shapelib) << " |\n";

    const int64_t big = plan.sizes.back(), smallest = plan.sizes.front();
    const Result &enter = result_of(results, "enter", plan.words);
    const Result &open_small = result_of(results, "open", small_table), &open_big = result_of(results, "open", big);
    const double open_growth = open_big.seconds[library_at] / open_small.seconds[library_at];
    const double walk_lead = result_of(results, "walk", big).library_to_shapelib;
    const double draw_lead = result_of(results, "draw", big).library_to_shapelib;
    const double walk_floor = worst_to_floor(results, "walk"), draw_floor = worst_to_floor(results, "draw");
    out << "\n| goal | measured | |\n|---|---|---|\n"
        << "| walk within 1.2x of the floor | worst library / floor over all sizes: " << ratio(walk_floor) << " | "
        << verdict(walk_floor <= 1.2) << " |\n"
        << "| draw within 1.2x of the floor | worst library / floor over all sizes: " << ratio(draw_floor) << " | "
        << verdict(draw_floor <= 1.2) << " |\n"
        << "| enter within 1.2x of the floor | library / floor: " << ratio(enter.library_to_floor) << " | "
        << verdict(enter.library_to_floor <= 1.2) << " |\n"
        << "| open time independent of the table size | library, " << grouped(big) << " records / " << small_table
        << " records: " << ratio(open_growth) << " (shapelib: "
        << ratio(open_big.seconds[shapelib_at] / open_small.seconds[shapelib_at]) << ") | "
        << verdict(open_growth <= 1.2 && open_growth >= 1 / 1.2) << " |\n"
        << "| ahead of shapelib on enter, each word flushed | library / shapelib: " << ratio(enter.library_to_shapelib)
        << " | " << verdict(enter.library_to_shapelib < 1) << " |\n"
        << "| walk against shapelib (its stream reads ahead) | library / shapelib at " << grouped(big) << " records: "
        << ratio(walk_lead) << ", at " << grouped(smallest) << ": "
        << ratio(result_of(results, "walk", smallest).library_to_shapelib) << " | "
        << (walk_lead > 1 ? "shapelib ahead" : "library ahead") << " |\n"
        << "| draw against shapelib | library / shapelib at " << grouped(big) << " records: " << ratio(draw_lead)
        << " | " << (draw_lead > 1 ? "shapelib ahead" : "library ahead") << " |\n";
}

// Nanoseconds per record (walk) and per draw against the table size, one
// row per size, for the plot.
void write_plot_data(std::ostream &out, const std::vector<Result> &results, const Plan &plan) {
    out << "# records walk_floor walk_library walk_shapelib draw_floor draw_library draw_shapelib (ns)\n";
    for (int64_t n : plan.sizes) {
        out << n;
        for (const char *workload : {"walk", "draw"})
            for (double s : result_of(results, workload, n).seconds) out << ' ' << format("%.1f", s * 1e9);
        out << '\n';
    }
}

void time_all(const fs::path &dir, const Plan &plan, const fs::path &results_md, const fs::path &plot_dat) {
    Runner runner(dir);
    std::vector<Result> results;
    for (const Case &k : cases(plan)) {
        results.push_back(measure(runner, k, plan));
        const Result &r = results.back();
        std::fprintf(stderr, "%-5s %-45s floor %9s  library %9s  shapelib %9s us\n", k.workload.c_str(), describe(k).c_str(),
                     micros(r.seconds[floor_at]).c_str(), micros(r.seconds[library_at]).c_str(),
                     micros(r.seconds[shapelib_at]).c_str());
    }
    std::ofstream md(results_md), dat(plot_dat);
    write_tables(md, results, plan);
    write_plot_data(dat, results, plan);
    if (!md || !dat) fail("cannot write the results");
}

const Contender &contender_named(const std::string &name) {
    for (const Contender *c : contenders)
        if (name == c->name) return *c;
    fail("no contender " + name);
}

int smoke(const std::vector<std::string> &import_tools) {  // floor and words, then perhaps the trainer
    const fs::path dir = make_scratch_dir();
    prepare(dir, smoke_plan);
    time_all(dir, smoke_plan, dir / "results.md", dir / "plot.dat");
    if (!import_tools.empty()) {
        const ImportTools tools{import_tools[0], import_tools[1]};
        time_import(dir, tools, smoke_import_plan, dir / "import.md", dir / "import.dat");
        trace_import(dir, tools, smoke_import_plan);
        time_whole(dir, tools.words, smoke_whole_plan, dir / "whole.md", dir / "whole.dat");
    }
    Runner runner(dir);
    Region marked(true);
    for (const Contender *c : contenders)
        for (const Case &k : cases(smoke_plan)) runner.run(*c, k, marked);
    std::printf("%s", read_file(dir / "results.md").c_str());
    if (!import_tools.empty())
        std::printf("\n%s\n%s", read_file(dir / "import.md").c_str(), read_file(dir / "whole.md").c_str());
    if (import_tools.size() == 3) {
        time_review_start(import_tools[2], dir / "review", smoke_review_plan, dir / "review.md");
        std::printf("\n%s", read_file(dir / "review.md").c_str());
    }
    remove_scratch_dir(dir);
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: table_bench prepare DIR | time DIR RESULTS.md PLOT.dat |"
                 " count DIR CONTENDER WORKLOAD SIZE OPS | import DIR FLOOR WORDS RESULTS.md PLOT.dat |"
                 " trace-import DIR FLOOR WORDS | whole DIR WORDS RESULTS.md PLOT.dat |"
                 " trainer-memory TRAINER TABLE | review-start TRAINER DIR RESULTS.md |"
                 " smoke [FLOOR WORDS [TRAINER]]\n");
    return 2;
}

int dispatch(const std::vector<std::string> &args) {
    const size_t n = args.size();
    const std::string mode = n > 0 ? args[0] : "";
    if (mode == "prepare" && n == 2) {
        prepare(args[1], full_plan);
    } else if (mode == "time" && n == 4) {
        time_all(args[1], full_plan, args[2], args[3]);
    } else if (mode == "count" && n == 6) {
        Runner runner(args[1]);
        Region marked(true);
        runner.run(contender_named(args[2]), {args[3], std::stoll(args[4]), std::stoll(args[5])}, marked);
    } else if (mode == "import" && n == 6) {
        time_import(args[1], {args[2], args[3]}, full_import_plan, args[4], args[5]);
    } else if (mode == "trace-import" && n == 4) {
        trace_import(args[1], {args[2], args[3]}, full_import_plan);
    } else if (mode == "whole" && n == 5) {
        time_whole(args[1], args[2], full_whole_plan, args[3], args[4]);
    } else if (mode == "trainer-memory" && n == 3) {
        std::printf("%ld\n", trainer_peak_kb(args[1], args[2]));
    } else if (mode == "review-start" && n == 4) {
        time_review_start(args[1], args[2], full_review_plan, args[3]);
    } else if (mode == "smoke" && (n == 1 || n == 3 || n == 4)) {
        return smoke({args.begin() + 1, args.end()});
    } else {
        return usage();
    }
    return 0;
}

}  // namespace
}  // namespace bench

int main(int argc, char **argv) {
    try {
        return bench::dispatch(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception &e) {
        bench::fail(e.what());
    }
}
