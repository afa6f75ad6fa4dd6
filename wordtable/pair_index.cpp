// The pair index: pairs packed into blocks after their number and sizes,
// slots of hash bits and places, multiply-and-fold hashing.
#include "pair_index.h"

#include "large_room.h"
#include "text.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

namespace wordtable {
namespace {

// Every pair fits a block: texts are at most a field wide (255 bytes).
constexpr int offset_bits = 20;
constexpr size_t block_size = size_t{1} << offset_bits;
// A slot: the hash's top 32 bits, the block's index, the pair's offset in
// its block plus one (so that no used slot is 0). A pair's home slot is
// given by the hash's top bits as well, so that the lookup grows from the
// slots alone, without the texts, and its slots move in order.
constexpr int block_bits = 12;  // at most 4 GiB of texts
constexpr size_t most_blocks = size_t{1} << block_bits;
constexpr int tag_shift = offset_bits + block_bits;
constexpr uint64_t place_mask = (uint64_t{1} << tag_shift) - 1;
static_assert(tag_shift == 32, "a tag of 32 bits: home slots of lookups up to 2^32 slots");

uint64_t tag_of(uint64_t hash) { return hash & ~place_mask; }

// Multiply-and-fold hashing, eight bytes at a time; its last step is
// MurmurHash3's finalizer, so that every input bit reaches the high bits
// that the home slot and the tag take.
constexpr uint64_t multiplier = 0x9E3779B97F4A7C15U;

uint64_t finish(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDU;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53U;
    return h ^ h >> 33;
}

// The bit that tells ASCII upper and lower case apart, in every byte: left
// out of the hash, so that texts equal but for the case of ASCII letters
// hash alike.
constexpr uint64_t case_bits = 0x2020202020202020U;

// The hash of `s` after `h`; `bytes` gets every byte of `s` or-ed in, so
// that the caller learns whether the text is ASCII in the same pass.
uint64_t hash_bytes(std::string_view s, uint64_t h, uint64_t &bytes) {
    h = (h ^ s.size()) * multiplier;
    size_t at = 0;
    for (; s.size() - at >= 8; at += 8) {
        uint64_t chunk;
        std::memcpy(&chunk, s.data() + at, 8);
        bytes |= chunk;
        h = (h ^ (chunk & ~case_bits)) * multiplier;
        h ^= h >> 29;
    }
    if (at < s.size()) {
        uint64_t chunk = 0;  // the last bytes, little-endian; a loop, not a call of memcpy with a varying size
        for (size_t k = at; k < s.size(); ++k) chunk |= uint64_t{static_cast<unsigned char>(s[k])} << (8 * (k - at));
        bytes |= chunk;
        h = (h ^ (chunk & ~case_bits)) * multiplier;
        h ^= h >> 29;
    }
    return h;
}

// A text hashed for `match`: ASCII as it is (its case bits are left out),
// other texts folded first when case is ignored, so that texts the same
// ignoring case hash alike.
uint64_t hash_text(std::string_view s, uint64_t h, PairMatch match) {
    constexpr uint64_t high_bits = 0x8080808080808080U;
    uint64_t bytes = 0;
    const uint64_t hashed = hash_bytes(s, h, bytes);
    if (match == PairMatch::exact || (bytes & high_bits) == 0) return hashed;
    thread_local std::string folded;  // room reused from text to text, a thread's own
    folded.clear();
    text::append_fold_case(s, folded);
    return hash_bytes(folded, h, bytes);
}

// The lengths go into the hash, so that texts split elsewhere differ.
uint64_t hash_pair(std::string_view word, std::string_view meaning, PairMatch match) {
    return finish(hash_text(meaning, hash_text(word, 0, match), match));
}

// Before a pair's texts: its number (4 bytes), then the sizes of its word
// and its meaning (2 bytes each), so that a lookup compares sizes first and
// measures nothing.
struct PairHead {
    uint32_t number;
    uint16_t word_size, meaning_size;
};
constexpr size_t head_size = sizeof(PairHead);
static_assert(head_size == 8);

PairHead head_at(const char *pair) {
    PairHead head;
    std::memcpy(&head, pair, head_size);
    return head;
}

uint32_t number_at(const char *pair) { return head_at(pair).number; }

// Whether the stored pair at `pair` (its head, "WORD\0MEANING\0") is word
// and meaning, as `match` compares.
bool pair_is(const char *pair, std::string_view word, std::string_view meaning, PairMatch match) {
    const PairHead head = head_at(pair);
    const std::string_view held_word(pair + head_size, head.word_size);
    const std::string_view held_meaning(pair + head_size + head.word_size + 1, head.meaning_size);
    if (match == PairMatch::ignoring_case)
        return text::same_ignoring_case(held_word, word) && text::same_ignoring_case(held_meaning, meaning);
    return held_word == word && held_meaning == meaning;  // the sizes first
}

}  // namespace

size_t PairIndex::slots_for(size_t pairs) { return std::bit_ceil(std::max<size_t>(16, pairs + pairs / 3 + 1)); }

void PairIndex::reserve(size_t pairs) {
    if (slot_count_ < slots_for(pairs)) resize_lookup(slots_for(pairs));
}

void PairIndex::FreeSlots::operator()(uint64_t *slots) const { std::free(slots); }

// The lookup is filled anew from the old slots, read in order: a slot holds
// the bits of its home, and old slots in order go to new homes in order.
void PairIndex::resize_lookup(size_t slots) {
    const size_t bytes = slots * sizeof(uint64_t);
    void *room = large_room(bytes);  // on huge pages: its scattered reads miss the address cache less often
    if (room == nullptr) throw std::bad_alloc();
    std::memset(room, 0, bytes);
    std::unique_ptr<uint64_t[], FreeSlots> old(static_cast<uint64_t *>(room));
    std::swap(old, slots_);
    const size_t old_count = slot_count_;
    slot_count_ = slots;
    home_shift_ = 64 - std::countr_zero(slots);
    const size_t mask = slots - 1;
    for (size_t k = 0; k < old_count; ++k) {
        if (old[k] == 0) continue;
        size_t at = home_of(old[k]);
        while (slots_[at] != 0) at = (at + 1) & mask;  // every pair is there once: no texts compared
        slots_[at] = old[k];
    }
}

const char *PairIndex::pair_at(uint64_t slot) const {
    const uint64_t place = slot & place_mask;
    return blocks_[place >> offset_bits].bytes.get() + (place & (block_size - 1)) - 1;
}

size_t PairIndex::slot_for(std::string_view word, std::string_view meaning, uint64_t hash) const {
    const size_t mask = slot_count_ - 1;  // a power of two
    const uint64_t tag = tag_of(hash);
    for (size_t at = home_of(hash);; at = (at + 1) & mask) {
        const uint64_t slot = slots_[at];
        if (slot == 0) return at;
        if (tag_of(slot) != tag) continue;
        if (pair_is(pair_at(slot), word, meaning, match_)) return at;
    }
}

char *PairIndex::room(size_t bytes) {
    if (blocks_.empty() || block_size - blocks_.back().used < bytes) {
        if (blocks_.size() == most_blocks) throw std::bad_alloc();  // more than a slot can name
        blocks_.push_back({std::make_unique_for_overwrite<char[]>(block_size), 0});
    }
    return blocks_.back().bytes.get() + blocks_.back().used;
}

uint64_t PairIndex::hash(std::string_view word, std::string_view meaning, PairMatch match) {
    return hash_pair(word, meaning, match);
}

void PairIndex::prefetch(uint64_t hash) const {
    if (slot_count_ != 0) __builtin_prefetch(&slots_[home_of(hash)]);
}

void PairIndex::prefetch_pair(uint64_t hash) const {
    if (slot_count_ == 0) return;
    const uint64_t slot = slots_[home_of(hash)];  // most lookups end at their home slot
    if (slot != 0 && tag_of(slot) == tag_of(hash)) __builtin_prefetch(pair_at(slot));
}

int64_t PairIndex::likely_number(uint64_t hash) const {
    if (slot_count_ == 0) return -1;
    const uint64_t slot = slots_[home_of(hash)];
    return slot != 0 && tag_of(slot) == tag_of(hash) ? int64_t{number_at(pair_at(slot))} : -1;
}

int64_t PairIndex::find(std::string_view word, std::string_view meaning, uint64_t hash) const {
    if (size_ == 0) return -1;
    const uint64_t slot = slots_[slot_for(word, meaning, hash)];
    return slot == 0 ? -1 : int64_t{number_at(pair_at(slot))};
}

PairIndex::Inserted PairIndex::insert(std::string_view word, std::string_view meaning, uint64_t hash) {
    if (slots_for(size_ + 1) > slot_count_) resize_lookup(slots_for(size_ + 1));
    const size_t slot = slot_for(word, meaning, hash);
    if (slots_[slot] != 0) return {number_at(pair_at(slots_[slot])), false};
    // More than a number or a size can name (texts are at most a field wide).
    if (size_ == UINT32_MAX || word.size() > UINT16_MAX || meaning.size() > UINT16_MAX) throw std::bad_alloc();
    const PairHead head{static_cast<uint32_t>(size_), static_cast<uint16_t>(word.size()), static_cast<uint16_t>(meaning.size())};
    const size_t bytes = head_size + word.size() + meaning.size() + 2;
    char *place = room(bytes);
    std::memcpy(place, &head, head_size);
    place += head_size;
    std::memcpy(place, word.data(), word.size());
    place[word.size()] = '\0';
    std::memcpy(place + word.size() + 1, meaning.data(), meaning.size());
    place[word.size() + 1 + meaning.size()] = '\0';
    Block &block = blocks_.back();
    slots_[slot] = tag_of(hash) | uint64_t{blocks_.size() - 1} << offset_bits | (block.used + 1);
    block.used += bytes;
    ++size_;
    return {head.number, true};
}

void PairIndex::each(const std::function<void(const char *, const char *)> &take) const {
    for (const Block &block : blocks_) {
        for (size_t at = 0; at < block.used;) {
            const PairHead head = head_at(block.bytes.get() + at);
            const char *word = block.bytes.get() + at + head_size;
            const char *meaning = word + head.word_size + 1;
            take(word, meaning);
            at += head_size + head.word_size + head.meaning_size + 2;
        }
    }
}

}  // namespace wordtable
