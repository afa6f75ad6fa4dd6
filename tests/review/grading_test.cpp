// The grading of review mode's answers: typed answers judged against the
// stored text (right, almost, wrong), and the grade each verdict gives the
// memory model, a right pick among choices taken for a guess where a guess
// is the likelier cause.
#include "grading.h"

#include <gtest/gtest.h>

#include <string>

using namespace review;

namespace {

struct TypedCase {
    const char *name;
    std::string typed, stored;
    Verdict verdict;
    friend void PrintTo(const TypedCase &c, std::ostream *os) { *os << c.name; }
};

class TypedAnswers : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedAnswers, AreJudgedAgainstTheStoredText) {
    EXPECT_EQ(judge_typed(GetParam().typed, GetParam().stored), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TypedAnswers,
    testing::Values(TypedCase{"Equal", "HOUSE", "HOUSE", Verdict::right},
                    TypedCase{"EqualNonAscii", "\xC3\x89T\xC3\x89", "\xC3\x89T\xC3\x89", Verdict::right},
                    // E + U+0301 typed, É stored.
                    TypedCase{"DecomposedAgainstComposed", "E\xCC\x81T\xC3\x89", "\xC3\x89T\xC3\x89", Verdict::right},
                    TypedCase{"AccentsLeftOut", "ETE", "\xC3\x89T\xC3\x89", Verdict::almost},
                    TypedCase{"AnotherAccent", "\xC3\x88T\xC3\x89", "\xC3\x89T\xC3\x89", Verdict::almost},
                    TypedCase{"OneLetterChanged", "HOUZE", "HOUSE", Verdict::almost},
                    TypedCase{"OneLetterLeftOut", "HOSE", "HOUSE", Verdict::almost},
                    TypedCase{"OneLetterPutIn", "HOUSSE", "HOUSE", Verdict::almost},
                    TypedCase{"OneNonAsciiLetterChanged", "STRA\xC3\x9F" "X", "STRA\xC3\x9F" "E", Verdict::almost},
                    TypedCase{"TwoLettersOff", "HOZSA", "HOUSE", Verdict::wrong},
                    TypedCase{"TwoLettersSwapped", "HOUES", "HOUSE", Verdict::wrong},
                    TypedCase{"AShortWordMustBeExact", "OX", "OR", Verdict::wrong},
                    TypedCase{"Empty", "", "HOUSE", Verdict::wrong},
                    TypedCase{"NotUtf8ByBytes", "H\xE9T", "H\xE9T", Verdict::right}),
    [](const testing::TestParamInfo<TypedCase> &c) { return std::string(c.param.name); });

TEST(Grades, OfTypedAnswersFollowTheVerdict) {
    EXPECT_EQ(grade_for(Verdict::right, 0, 0), fsrs::Grade::good) << "typed right on a new word is recall";
    EXPECT_EQ(grade_for(Verdict::almost, 0, 0.9), fsrs::Grade::hard);
    EXPECT_EQ(grade_for(Verdict::wrong, 0, 0.9), fsrs::Grade::again);
}

// With k choices a right pick is recall more likely than a guess when
// R >= (1 - R) / k, that is R >= 1 / (k + 1): 1/6 for five choices, 1/3
// for two.
TEST(Grades, OfARightPickTellAGuessFromRecall) {
    EXPECT_EQ(grade_for(Verdict::right, 5, 0), fsrs::Grade::again) << "a word never asked is not yet known";
    EXPECT_EQ(grade_for(Verdict::right, 5, 0.9), fsrs::Grade::good);
    EXPECT_EQ(grade_for(Verdict::right, 5, 0.17), fsrs::Grade::good);
    EXPECT_EQ(grade_for(Verdict::right, 5, 0.16), fsrs::Grade::again);
    EXPECT_EQ(grade_for(Verdict::right, 2, 0.34), fsrs::Grade::good);
    EXPECT_EQ(grade_for(Verdict::right, 2, 0.32), fsrs::Grade::again);
    EXPECT_EQ(grade_for(Verdict::wrong, 5, 0.9), fsrs::Grade::again);
}

}  // namespace
