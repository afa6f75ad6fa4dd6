// Builds a trainer table at build time through the table library: creates a
// table of two character fields (WORD and MEANING, 24 characters each) and
// appends the words of a word list. Without a word list the table stays
// empty.
//
//   make_word_table OUTPUT [WORD_LIST]
#include "dbf.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int field_width = 24;
constexpr int field_count = 2;

struct Entry {
    std::string word;
    std::string meaning;
};

// Reads "WORD MEANING" lines; false with a message for a line that is not two
// words of at most 24 characters.
bool read_word_list(const std::string &path, std::vector<Entry> &entries) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "make_word_table: cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        Entry entry;
        std::string extra;
        if (!(words >> entry.word >> entry.meaning) || (words >> extra) ||
            entry.word.size() > field_width || entry.meaning.size() > field_width) {
            std::fprintf(stderr, "%s:%d: expected a word and its meaning, at most %d characters each\n",
                         path.c_str(), number, field_width);
            return false;
        }
        entries.push_back(entry);
    }
    return !in.bad();
}

// Creates the table and appends every entry in one go, flushed to the disk.
bool build_table(const std::string &path, const std::vector<Entry> &entries) {
    static const DBF_FIELD fields[field_count] = {{"WORD", 'C', field_width, 0}, {"MEANING", 'C', field_width, 0}};
    static DBF table;
    if (db_create(path.c_str(), fields, field_count, &table) == nullptr) {
        std::fprintf(stderr, "make_word_table: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::vector<const char *> texts;
    for (const Entry &entry : entries) {
        texts.push_back(entry.word.c_str());
        texts.push_back(entry.meaning.c_str());
    }
    const bool built = db_append_records(&table, texts.data(), static_cast<int32_t>(entries.size()), field_count) == 0 &&
                       db_flush(&table) == 0;
    if (!built) std::fprintf(stderr, "make_word_table: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    const bool closed = db_close(&table) == 0;
    if (built && !closed) std::fprintf(stderr, "make_word_table: cannot close %s: %s\n", path.c_str(), std::strerror(errno));
    return built && closed;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_word_table OUTPUT [WORD_LIST]\n");
        return 2;
    }
    const std::string output = argv[1];
    std::vector<Entry> entries;
    if (argc == 3 && !read_word_list(argv[2], entries)) return 1;
    // The build may run again over an older table: it makes a new one.
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    if (!build_table(output, entries)) {
        std::filesystem::remove(output, ignored);  // no half-built table for the build to take
        return 1;
    }
    return 0;
}
