// The import workload. The list has a header line naming the table's fields,
// then word_of(n),listed_meaning(n) for n from 1: texts already upper case
// and at most 24 bytes, so that every program stores them unchanged and the
// three tables must read the same. A .csvt file beside the list gives both
// columns as String(24), so that ogr2ogr makes them "C" fields of 24 as the
// word table has.
//
// Every program ends with its table durable: the floor and `words` fsync the
// file and rename it into place; ogr2ogr does not fsync, so the benchmark
// fsyncs its table and the folder once it has ended, inside its timed part.
#include "import.h"

#include "files.h"
#include "report.h"
#include "workloads.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace bench {

const ImportPlan full_import_plan{100000, 7, 1000000};
const ImportPlan smoke_import_plan{100, 2, 200};

namespace {

namespace fs = std::filesystem;

using Command = std::vector<std::string>;

struct Importer {
    const char *name;
    const char *table;  // the file name of its new table
    bool flushed_by_benchmark;
    Command (*command)(const ImportTools &tools, const fs::path &list, const fs::path &table);
    const char *shown;  // the command as the results show it
};

const std::array<Importer, 3> importers{{
    {"floor", "floor.d", false,
     [](const ImportTools &t, const fs::path &list, const fs::path &table) -> Command {
         return {t.floor, list, table};
     },
     "import_floor LIST.csv NEW.d"},
    {"words", "words.d", false,
     [](const ImportTools &t, const fs::path &list, const fs::path &table) -> Command {
         return {t.words, "import", list, table};
     },
     "words import LIST.csv NEW.d"},
    {"ogr2ogr", "ogr2ogr.dbf", true,
     [](const ImportTools &, const fs::path &list, const fs::path &table) -> Command {
         return {"ogr2ogr", "-f", "ESRI Shapefile", table, list};
     },
     "ogr2ogr -f \"ESRI Shapefile\" NEW.dbf LIST.csv, then fsync of NEW.dbf and of its folder"},
}};
enum { floor_at, words_at, ogr2ogr_at };

fs::path list_path(const fs::path &dir, int64_t words) { return dir / ("list-" + std::to_string(words) + ".csv"); }

void fsync_path(const fs::path &path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0 || close(fd) != 0) fail("cannot flush " + path.string() + ": " + std::strerror(errno));
}

// The table must be the word table (WORD and MEANING, "C" 24 each) holding
// exactly the list's words in the list's order.
void check_imported(const Importer &imp, const fs::path &table, int64_t words) {
    DBF d{};
    if (db_open(table.c_str(), &d) == nullptr) fail(std::string(imp.name) + " left no table that opens: " + table.string());
    const char *names[] = {"WORD", "MEANING"};
    bool layout = db_fcount(&d) == 2 && db_lastrec(&d) == words;
    for (int k = 0; k < 2 && layout; ++k)
        layout = std::strcmp(d.fields[k].name, names[k]) == 0 && d.fields[k].type == 'C' && d.fields[k].left == text_width;
    close_table(d);
    if (!layout) fail(std::string(imp.name) + " left a table other than two C 24 fields of " + grouped(words) + " records");
    Checksum expected;
    for (int64_t n = 1; n <= words; ++n) {
        expected.add(word_of(n).c_str());
        expected.add(listed_meaning(n).c_str());
    }
    Region untimed(false);
    if (library_contender.walk(table.string(), untimed) != expected.value())
        fail(std::string(imp.name) + " stored other texts than the list's in " + table.string());
}

// The seconds of one import from the program's start until its table is on
// the disk, and the processor time the program took.
struct Sample {
    double seconds;
    double user;
    double system;
};

// One import into a new table, `prefix` (a measuring program) before the
// command. The disk is synced before, so that no program pays for another's
// writes.
Sample import_once(const Importer &imp, const ImportTools &tools, const fs::path &dir, int64_t words,
                   const Command &prefix = {}) {
    const fs::path table = dir / imp.table, log = dir / (std::string(imp.name) + ".log");
    fs::remove(table);
    sync();
    Command command = prefix;
    for (std::string &arg : imp.command(tools, list_path(dir, words), table)) command.push_back(std::move(arg));
    Region region(false);
    region.start();
    const Ended ended = run_program(command, log);
    if (!ended.succeeded) fail(std::string(imp.name) + " failed:\n" + read_file(log));
    if (imp.flushed_by_benchmark) {
        fsync_path(table, O_RDONLY);
        fsync_path(dir, O_RDONLY | O_DIRECTORY);
    }
    region.stop();
    check_imported(imp, table, words);
    return {region.seconds(), ended.user, ended.system};
}

long peak_kb(const Importer &imp, const ImportTools &tools, const fs::path &dir, int64_t words) {
    const fs::path report = dir / (std::string(imp.name) + ".peak");
    import_once(imp, tools, dir, words, {"/usr/bin/time", "-q", "-f", "%M", "-o", report});
    return std::stol(read_file(report));  // GNU time writes the kilobytes alone
}

struct Timings {
    std::array<Sample, 3> median;  // each column's median over the repetitions
    double words_to_floor;         // medians of the ratios within a repetition
    double ogr2ogr_to_words;
};

Timings time_all(const ImportTools &tools, const fs::path &dir, const ImportPlan &plan) {
    std::array<std::vector<Sample>, 3> samples;
    std::vector<double> to_floor, ogr2ogr_to;
    for (int rep = 0; rep < plan.reps; ++rep) {
        std::array<double, 3> s{};
        for (size_t i = 0; i < importers.size(); ++i) {  // a different program goes first each time
            const size_t at = (i + static_cast<size_t>(rep)) % importers.size();
            samples[at].push_back(import_once(importers[at], tools, dir, plan.words));
            s[at] = samples[at].back().seconds;
        }
        to_floor.push_back(s[words_at] / s[floor_at]);
        ogr2ogr_to.push_back(s[ogr2ogr_at] / s[words_at]);
        std::fprintf(stderr, "import %s words: floor %.1f  words %.1f  ogr2ogr %.1f ms\n", grouped(plan.words).c_str(),
                     s[floor_at] * 1e3, s[words_at] * 1e3, s[ogr2ogr_at] * 1e3);
    }
    Timings t{};
    for (size_t c = 0; c < importers.size(); ++c) {
        const auto column = [&](double Sample::*part) {
            std::vector<double> values;
            for (const Sample &sample : samples[c]) values.push_back(sample.*part);
            return median(values);
        };
        t.median[c] = {column(&Sample::seconds), column(&Sample::user), column(&Sample::system)};
    }
    t.words_to_floor = median(to_floor);
    t.ogr2ogr_to_words = median(ogr2ogr_to);
    return t;
}

void write_results(std::ostream &out, const ImportPlan &plan, const Timings &t, const std::array<long, 3> &peaks) {
    out << grouped(plan.words) << " words from a CSV list into a new table. Each program runs as a process of its"
        << " own, timed from its start until its table is on the disk; medians of " << plan.reps
        << " repetitions, ratios the medians of the ratios within a repetition. Every table is read back through the"
        << " library: two \"C\" fields of 24 holding the list's words in order. The processor time is the program's"
        << " own (from wait4): in its code, and in the kernel for it; the rest of its time it waits, mostly for the"
        << " disk (ogr2ogr's fsync by the benchmark is in its time, not in its processor time). The kernel divides"
        << " a process's processor time between the two by sampling, so for a short run the split is rough and"
        << " only the sum is sure.\n\n"
        << "| program | command | time (ms) | per word (µs) | processor, program (ms) | processor, kernel (ms) |\n"
        << "|---|---|---:|---:|---:|---:|\n";
    for (size_t c = 0; c < importers.size(); ++c) {
        const Sample &m = t.median[c];
        out << "| " << importers[c].name << " | `" << importers[c].shown << "` | " << format("%.1f", m.seconds * 1e3)
            << " | " << micros(m.seconds / static_cast<double>(plan.words)) << " | " << format("%.1f", m.user * 1e3)
            << " | " << format("%.1f", m.system * 1e3) << " |\n";
    }
    out << "\n| goal | measured | |\n|---|---|---|\n"
        << "| words at least 5x faster than ogr2ogr | ogr2ogr / words: " << ratio(t.ogr2ogr_to_words) << " | "
        << verdict(t.ogr2ogr_to_words >= 5) << " |\n"
        << "| words within 2x of the floor | words / floor: " << ratio(t.words_to_floor) << " | "
        << verdict(t.words_to_floor <= 2) << " |\n"
        << "\nPeak resident memory (GNU time's maximum resident set size) of importing " << grouped(plan.memory_words)
        << " words into a new table:\n\n| program | peak memory |\n|---|---:|\n";
    for (size_t c = 0; c < importers.size(); ++c) out << "| " << importers[c].name << " | " << peaks[c] << " KB |\n";
}

}  // namespace

void write_word_list(const fs::path &path, int64_t words) {
    std::ofstream list(path, std::ios::binary | std::ios::trunc);
    list << "WORD,MEANING\n";
    for (int64_t n = 1; n <= words; ++n) list << word_of(n) << ',' << listed_meaning(n) << '\n';
    std::ofstream types(fs::path(path).replace_extension(".csvt"), std::ios::binary | std::ios::trunc);
    types << "\"String(24)\",\"String(24)\"\n";
    if (!list.flush() || !types.flush()) fail("cannot write " + path.string());
}

void time_import(const fs::path &dir, const ImportTools &tools, const ImportPlan &plan, const fs::path &results_md,
                 const fs::path &plot_dat) {
    const fs::path at = dir / "import";
    fs::create_directories(at);
    write_word_list(list_path(at, plan.words), plan.words);
    write_word_list(list_path(at, plan.memory_words), plan.memory_words);
    const Timings t = time_all(tools, at, plan);
    std::array<long, 3> peaks{};
    for (size_t c = 0; c < importers.size(); ++c) peaks[c] = peak_kb(importers[c], tools, at, plan.memory_words);
    std::ofstream md(results_md), dat(plot_dat);
    write_results(md, plan, t, peaks);
    dat << "# program milliseconds (import of " << plan.words << " words)\n";
    for (size_t c = 0; c < importers.size(); ++c) dat << importers[c].name << ' ' << format("%.2f", t.median[c].seconds * 1e3) << '\n';
    if (!md.flush() || !dat.flush()) fail("cannot write the import results");
}

void trace_import(const fs::path &dir, const ImportTools &tools, const ImportPlan &plan) {
    const fs::path at = dir / "import";
    fs::create_directories(at);
    write_word_list(list_path(at, plan.words), plan.words);
    // A leak check cannot run under ptrace; it is switched off for the traced
    // run of a program built with the sanitizers, and means nothing elsewhere.
    for (const Importer &imp : importers)
        import_once(imp, tools, at, plan.words,
                    {"strace", "-f", "-qq", "-c", "-E", "ASAN_OPTIONS=detect_leaks=0", "-o",
                     at / (std::string(imp.name) + ".strace")});
}

}  // namespace bench
