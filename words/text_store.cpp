#include "text_store.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace words {
namespace {
constexpr size_t block_size = size_t{1} << 20;
}

std::string TextStore::pair_key(std::string_view word, std::string_view meaning) {
    std::string key(word);
    key.push_back('\0');
    key.append(meaning);
    return key;
}

bool TextStore::contains(std::string_view word, std::string_view meaning) const {
    return pairs_.count(pair_key(word, meaning)) != 0;
}

bool TextStore::add(std::string_view word, std::string_view meaning) {
    const std::string key = pair_key(word, meaning);
    if (pairs_.count(key) != 0) return false;
    const size_t needed = key.size() + 1;  // and the zero after the meaning
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < needed) {
        const size_t capacity = std::max(block_size, needed);
        blocks_.push_back({std::make_unique<char[]>(capacity), 0, capacity});
    }
    Block &block = blocks_.back();
    char *place = block.bytes.get() + block.used;
    std::memcpy(place, key.data(), key.size());
    place[key.size()] = '\0';
    block.used += needed;
    pairs_.insert(std::string_view(place, key.size()));
    return true;
}

void TextStore::each(const std::function<void(const char *, const char *)> &take) const {
    for (const Block &block : blocks_) {
        for (size_t at = 0; at < block.used;) {
            const char *word = block.bytes.get() + at;
            const char *meaning = word + std::strlen(word) + 1;
            take(word, meaning);
            at = static_cast<size_t>(meaning - block.bytes.get()) + std::strlen(meaning) + 1;
        }
    }
}

}  // namespace words
