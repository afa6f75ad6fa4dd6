// The one index of (word, meaning) pairs: the pairs of an import, the words
// of review mode's deck, the pairs a review log holds that a table does not.
// Each pair is kept once, numbered in the order added (from 0), packed into
// large blocks (its number and sizes, then "WORD\0MEANING\0"), looked up as
// a pair (byte for byte, or ignoring case as an import compares) and
// walked in that order. A pair costs its bytes, ten more, and one or two
// 8-byte slots of an open-addressing lookup (filled to three quarters at
// most), so that a million pairs need little more than their texts. A slot
// holds 32 bits of the pair's hash beside its place, so that a lookup reads
// the texts of a pair only where those bits match, and so that the lookup
// grows without the texts.
#ifndef WORDTABLE_PAIR_INDEX_H
#define WORDTABLE_PAIR_INDEX_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace wordtable {

// How an index tells pairs apart: by their bytes, or ignoring case as
// text::same_ignoring_case compares (STRAßE is STRASSE), as an import finds
// the pairs a table or the list holds already.
enum class PairMatch { exact, ignoring_case };

// Texts hold no zero byte: the index ends each with one.
class PairIndex {
public:
    explicit PairIndex(PairMatch match = PairMatch::exact) : match_(match) {}

    // Where `insert` left a pair: its number, and whether it was new.
    struct Inserted {
        uint32_t number;
        bool added;
    };

    // Room for `pairs` pairs in the lookup, so that it does not grow meanwhile.
    void reserve(size_t pairs);
    // Adds the pair unless it is here already; true when added.
    bool add(std::string_view word, std::string_view meaning) { return add(word, meaning, hash(word, meaning, match_)); }
    bool contains(std::string_view word, std::string_view meaning) const {
        return contains(word, meaning, hash(word, meaning, match_));
    }
    // The pair's number, or -1 when it is not here.
    int64_t find(std::string_view word, std::string_view meaning) const {
        return find(word, meaning, hash(word, meaning, match_));
    }
    // The same with the pair's hash given, made with the index's matching.
    // A caller that has the hash early can prefetch() the slot the lookup
    // starts at and do other work while it comes into the cache.
    // prefetch_pair() then asks for the texts of the pair in that slot,
    // once the slot has come.
    static uint64_t hash(std::string_view word, std::string_view meaning, PairMatch match = PairMatch::exact);
    void prefetch(uint64_t hash) const;
    void prefetch_pair(uint64_t hash) const;
    Inserted insert(std::string_view word, std::string_view meaning, uint64_t hash);
    bool add(std::string_view word, std::string_view meaning, uint64_t hash) { return insert(word, meaning, hash).added; }
    bool contains(std::string_view word, std::string_view meaning, uint64_t hash) const {
        return find(word, meaning, hash) >= 0;
    }
    int64_t find(std::string_view word, std::string_view meaning, uint64_t hash) const;
    // The number of the pair in the slot a lookup of `hash` starts at, when
    // that slot's hash bits match, its texts not compared; -1 otherwise. For
    // asking the memory ahead of a lookup for what the number leads to.
    int64_t likely_number(uint64_t hash) const;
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
    // The first byte of the pair a slot names: its number.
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
    PairMatch match_;
    std::vector<Block> blocks_;
    std::unique_ptr<uint64_t[], FreeSlots> slots_;  // 0: empty; else hash bits, block and offset of a pair
    size_t slot_count_ = 0;
    int home_shift_ = 64;  // 64 - log2(slot_count_)
    size_t size_ = 0;
};

}  // namespace wordtable

#endif
