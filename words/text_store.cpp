#include "text_store.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace words {
namespace {
constexpr size_t block_size = size_t{1} << 20;
}

char *TextStore::room(size_t bytes) {
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < bytes) {
        const size_t capacity = std::max(block_size, bytes);
        blocks_.push_back({std::make_unique<char[]>(capacity), 0, capacity});
    }
    return blocks_.back().bytes.get() + blocks_.back().used;
}

// The pair is written where it would be kept, "WORD\0MEANING\0", and looked
// up there: kept when new, or the place given back by not counting it used.
bool TextStore::add(std::string_view word, std::string_view meaning) {
    const size_t key_size = word.size() + 1 + meaning.size();
    char *place = room(key_size + 1);
    std::memcpy(place, word.data(), word.size());
    place[word.size()] = '\0';
    std::memcpy(place + word.size() + 1, meaning.data(), meaning.size());
    place[key_size] = '\0';
    if (!pairs_.insert(std::string_view(place, key_size)).second) return false;
    blocks_.back().used += key_size + 1;
    return true;
}

bool TextStore::contains(std::string_view word, std::string_view meaning) const {
    if (pairs_.empty()) return false;
    std::string key(word);
    key.push_back('\0');
    key.append(meaning);
    return pairs_.count(key) != 0;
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
