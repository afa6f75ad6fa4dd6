// Answers of a review log as the tests write and read them: each with texts
// of its own, comparable as a whole, appended and read back through the
// review log's calls. For test binaries that link the review layer.
#ifndef TESTS_TEST_SUPPORT_LOGGED_ANSWERS_H
#define TESTS_TEST_SUPPORT_LOGGED_ANSWERS_H

#include "log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace logged_answers {

struct Kept {
    std::string word;
    std::string meaning;
    review::Day day;
    int32_t second;
    review::Direction direction;
    bool right;
    bool operator==(const Kept &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Kept &a) {
    return out << "{" << a.word << " / " << a.meaning << ", " << a.day << " " << a.second << ", "
               << (a.direction == review::Direction::word_to_meaning ? "W" : "M") << ", "
               << (a.right ? "right" : "wrong") << "}";
}

inline review::Answer answer_of(const Kept &a) {
    return {a.word, a.meaning, {a.day, a.second}, a.direction, a.right};
}

inline std::vector<Kept> read_all(review::ReviewLog &log, std::vector<review::SkippedRecord> *skipped = nullptr) {
    std::vector<Kept> answers;
    EXPECT_EQ(log.read([&](const review::Answer &a) {
        answers.push_back({std::string(a.word), std::string(a.meaning), a.moment.day, a.moment.second, a.direction, a.right});
    }, skipped), 0);
    return answers;
}

inline void append_all(review::ReviewLog &log, const std::vector<Kept> &answers) {
    for (const Kept &a : answers) ASSERT_EQ(log.append(answer_of(a)), 0) << a << ": " << std::strerror(errno);
}

}  // namespace logged_answers

#endif
