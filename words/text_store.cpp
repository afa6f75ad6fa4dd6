#include "text_store.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace words {
namespace {

// Every pair fits a block: texts are at most a field wide.
constexpr size_t block_size = size_t{1} << 20;

std::string pair_key(std::string_view word, std::string_view meaning) {
    std::string key(word);
    key.push_back('\0');
    key.append(meaning);
    return key;
}

}  // namespace

void TextStore::reserve(size_t pairs) {
    while (slots_.size() < 2 * pairs) grow();
}

void TextStore::grow() {
    std::vector<uint64_t> old = std::move(slots_);
    slots_.assign(std::max<size_t>(16, 2 * old.size()), 0);
    for (const uint64_t slot : old)
        if (slot != 0) slots_[slot_for(key_at(slot - 1))] = slot;
}

std::string_view TextStore::key_at(uint64_t place) const {
    const char *word = blocks_[place >> 32].bytes.get() + (place & 0xFFFFFFFFU);
    const size_t word_size = std::strlen(word);
    return std::string_view(word, word_size + 1 + std::strlen(word + word_size + 1));
}

size_t TextStore::slot_for(std::string_view key) const {
    const size_t mask = slots_.size() - 1;  // a power of two
    for (size_t at = std::hash<std::string_view>{}(key) & mask;; at = (at + 1) & mask)
        if (slots_[at] == 0 || key_at(slots_[at] - 1) == key) return at;
}

char *TextStore::room(size_t bytes) {
    if (blocks_.empty() || block_size - blocks_.back().used < bytes)
        blocks_.push_back({std::make_unique<char[]>(block_size), 0});
    return blocks_.back().bytes.get() + blocks_.back().used;
}

bool TextStore::contains(std::string_view word, std::string_view meaning) const {
    return size_ != 0 && slots_[slot_for(pair_key(word, meaning))] != 0;
}

bool TextStore::add(std::string_view word, std::string_view meaning) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    const std::string key = pair_key(word, meaning);
    const size_t slot = slot_for(key);
    if (slots_[slot] != 0) return false;
    char *place = room(key.size() + 1);
    std::memcpy(place, key.c_str(), key.size() + 1);  // the zero after the meaning too
    Block &block = blocks_.back();
    slots_[slot] = ((uint64_t{blocks_.size() - 1} << 32) | block.used) + 1;
    block.used += key.size() + 1;
    ++size_;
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
