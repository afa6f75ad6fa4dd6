// Builds a trainer table at build time: writes the header and the two field
// descriptors of an empty table (WORD and MEANING, 24 characters each), then
// appends the words of a word list through the table library. Without a word
// list the table stays empty.
//
//   make_word_table OUTPUT [WORD_LIST]
#include "dbf.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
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

void put_le(std::string &out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// The bytes of an empty table with the two character fields, dated today and
// closed by the end-of-file mark as dBASE III files are.
std::string empty_table_bytes() {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    if (now == -1 || localtime_r(&now, &today) == nullptr) today = std::tm{};
    const int header_length = 32 + 32 * field_count + 1;

    std::string out;
    out.push_back('\x03');  // dBASE III without memo
    out.push_back(static_cast<char>(today.tm_year));  // years since 1900, as readers count them
    out.push_back(static_cast<char>(today.tm_mon + 1));
    out.push_back(static_cast<char>(today.tm_mday));
    put_le(out, 0, 4);  // no records yet
    put_le(out, header_length, 2);
    put_le(out, 1 + field_count * field_width, 2);
    out.append(20, '\0');
    for (const char *name : {"WORD", "MEANING"}) {
        std::string descriptor(32, '\0');
        descriptor.replace(0, std::char_traits<char>::length(name), name);
        descriptor[11] = 'C';
        descriptor[16] = static_cast<char>(field_width);
        out += descriptor;
    }
    out.push_back('\x0d');
    out.push_back('\x1a');
    return out;
}

bool write_file(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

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

bool append_entries(const std::string &path, const std::vector<Entry> &entries) {
    static DBF table;
    if (db_open(path.c_str(), &table) == nullptr) {
        std::fprintf(stderr, "make_word_table: cannot open %s as a table\n", path.c_str());
        return false;
    }
    for (const Entry &entry : entries) {
        if (db_append_blank(&table) != 0) {
            std::perror("make_word_table: cannot append");
            return false;
        }
        db_replace(&table, 0, entry.word.c_str());
        db_replace(&table, 1, entry.meaning.c_str());
    }
    return true;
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
    if (!write_file(output, empty_table_bytes())) {
        std::fprintf(stderr, "make_word_table: cannot write %s\n", output.c_str());
        return 1;
    }
    if (!append_entries(output, entries)) {
        std::error_code ignored;
        std::filesystem::remove(output, ignored);  // no half-built table for the build to take
        return 1;
    }
    return 0;
}
