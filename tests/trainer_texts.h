// What the trainer's tests share: the program's fixed screens, and word
// tables with two 24-character fields, written through the test-only table
// writer. A clear of the screen is given by each test's console: a marker
// in-process, the ANSI sequence on a terminal.
#ifndef TESTS_TRAINER_TRAINER_TEXTS_H
#define TESTS_TRAINER_TRAINER_TEXTS_H

#include "table_file.h"

#include <string>
#include <utility>
#include <vector>

namespace trainer_texts {

inline std::string menu_screen(const std::string &clear) {
    return clear +
           "\n\n\n\n\n\n\n\n\n\t\t\t1] Enter New Word \n\t\t\t2] Take a TEST \n\t\t\t3] Take a Look\n"
           "\t\t\t4] Take a break\n\n\t\t\tChoose Option : ";
}

inline std::string sign_off_screen(const std::string &clear) {
    return clear + "\t\t\tThat is all for today.\n\t\t\tSee you at your next break!\n";
}

inline std::string list_heading_screen(const std::string &clear) {
    return clear + "Word\t\t\t   Meaning\n";
}

inline std::string pad24(std::string text) {
    text.resize(24, ' ');
    return text;
}

// A UTF-8 text filled with spaces to 24 characters, as a 24-byte field of a
// table in a one-byte code page shows once converted.
inline std::string pad24_characters(std::string text) {
    size_t characters = 0;
    for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (characters < 24) text.append(24 - characters, ' ');
    return text;
}

// One row of the word list for a word table.
inline std::string list_row(const std::string &word, const std::string &meaning) {
    return pad24(word) + "  " + pad24(meaning) + "  \n";
}

using Words = std::vector<std::pair<std::string, std::string>>;

inline testing_tables::TableSpec word_table(const Words &words, bool end_mark = false) {
    testing_tables::TableSpec spec{.fields = {{"WORD", 'C', 24}, {"MEANING", 'C', 24}}, .end_mark = end_mark};
    for (const auto &[word, meaning] : words) spec.records.push_back(testing_tables::record({24, 24}, {word, meaning}));
    return spec;
}

}  // namespace trainer_texts

#endif
