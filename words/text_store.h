// Word-and-meaning pairs kept for an import: packed into large blocks
// ("WORD\0MEANING\0" each), looked up as a pair, walked in the order added.
// A million pairs cost their bytes and a set entry each, nothing more.
#ifndef WORDS_TEXT_STORE_H
#define WORDS_TEXT_STORE_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace words {

class TextStore {
public:
    // Room for `pairs` pairs in the lookup, so that it never grows by rehashing.
    void reserve(size_t pairs) { pairs_.reserve(pairs); }
    // Adds the pair unless it is here already; true when added.
    bool add(std::string_view word, std::string_view meaning);
    bool contains(std::string_view word, std::string_view meaning) const;
    size_t size() const { return pairs_.size(); }
    // Calls `take` with each pair's zero-terminated texts, in the order added.
    void each(const std::function<void(const char *word, const char *meaning)> &take) const;

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t used = 0;
        size_t capacity = 0;
    };
    // Room for `bytes` more bytes at the end of the last block.
    char *room(size_t bytes);
    std::vector<Block> blocks_;
    std::unordered_set<std::string_view> pairs_;  // "WORD\0MEANING", viewing the blocks
};

}  // namespace words

#endif
