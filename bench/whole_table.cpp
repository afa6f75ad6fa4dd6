// The whole-table jobs. The tables are the benchmark's word tables
// (records-N.dbf: word_of(n) and meaning_of(n) in two "C" fields of 24),
// written through the library; the lists are the import's. Every program
// is a process of its own, started after a `sync` where it writes to the
// disk, so that none pays for another's writes; within a repetition the
// contenders take turns going first. Short runs are repeated within a
// sample, so that the kernel's division of a process's processor time
// between program and kernel, which it makes by sampling, rests on enough
// samples. What each program wrote is checked against what the table holds.
#include "whole_table.h"

#include "dbf.h"
#include "files.h"
#include "import.h"
#include "report.h"
#include "workloads.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace bench {

// The values fill WholePlan by position, so a changed order there silently changes their meaning.
// The two sizes pair with the repetitions {7, 3} by index, and the new-table sizes must stay
// smallest first. A table of 1,000,000 records is read 10 times per sample (10000000 / 1000000),
// one of 10,000,000 once.
const WholePlan full_whole_plan{{1000000, 10000000}, {7, 3}, 10000000, 1000000, 1000, 7, {1000000, 10000000}, 5};
// The same jobs in miniature. It keeps the proportions of sample to table: 1000 / 100 gives 10
// runs for the smaller table and 1000 / 1000 gives one for the larger, so both the repeated and
// the single path are run.
const WholePlan smoke_whole_plan{{100, 1000}, {2, 2}, 1000, 1000, 10, 2, {100, 1000}, 2};

namespace {

namespace fs = std::filesystem;

using Command = std::vector<std::string>;

// A program's time from its start to its end (and, for the imports, until
// its table is on the disk), and the processor time it took.
struct Sample {
    double seconds = 0;
    double user = 0;
    double system = 0;
};

// Adds part by part, so that run_timed can sum whole runs and divide each part once at the end.
Sample operator+(const Sample &a, const Sample &b) { return {a.seconds + b.seconds, a.user + b.user, a.system + b.system}; }

// Runs `command` `runs` times, its standard output into `output`; the
// times of one run, on average. `after` runs inside the timed part, once a
// run has ended (a flush that the program does not make).
Sample run_timed(const Command &command, const fs::path &log, const fs::path &output, int64_t runs = 1,
                 void (*after)(const Command &) = nullptr) {
    Sample total;
    for (int64_t r = 0; r < runs; ++r) {
        // Each run has a region of its own, so seconds() holds this run alone. It is unmarked,
        // which means that start and stop make no getppid call.
        Region region(false);
        region.start();
        const Ended ended = run_program(command, log, output);
        // A program that fails ends the whole benchmark with its log as the message, so no sample
        // is ever taken from a failed run and `after` can rely on the program's output being
        // complete.
        if (!ended.succeeded) fail(command.front() + " failed:\n" + read_file(log));
        // The flush comes before stop(), so it counts in the elapsed seconds. `ended` was filled
        // before it, so the user and system times cover the program alone.
        if (after != nullptr) after(command);
        region.stop();
        total = total + Sample{region.seconds(), ended.user, ended.system};
    }
    // The mean over the runs; `runs` must be at least 1, or this divides by zero.
    const auto n = static_cast<double>(runs);
    return {total.seconds / n, total.user / n, total.system / n};
}

// Takes the median of each part separately. The three numbers may therefore come from different
// repetitions, and user plus system need not fit the seconds beside them.
Sample median_of(const std::vector<Sample> &samples) {
    const auto column = [&](double Sample::*part) {
        std::vector<double> values;
        for (const Sample &s : samples) values.push_back(s.*part);
        return median(values);
    };
    return {column(&Sample::seconds), column(&Sample::user), column(&Sample::system)};
}

fs::path table_of(const fs::path &dir, int64_t records) { return dir / ("records-" + std::to_string(records) + ".dbf"); }

// The table of `records` records, written unless a table of its size is there.
fs::path word_table(const fs::path &dir, int64_t records) {
    const fs::path path = table_of(dir, records);
    // A record is 49 bytes: one for the deletion mark and two fields of 24. The header is 32
    // bytes, two descriptors of 32 and a closing byte, 97 in all. For 100 records this gives 97 +
    // 4900 + 1 = 4998 bytes. A change of field width must change this line, or the table is
    // rewritten on every call.
    const auto size = static_cast<uintmax_t>(97 + 49 * records + 1);  // header, two descriptors, records, mark
    // The existence test must come first, since file_size throws for a missing file. A table cut
    // short by an interrupted run has the wrong size and is written again; one of the right size
    // is reused without a look at its contents.
    if (!fs::exists(path) || fs::file_size(path) != size) write_word_table(path, records);
    return path;
}

void fsync_path(const fs::path &path, int flags) {
    // A descriptor opened for reading is enough for fsync, and a folder cannot be opened for
    // writing at all. The flags come from the caller so that a folder can be asked for with
    // O_DIRECTORY.
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    // The calls stop at the first failure, so errno in the message belongs to the call that
    // failed.
    if (fd < 0 || fsync(fd) != 0 || close(fd) != 0) fail("cannot flush " + path.string() + ": " + std::strerror(errno));
}

// After ogr2ogr, which does not flush what it wrote: its table (the
// command's last but one argument) and the folder, as `words` flushes its own.
void flush_written_table(const Command &command) {
    // For {"ogr2ogr", "-append", target, list} this is index 4 - 2 = 2, the target. An argument
    // added after the list would make it flush the wrong file.
    const fs::path table = command[command.size() - 2];
    fsync_path(table, O_RDONLY);
    // Flushing a file does not promise that its entry in the folder is on the disk, so the folder
    // is flushed as well.
    fsync_path(table.parent_path(), O_RDONLY | O_DIRECTORY);
}

// The file's lines must be the field names and the records' texts, CSV,
// ending in `line_end`.
void check_csv(const fs::path &path, int64_t records, const std::string &line_end, const std::string &who) {
    // Compares the header, the first and the last record and the number of lines; the records
    // between are counted, not compared. For 100 records it wants 101 newlines and an end of
    // "WORD100,meaning number 100" plus the line end. The texts hold no comma or quote, so they
    // are expected bare, without padding spaces.
    const std::string csv = read_file(path);
    const auto lines = std::count(csv.begin(), csv.end(), '\n');
    const std::string head = "WORD,MEANING" + line_end + word_of(1) + ',' + meaning_of(1) + line_end;
    const std::string tail = word_of(records) + ',' + meaning_of(records) + line_end;
    if (lines != records + 1 || !csv.starts_with(head) || !csv.ends_with(tail))
        fail(who + " wrote other than the table's " + grouped(records) + " records to " + path.string());
}

// The table must hold `count` records, the last `word` and `meaning`.
void check_last_record(const fs::path &table, int64_t count, const std::string &word, const std::string &meaning,
                       const std::string &who) {
    DBF d{};
    if (db_open_read(table.c_str(), &d) == nullptr) fail(who + " left no table that opens: " + table.string());
    std::string last(49, '\0');
    // The order of these tests matters: `last` has room for one record of 49 bytes, so the count
    // and the width are settled before anything is read into it. Records are numbered from 1,
    // which makes `count` the number of the last one.
    const bool held = db_lastrec(&d) == count && db_record_width(&d) == 49 &&
                      db_read_records(&d, static_cast<int32_t>(count), 1, last.data()) == 1;
    // Closed before the verdict, because fail ends the process and does not return.
    close_table(d);
    if (!held || last != record_bytes(word, meaning))
        fail(who + " left " + table.string() + " other than " + grouped(count) + " records ending in " + word);
}

// Check and export of one table: reading it once, check, export to nowhere
// (for the kernel's time), and the CSV export to a file by `words` and by
// ogr2ogr.
enum : size_t { cat_at, check_at, export_at, export_csv_at, ogr2ogr_at, job_count };
// Indexed by the enum above, as are job_commands and the arrays of samples. A job added to the
// enum needs an entry at the same place in both lists, since a missing one would be a null
// pointer.
const char *const job_names[job_count] = {"cat", "words check", "words export", "words export --csv", "ogr2ogr"};
const char *const job_commands[job_count] = {
    "cat FILE > /dev/null", "words check FILE", "words export FILE > /dev/null", "words export --csv FILE > OUT.csv",
    "ogr2ogr -f CSV OUT.csv FILE"};

struct JobResult {
    int64_t records;
    // Indexed by job, in the enum's order.
    std::array<Sample, job_count> median;
    double check_to_cat;            // medians of the ratios within a repetition
    double export_kernel_to_cat;
    double ogr2ogr_to_export;
};

JobResult time_jobs(const fs::path &dir, const std::string &words, const WholePlan &plan, size_t size_at) {
    const int64_t records = plan.sizes[size_at];
    const fs::path table = word_table(dir, records), log = dir / "job.log";
    const fs::path words_csv = dir / "words-export.csv", ogr_csv = dir / "ogr2ogr-export.csv";
    // Whole-number division: 10,000,000 / 1,000,000 gives 10 runs. A table larger than
    // runs_per_sample would give 0, which max raises to 1.
    const int64_t runs = std::max<int64_t>(1, plan.runs_per_sample / records);
    const auto run_job = [&](size_t job) -> Sample {
        switch (job) {
        case cat_at: return run_timed({"cat", table}, log, "/dev/null", runs);
        case check_at: return run_timed({words, "check", table}, log, "/dev/null", runs);
        case export_at: return run_timed({words, "export", table}, log, "/dev/null", runs);
        // The old file goes before the clock starts, so its removal is not timed and a leftover of
        // an earlier run cannot pass check_csv. Both CSV jobs run once per sample, as a repeat
        // would write over the file just made.
        case export_csv_at: fs::remove(words_csv); return run_timed({words, "export", "--csv", table}, log, words_csv);
        default: fs::remove(ogr_csv); return run_timed({"ogr2ogr", "-f", "CSV", ogr_csv, table}, log, {});
        }
    };
    std::array<std::vector<Sample>, job_count> samples;
    std::vector<double> check_to, kernel_to, ogr2ogr_to;
    for (int rep = 0; rep < plan.reps_by_size[size_at]; ++rep) {
        // This repetition's samples by job, kept apart from `samples` so that the ratios below
        // compare runs made close together.
        std::array<Sample, job_count> s;
        for (size_t i = 0; i < job_count; ++i) {
            // Rotates the order: repetition 0 runs jobs 0 1 2 3 4, repetition 1 runs 1 2 3 4 0.
            // Each job still runs once per repetition, so after the loop every entry of `s` is
            // filled.
            const size_t job = (i + static_cast<size_t>(rep)) % job_count;
            s[job] = run_job(job);
            samples[job].push_back(s[job]);
        }
        // Checked once per table size, after the inner loop, when both files exist and no clock
        // runs. The two programs end their lines differently, CR LF against LF.
        if (rep == 0) {
            check_csv(words_csv, records, "\r\n", "words export");
            check_csv(ogr_csv, records, "\n", "ogr2ogr");
        }
        // The first two ratios divide by cat, so smaller is better; the third divides by `words`,
        // so larger is better. The goals in write_results rely on these directions.
        check_to.push_back(s[check_at].seconds / s[cat_at].seconds);
        kernel_to.push_back(s[export_at].system / s[cat_at].system);
        ogr2ogr_to.push_back(s[ogr2ogr_at].seconds / s[export_csv_at].seconds);
        std::fprintf(stderr, "whole %s records: cat %.1f  check %.1f  export %.1f (kernel %.1f, cat's %.1f)  "
                     "export --csv %.1f  ogr2ogr %.1f ms\n", grouped(records).c_str(), s[cat_at].seconds * 1e3,
                     s[check_at].seconds * 1e3, s[export_at].seconds * 1e3, s[export_at].system * 1e3,
                     s[cat_at].system * 1e3, s[export_csv_at].seconds * 1e3, s[ogr2ogr_at].seconds * 1e3);
    }
    fs::remove(words_csv);
    fs::remove(ogr_csv);
    JobResult result{records, {}, median(check_to), median(kernel_to), median(ogr2ogr_to)};
    for (size_t job = 0; job < job_count; ++job) result.median[job] = median_of(samples[job]);
    return result;
}

// A short list into a large table: copying the table once with a flush,
// `words import`, and ogr2ogr's -append, which checks no duplicates.
enum : size_t { dd_at, words_into_at, ogr2ogr_into_at, into_count };
const char *const into_names[into_count] = {"dd", "words import", "ogr2ogr -append"};
const char *const into_commands[into_count] = {
    "dd if=TABLE of=COPY bs=1M conv=fsync", "words import LIST.csv TABLE",
    "ogr2ogr -append TABLE LIST.csv, then fsync of TABLE and of its folder"};

struct IntoResult {
    std::array<Sample, into_count> median;
    double words_to_dd;
    double ogr2ogr_to_words;
};

// These words start with NEW, the table's own with WORD, so none of them is a duplicate that an
// import could drop. They are in upper case, as import stores texts, so that one expected last
// record serves both `words` and ogr2ogr, which keeps the list's spelling.
std::string added_word(int64_t n) { return "NEW" + std::to_string(n); }
std::string added_meaning(int64_t n) { return "ADDED AS WORD " + std::to_string(n); }

IntoResult time_into(const fs::path &dir, const std::string &words, const WholePlan &plan) {
    const fs::path table = word_table(dir, plan.import_table), log = dir / "into.log";
    const fs::path list = dir / ("add-" + std::to_string(plan.import_words) + ".csv");
    {
        // The block closes both streams before any program reads the list.
        std::ofstream out(list, std::ios::binary | std::ios::trunc);
        out << "WORD,MEANING\n";
        for (int64_t n = 1; n <= plan.import_words; ++n) out << added_word(n) << ',' << added_meaning(n) << '\n';
        // GDAL's CSV driver takes column types from a file of the same name ending in .csvt, here
        // two strings of 24 to match the table's fields. The extension is replaced on a temporary
        // copy, so `list` keeps its own.
        std::ofstream types(fs::path(list).replace_extension(".csvt"), std::ios::binary | std::ios::trunc);
        types << "\"String(24)\",\"String(24)\"\n";
        if (!out.flush() || !types.flush()) fail("cannot write " + list.string());
    }
    const fs::path dd_copy = dir / "dd-copy.dbf", words_table = dir / "words-into.d", ogr_table = dir / "ogr2ogr-into.dbf";
    const auto run_into = [&](size_t who) -> Sample {
        const fs::path target = who == dd_at ? dd_copy : who == words_into_at ? words_table : ogr_table;
        // Each contender starts from the same state: dd without a target, the importers with a
        // fresh copy of the table. Without this, a second repetition would meet the words added by
        // the first and the record count would be wrong.
        fs::remove(target);
        if (who != dd_at) fs::copy_file(table, target);
        // Writes out the copy just made before the clock starts; otherwise the flush inside the
        // timed part could pay for the whole table.
        sync();
        if (who == dd_at)
            return run_timed({"dd", "if=" + table.string(), "of=" + target.string(), "bs=1M", "conv=fsync", "status=none"},
                             log, {});
        if (who == words_into_at) return run_timed({words, "import", list, target}, log, {});
        // One run only, since a second would append the list again; the flush is passed as `after`
        // to fall inside the timed part.
        return run_timed({"ogr2ogr", "-append", target, list}, log, {}, 1, flush_written_table);
    };
    // Every word of the list must have been added: 1,000,000 + 1,000 gives 1,001,000 records in
    // the full plan.
    const int64_t count = plan.import_table + plan.import_words;
    std::array<std::vector<Sample>, into_count> samples;
    std::vector<double> to_dd, ogr2ogr_to;
    for (int rep = 0; rep < plan.import_reps; ++rep) {
        std::array<Sample, into_count> s;
        for (size_t i = 0; i < into_count; ++i) {
            const size_t who = (i + static_cast<size_t>(rep)) % into_count;
            s[who] = run_into(who);
            samples[who].push_back(s[who]);
        }
        // The results are checked in every repetition, after all three programs have run, because
        // the next repetition removes them.
        if (read_file(dd_copy) != read_file(table)) fail("dd made other than a copy of " + table.string());
        check_last_record(words_table, count, added_word(plan.import_words), added_meaning(plan.import_words), "words import");
        check_last_record(ogr_table, count, added_word(plan.import_words), added_meaning(plan.import_words), "ogr2ogr");
        to_dd.push_back(s[words_into_at].seconds / s[dd_at].seconds);
        ogr2ogr_to.push_back(s[ogr2ogr_into_at].seconds / s[words_into_at].seconds);
        std::fprintf(stderr, "into %s records: dd %.1f  words %.1f  ogr2ogr %.1f ms\n", grouped(plan.import_table).c_str(),
                     s[dd_at].seconds * 1e3, s[words_into_at].seconds * 1e3, s[ogr2ogr_into_at].seconds * 1e3);
    }
    // The word table stays, so that a later run can reuse it.
    for (const fs::path &p : {dd_copy, words_table, ogr_table}) fs::remove(p);
    IntoResult result{{}, median(to_dd), median(ogr2ogr_to)};
    for (size_t who = 0; who < into_count; ++who) result.median[who] = median_of(samples[who]);
    return result;
}

// Imports into a new table of each size: time per word, the largest's
// against the smallest's, and the largest's peak memory against the size of
// the table it made.
struct NewResult {
    std::vector<Sample> median;  // by size
    double per_word_growth;      // median of (largest per word) / (smallest per word) within a repetition
    long peak_kb;
    uintmax_t table_bytes;
};

NewResult time_new(const fs::path &dir, const std::string &words, const WholePlan &plan) {
    const std::vector<int64_t> &sizes = plan.new_table_words;
    const fs::path log = dir / "new.log", table = dir / "new-table.d";
    const auto list_of = [&](int64_t n) { return dir / ("list-" + std::to_string(n) + ".csv"); };
    for (const int64_t n : sizes)
        if (!fs::exists(list_of(n))) write_word_list(list_of(n), n);
    // One import into a table that does not exist yet, then a check outside the timed part.
    // `prefix` goes before the command, which lets the same steps run under another program, as
    // the memory measurement does.
    const auto import_into_new = [&](int64_t n, const Command &prefix) {
        fs::remove(table);
        sync();
        Command command = prefix;
        for (const std::string &arg : {words, std::string("import"), list_of(n).string(), table.string()})
            command.push_back(arg);
        const Sample s = run_timed(command, log, {});
        // The list's meanings are stored in upper case, hence listed_meaning and not meaning_of:
        // for 100 words the last record is WORD100 with MEANING NUMBER 100.
        check_last_record(table, n, word_of(n), listed_meaning(n), "words import");
        return s;
    };
    std::vector<std::vector<Sample>> samples(sizes.size());
    std::vector<double> growth;
    for (int rep = 0; rep < plan.new_table_reps; ++rep) {
        for (size_t i = 0; i < sizes.size(); ++i) {
            const size_t at = (i + static_cast<size_t>(rep)) % sizes.size();
            samples[at].push_back(import_into_new(sizes[at], {}));
        }
        // back() is this repetition's sample, as each size has just had one added.
        const auto per_word = [&](size_t at) { return samples[at].back().seconds / static_cast<double>(sizes[at]); };
        // Needs the sizes smallest first. If 1,000,000 words took 1 s and 10,000,000 took 11 s,
        // the growth would be 1.1; a time that grows in step with the words gives 1.
        growth.push_back(per_word(sizes.size() - 1) / per_word(0));
        std::fprintf(stderr, "new table: %s words %.1f ms, %s words %.1f ms\n", grouped(sizes.front()).c_str(),
                     samples[0].back().seconds * 1e3, grouped(sizes.back()).c_str(), samples.back().back().seconds * 1e3);
    }
    NewResult result{{}, median(growth), 0, 0};
    for (const auto &column : samples) result.median.push_back(median_of(column));
    const fs::path peak = dir / "new.peak";
    // A further import of the largest list, run under GNU time for its peak memory. Its sample is
    // dropped, so the wrapper does not touch the medians. The table it leaves is measured next and
    // must not be removed before that.
    import_into_new(sizes.back(), {"/usr/bin/time", "-q", "-f", "%M", "-o", peak.string()});
    result.peak_kb = std::stol(read_file(peak));  // GNU time writes the kilobytes alone
    result.table_bytes = fs::file_size(table);
    fs::remove(table);
    return result;
}

std::string ms(double seconds) { return format("%.1f", seconds * 1e3); }

// Ends a row that the caller has begun: it opens with the separator, so the caller must leave its
// last cell unclosed.
void sample_cells(std::ostream &out, const Sample &s) {
    out << " | " << ms(s.seconds) << " | " << ms(s.user) << " | " << ms(s.system) << " |\n";
}

void write_results(std::ostream &out, const WholePlan &plan, const std::vector<JobResult> &jobs, const IntoResult &into,
                   const NewResult &fresh) {
    out << "Each program is a process of its own, timed from its start to its end (the imports until their table is on"
        << " the disk); medians of the repetitions given, ratios the medians of the ratios within a repetition, the"
        << " contenders taking turns going first. Runs of tables under " << grouped(plan.runs_per_sample)
        << " records are repeated within a sample until they read that many records, and the sample is their mean, so"
        << " that the kernel's sampled division of the processor time between program and kernel rests on enough"
        << " samples. The tables hold the benchmark's words in two \"C\" fields of 24 and are in the page cache;"
        << " every export's file is checked line by line at its ends and counted, every import's table read back"
        << " through the library.\n\n"
        << "| job | command | records | repetitions | time (ms) | processor, program (ms) | processor, kernel (ms) |\n"
        << "|---|---|---:|---:|---:|---:|---:|\n";
    // jobs[k] belongs to plan.sizes[k], because time_whole adds the results in that order; the
    // repetitions are looked up by the same index.
    for (size_t k = 0; k < jobs.size(); ++k)
        for (size_t job = 0; job < job_count; ++job) {
            out << "| " << job_names[job] << " | `" << job_commands[job] << "` | " << grouped(jobs[k].records) << " | "
                << plan.reps_by_size[k];
            sample_cells(out, jobs[k].median[job]);
        }
    out << "\n" << grouped(plan.import_words) << " new words from a CSV list into a table of "
        << grouped(plan.import_table) << " records, each program on a fresh copy of the table (dd on a new file),"
        << " after a `sync`; medians of " << plan.import_reps << " repetitions:\n\n"
        << "| program | command | time (ms) | processor, program (ms) | processor, kernel (ms) |\n|---|---|---:|---:|---:|\n";
    for (size_t who = 0; who < into_count; ++who) {
        out << "| " << into_names[who] << " | `" << into_commands[who] << "`";
        sample_cells(out, into.median[who]);
    }
    out << "\nImports into a new table (the import's list, `words import LIST.csv NEW.d`), medians of "
        << plan.new_table_reps << " repetitions:\n\n| words | time (ms) | per word (µs) | processor, program (ms) | "
        << "processor, kernel (ms) |\n|---:|---:|---:|---:|---:|\n";
    for (size_t i = 0; i < plan.new_table_words.size(); ++i) {
        const Sample &s = fresh.median[i];
        out << "| " << grouped(plan.new_table_words[i]) << " | " << ms(s.seconds) << " | "
            << micros(s.seconds / static_cast<double>(plan.new_table_words[i])) << " | " << ms(s.user) << " | "
            << ms(s.system) << " |\n";
    }
    // GNU time's kilobytes are of 1024 bytes. A peak of 2048 KB for a table of 1,048,576 bytes
    // gives 2, which just meets the goal.
    const double memory_to_table = static_cast<double>(fresh.peak_kb) * 1024 / static_cast<double>(fresh.table_bytes);
    out << "\nPeak resident memory (GNU time) of importing " << grouped(plan.new_table_words.back()) << " words: "
        << fresh.peak_kb << " KB, for a table of " << fresh.table_bytes / 1024 << " KB ("
        << format("%.1f", static_cast<double>(fresh.peak_kb) * 1024 / static_cast<double>(plan.new_table_words.back()))
        << " bytes a word).\n\n| goal | measured | |\n|---|---|---|\n";
    // The verdicts here and below test the ratio itself and not its printed text, so a value
    // slightly over a limit can look equal to it and still miss. Each limit stands twice, in the
    // goal's wording and in the test, and both must change together.
    for (const JobResult &j : jobs)
        out << "| check of " << grouped(j.records) << " records within 3x of reading the file once | check / cat: "
            << ratio(j.check_to_cat) << " | " << verdict(j.check_to_cat <= 3) << " |\n";
    for (const JobResult &j : jobs)
        out << "| export of " << grouped(j.records) << " records: kernel time at most 2x that of reading the file once"
            << " | export / cat, kernel time: " << ratio(j.export_kernel_to_cat) << " | "
            << verdict(j.export_kernel_to_cat <= 2) << " |\n";
    for (const JobResult &j : jobs)
        out << "| export of " << grouped(j.records) << " records at least 2.5x faster than ogr2ogr -f CSV | ogr2ogr /"
            << " export --csv: " << ratio(j.ogr2ogr_to_export) << " | " << verdict(j.ogr2ogr_to_export >= 2.5) << " |\n";
    out << "| import of " << grouped(plan.import_words) << " words into " << grouped(plan.import_table)
        << " records within 2x of copying the table with a flush | words / dd: " << ratio(into.words_to_dd) << " | "
        << verdict(into.words_to_dd <= 2) << " |\n"
        << "| the same import faster than ogr2ogr -append | ogr2ogr / words: " << ratio(into.ogr2ogr_to_words) << " | "
        << verdict(into.ogr2ogr_to_words > 1) << " |\n"
        << "| import into a new table: time per word at " << grouped(plan.new_table_words.back()) << " within 1.1x of"
        << " that at " << grouped(plan.new_table_words.front()) << " | per word, " << grouped(plan.new_table_words.back())
        << " / " << grouped(plan.new_table_words.front()) << ": " << ratio(fresh.per_word_growth) << " | "
        << verdict(fresh.per_word_growth <= 1.1) << " |\n"
        << "| peak memory of importing " << grouped(plan.new_table_words.back()) << " words at most 2x the finished"
        << " table | peak / table size: " << ratio(memory_to_table) << " | " << verdict(memory_to_table <= 2) << " |\n";
}

// Three blocks for the plot, gnuplot's indexes 0 to 2: the jobs' times by
// table size, the imports into the large table, the time per word of the
// imports into a new table.
void write_plot_data(std::ostream &out, const WholePlan &plan, const std::vector<JobResult> &jobs,
                     const IntoResult &into, const NewResult &fresh) {
    out << "# job, then milliseconds for each table size:";
    for (const int64_t n : plan.sizes) out << ' ' << n;
    out << '\n';
    for (size_t job = 0; job < job_count; ++job) {
        // The names contain spaces, so they are quoted to stay one column for gnuplot.
        out << '"' << job_names[job] << '"';
        for (const JobResult &j : jobs) out << ' ' << format("%.3f", j.median[job].seconds * 1e3);
        out << '\n';
    }
    // The row before has ended its own line, so these two newlines leave two blank lines, which
    // gnuplot needs to start a new index.
    out << "\n\n# program milliseconds (import into " << plan.import_table << " records)\n";
    for (size_t who = 0; who < into_count; ++who)
        out << '"' << into_names[who] << "\" " << format("%.3f", into.median[who].seconds * 1e3) << '\n';
    out << "\n\n# words microseconds-per-word (import into a new table)\n";
    for (size_t i = 0; i < plan.new_table_words.size(); ++i)
        out << '"' << grouped(plan.new_table_words[i]) << "\" "
            << format("%.4f", fresh.median[i].seconds * 1e6 / static_cast<double>(plan.new_table_words[i])) << '\n';
}

}  // namespace

void time_whole(const fs::path &dir, const std::string &words, const WholePlan &plan, const fs::path &results_md,
                const fs::path &plot_dat) {
    const fs::path at = dir / "whole";
    fs::create_directories(at);
    std::vector<JobResult> jobs;
    // The sizes run in the plan's order, which the report's indexes depend on. All jobs share one
    // folder, so time_into finds the table already written here when import_table is among the
    // sizes.
    for (size_t k = 0; k < plan.sizes.size(); ++k) jobs.push_back(time_jobs(at, words, plan, k));
    const IntoResult into = time_into(at, words, plan);
    const NewResult fresh = time_new(at, words, plan);
    // Opened after all measurements: a failure before this ends the process and leaves earlier
    // results as they were.
    std::ofstream md(results_md), dat(plot_dat);
    write_results(md, plan, jobs, into, fresh);
    write_plot_data(dat, plan, jobs, into, fresh);
    // A stream that could not be opened is still in its failed state here, so this one test
    // catches failures to open as well as to write.
    if (!md.flush() || !dat.flush()) fail("cannot write the results of the whole-table jobs");
}

}  // namespace bench
