#include "text_store.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace words {
namespace {

// Every pair fits a block: texts are at most a field wide.
constexpr int offset_bits = 20;
constexpr size_t block_size = size_t{1} << offset_bits;
// A slot: the hash's top bits (the highest always set, so that no used slot
// is 0), the block's index, the pair's offset in its block.
constexpr int block_bits = 28;
constexpr int tag_shift = offset_bits + block_bits;
constexpr uint64_t tag_high_bit = uint64_t{1} << 63;

uint64_t tag_of(uint64_t hash) { return (hash >> tag_shift << tag_shift) | tag_high_bit; }

// Multiply-and-fold hashing, eight bytes at a time; its last step is
// MurmurHash3's finalizer, so that every input bit reaches the low bits the
// slot index takes and the high bits the tag takes.
constexpr uint64_t multiplier = 0x9E3779B97F4A7C15U;

uint64_t finish(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDU;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53U;
    return h ^ h >> 33;
}

uint64_t hash_bytes(std::string_view s, uint64_t h) {
    h = (h ^ s.size()) * multiplier;
    size_t at = 0;
    for (; s.size() - at >= 8; at += 8) {
        uint64_t chunk;
        std::memcpy(&chunk, s.data() + at, 8);
        h = (h ^ chunk) * multiplier;
        h ^= h >> 29;
    }
    if (at < s.size()) {
        uint64_t chunk = 0;
        std::memcpy(&chunk, s.data() + at, s.size() - at);
        h = (h ^ chunk) * multiplier;
        h ^= h >> 29;
    }
    return h;
}

// The lengths go into the hash, so that texts split elsewhere differ.
uint64_t hash_pair(std::string_view word, std::string_view meaning) {
    return finish(hash_bytes(meaning, hash_bytes(word, 0)));
}

// Whether the stored pair at `pair` ("WORD\0MEANING\0") is word and meaning.
bool pair_is(const char *pair, std::string_view word, std::string_view meaning) {
    const std::string_view stored_word(pair);
    return stored_word == word && std::string_view(pair + stored_word.size() + 1) == meaning;
}

}  // namespace

void TextStore::reserve(size_t pairs) {
    if (slots_.size() < 2 * pairs) resize_lookup(std::bit_ceil(2 * pairs));
}

void TextStore::resize_lookup(size_t slots) {
    std::vector<uint64_t> old = std::move(slots_);
    slots_.assign(slots, 0);
    for (const uint64_t slot : old) {
        if (slot == 0) continue;
        const char *word = pair_at(slot);
        const std::string_view w(word), m(word + w.size() + 1);
        slots_[slot_for(w, m, hash_pair(w, m))] = slot;
    }
}

const char *TextStore::pair_at(uint64_t slot) const {
    const uint64_t place = slot & ((uint64_t{1} << tag_shift) - 1);
    return blocks_[place >> offset_bits].bytes.get() + (place & (block_size - 1));
}

size_t TextStore::slot_for(std::string_view word, std::string_view meaning, uint64_t hash) const {
    const size_t mask = slots_.size() - 1;  // a power of two
    const uint64_t tag = tag_of(hash);
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const uint64_t slot = slots_[at];
        if (slot == 0) return at;
        if (tag_of(slot) != tag) continue;
        if (pair_is(pair_at(slot), word, meaning)) return at;
    }
}

char *TextStore::room(size_t bytes) {
    if (blocks_.empty() || block_size - blocks_.back().used < bytes)
        blocks_.push_back({std::make_unique_for_overwrite<char[]>(block_size), 0});
    return blocks_.back().bytes.get() + blocks_.back().used;
}

uint64_t TextStore::hash(std::string_view word, std::string_view meaning) { return hash_pair(word, meaning); }

void TextStore::prefetch(uint64_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
}

bool TextStore::contains(std::string_view word, std::string_view meaning, uint64_t hash) const {
    return size_ != 0 && slots_[slot_for(word, meaning, hash)] != 0;
}

bool TextStore::add(std::string_view word, std::string_view meaning, uint64_t hash) {
    if (2 * (size_ + 1) > slots_.size()) resize_lookup(std::max<size_t>(16, 2 * slots_.size()));
    const size_t slot = slot_for(word, meaning, hash);
    if (slots_[slot] != 0) return false;
    const size_t bytes = word.size() + meaning.size() + 2;
    char *place = room(bytes);
    std::memcpy(place, word.data(), word.size());
    place[word.size()] = '\0';
    std::memcpy(place + word.size() + 1, meaning.data(), meaning.size());
    place[bytes - 1] = '\0';
    Block &block = blocks_.back();
    slots_[slot] = tag_of(hash) | uint64_t{blocks_.size() - 1} << offset_bits | block.used;
    block.used += bytes;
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
