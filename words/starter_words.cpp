/*
 * Cuts the built-in list into its entries in one pass over a view, copying only the texts it
 * returns.
 */
#include "starter_words.h"

#include "text.h"

#include <string_view>

namespace words {

// The text of data/words.txt, generated at build time.
extern const char starter_word_list[];

std::vector<StarterWord> starter_words() {
    std::vector<StarterWord> words;
    const std::string_view list = starter_word_list;
    for (size_t pos = 0; pos < list.size();) {
        const size_t end = std::min(list.find('\n', pos), list.size());
        const std::string_view line = text::trim_spaces(list.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == '#') continue;
        const size_t space = line.find(' ');
        // In a line without a space, find gives npos: the whole line is the word, and min keeps
        // substr within range, leaving the meaning empty.
        words.push_back({std::string(line.substr(0, space)),
                         std::string(text::trim_spaces(line.substr(std::min(space, line.size()))))});
    }
    return words;
}

}  // namespace words
