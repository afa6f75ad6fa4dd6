// Word-and-meaning pairs kept for an import: packed into large blocks
// ("WORD\0MEANING\0" each), looked up as a pair ignoring case (as
// text::same_ignoring_case compares), walked in the order added.
// A pair costs its bytes and one or two 8-byte slots of an open-addressing
// lookup (filled to three quarters at most), so that a million pairs need
// little more than their texts. A slot holds 32 bits of the pair's hash
// beside its place, so that a lookup reads the texts of a pair only where
// those bits match, and so that the lookup grows without the texts.
#ifndef WORDS_TEXT_STORE_H
#define WORDS_TEXT_STORE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace words {

// Texts hold no zero byte: the store ends each with one.
class TextStore {
public:
    // Room for `pairs` pairs in the lookup, so that it does not grow meanwhile.
    void reserve(size_t pairs);
    // Adds the pair unless it is here already; true when added.
    bool add(std::string_view word, std::string_view meaning) { return add(word, meaning, hash(word, meaning)); }
    bool contains(std::string_view word, std::string_view meaning) const {
        return contains(word, meaning, hash(word, meaning));
    }
    // The same with the pair's hash given. A caller that has the hash early
    // can prefetch() the slot the lookup starts at and do other work while
    // it comes into the cache.
    static uint64_t hash(std::string_view word, std::string_view meaning);
    void prefetch(uint64_t hash) const;
    bool add(std::string_view word, std::string_view meaning, uint64_t hash);
    bool contains(std::string_view word, std::string_view meaning, uint64_t hash) const;
    size_t size() const { return size_; }
    // Calls `take` with each pair's zero-terminated texts, in the order added.
    void each(const std::function<void(const char *word, const char *meaning)> &take) const;

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t used = 0;
    };
    // Room for `bytes` more bytes at the end of the last block.
    char *room(size_t bytes);
    // The first byte of the pair a slot names.
    const char *pair_at(uint64_t slot) const;
    // The slot holding the pair, or the empty slot where it would go.
    size_t slot_for(std::string_view word, std::string_view meaning, uint64_t hash) const;
    // A lookup of `slots` slots (a power of two) holding every pair.
    void resize_lookup(size_t slots);
    // The home slot of a hash, or of the pair a slot holds: the top bits.
    size_t home_of(uint64_t hash_or_slot) const {
        return home_shift_ == 64 ? 0 : static_cast<size_t>(hash_or_slot >> home_shift_);
    }
    // The room the lookup needs for `pairs` pairs, in slots.
    static size_t slots_for(size_t pairs);

    struct FreeSlots {
        void operator()(uint64_t *slots) const;
    };
    std::vector<Block> blocks_;
    std::unique_ptr<uint64_t[], FreeSlots> slots_;  // 0: empty; else hash bits, block and offset of a pair
    size_t slot_count_ = 0;
    int home_shift_ = 64;  // 64 - log2(slot_count_)
    size_t size_ = 0;
};

}  // namespace words

#endif
