// The grading of review mode's answers: one rule, for the trainer to call
// and the docs to state.
#include "grading.h"

#include <cstdlib>
#include <memory>
#include <utf8proc.h>
#include <vector>

namespace review {

namespace {

// The characters of `s` after utf8proc's `options`; its bytes, one for
// each, when it is no UTF-8.
std::u32string characters(std::string_view s, utf8proc_option_t options) {
    utf8proc_uint8_t *mapped = nullptr;
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t *>(s.data()), static_cast<utf8proc_ssize_t>(s.size()), &mapped,
                     static_cast<utf8proc_option_t>(options | UTF8PROC_STABLE));
    std::u32string out;
    if (length < 0) {
        for (const char c : s) out.push_back(static_cast<unsigned char>(c));
        return out;
    }
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(mapped, &std::free);
    for (utf8proc_ssize_t at = 0; at < length;) {
        utf8proc_int32_t code = 0;
        at += utf8proc_iterate(mapped + at, length - at, &code);
        out.push_back(static_cast<char32_t>(code));
    }
    return out;
}

// Whether `a` becomes `b` by at most one character put in, left out or changed.
bool within_one_edit(const std::u32string &a, const std::u32string &b) {
    const std::u32string &shorter = a.size() <= b.size() ? a : b, &longer = a.size() <= b.size() ? b : a;
    if (longer.size() - shorter.size() > 1) return false;
    size_t start = 0;
    while (start < shorter.size() && shorter[start] == longer[start]) ++start;
    const size_t skip = longer.size() - shorter.size();  // 1: one left out; 0: one changed
    const size_t from = start + (skip == 0 && start < shorter.size() ? 1 : 0);
    return std::u32string_view(shorter).substr(from) == std::u32string_view(longer).substr(from + skip);
}

}  // namespace

Verdict judge_typed(std::string_view typed, std::string_view stored) {
    if (typed.empty()) return Verdict::wrong;
    constexpr auto composed = UTF8PROC_COMPOSE;
    constexpr auto bare = static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK);
    const std::u32string answer = characters(typed, composed), right = characters(stored, composed);
    if (answer == right) return Verdict::right;
    constexpr size_t shortest_with_a_slip = 3;
    if (characters(typed, bare) == characters(stored, bare) ||
        (right.size() >= shortest_with_a_slip && within_one_edit(answer, right)))
        return Verdict::almost;
    return Verdict::wrong;
}

fsrs::Grade grade_for(Verdict verdict, int choices, double recall) {
    if (verdict == Verdict::wrong) return fsrs::Grade::again;
    if (choices == 0) return verdict == Verdict::almost ? fsrs::Grade::hard : fsrs::Grade::good;
    const double guessed = (1 - recall) / choices;  // the chance of a right pick without recall
    return recall >= guessed ? fsrs::Grade::good : fsrs::Grade::again;
}

}  // namespace review
