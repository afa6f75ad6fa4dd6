// The starter words, taken from data/words.txt when `words` is built, so
// that an installed program needs no data files.
#ifndef WORDS_STARTER_WORDS_H
#define WORDS_STARTER_WORDS_H

#include <string>
#include <vector>

namespace words {

struct StarterWord {
    std::string word;
    std::string meaning;
};

// The list's words in its order: each line a word, a space and its meaning;
// empty lines and lines starting with "#" are not words.
std::vector<StarterWord> starter_words();

}  // namespace words

#endif
