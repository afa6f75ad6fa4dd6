// The grade the memory model takes for an answer of review mode. A typed
// answer is graded by how near it came; a right pick among k choices may be
// a guess, which the model must not take for recall: the chance of a right
// pick is R + (1 - R) / k for a card of predicted recall R, and the share of
// it that is recall, R / (R + (1 - R) / k), decides.
#ifndef REVIEW_GRADING_H
#define REVIEW_GRADING_H

#include "fsrs.h"

#include <string_view>

namespace review {

// What the learner's answer was: wrong (a typed "I don't know" too),
// almost right (typed only), or right.
enum class Verdict { wrong, almost, right };

// A typed answer against the text stored, both UTF-8 and upper case as
// word entry stores them, trailing spaces dropped: right when equal in
// normal form C; almost when equal once the marks are taken off the letters
// (E for É, an accent forgotten or wrong), or, for a stored text of three
// characters or more, one edit away (a character put in, left out or
// changed); wrong otherwise, and always for an empty answer (I don't know).
// Texts that are not UTF-8 are compared byte by byte.
Verdict judge_typed(std::string_view typed, std::string_view stored);

// The grade for `verdict` on a question of `choices` choices (0: typed) of
// a card whose predicted recall is `recall` (0 for a card never asked).
// Wrong is Again (1); a typed answer almost right is Hard (2), right is Good
// (3). A right pick is Good when recall, rather than a guess, more likely
// than not made it, R / (R + (1 - R) / k) >= 1/2; else Again, not yet
// known: always so for a word never asked.
fsrs::Grade grade_for(Verdict verdict, int choices, double recall);

}  // namespace review

#endif
