// What every contender of the table benchmark is given and must give back:
// the texts of the tables and of the words entered, a checksum of the field
// texts read, and the timed region each workload marks around its work.
// The region also brackets its work with a marker system call, so that a
// trace of a counting run shows exactly the calls made inside it.
#ifndef BENCH_WORKLOADS_H
#define BENCH_WORKLOADS_H

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Both fields of every benchmark table are "C" fields of this width.
constexpr int text_width = 24;

// The texts of record n (from 1) of a walk or draw table.
std::string word_of(int64_t n);
std::string meaning_of(int64_t n);
// The meaning of word n in the import's list: upper case, as import stores it.
std::string listed_meaning(int64_t n);

// One word as word entry stores it: the word, then its meaning.
struct Entry {
    std::string word;
    std::string meaning;
};
std::vector<Entry> entries(int count);

// Folds field texts, trailing spaces cut (shapelib hands texts out trimmed),
// so that contenders reading the same records arrive at the same value.
class Checksum {
public:
    void add(const char *text);
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 14695981039346656037u;
};

// The time a workload spends in its measured part, accumulated over one or
// more start/stop pairs.
class Region {
public:
    explicit Region(bool marked) : marked_(marked) {}
    void start();
    void stop();
    double seconds() const { return std::chrono::duration<double>(spent_).count(); }

private:
    bool marked_;
    std::chrono::steady_clock::time_point began_;
    std::chrono::steady_clock::duration spent_{};
};

// One way of doing the workloads. Each call opens the table itself; `walk`
// times its opening too, `draw` and `enter` only the moves and stores.
// Failures end the run through `fail`.
struct Contender {
    const char *name;
    // Opens, then reads both fields of records 1 to the last, in order.
    uint64_t (*walk)(const std::string &path, Region &region);
    // Reads both fields of each record numbered in `picks`, in that order.
    uint64_t (*draw)(const std::string &path, const std::vector<int32_t> &picks, Region &region);
    // Appends each entry as a new record, its file up to date after each one.
    void (*enter)(const std::string &path, const std::vector<Entry> &words, Region &region);
    // Opens the table `times` times, timing only the openings.
    void (*open)(const std::string &path, int times, Region &region);
};

extern const Contender floor_contender;
extern const Contender library_contender;
extern const Contender shapelib_contender;

// Ends the run with a message on standard error.
[[noreturn]] void fail(const std::string &what);

}  // namespace bench

#endif
