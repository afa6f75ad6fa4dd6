// Answers of a review log as the tests write and read them: each with texts
// of its own, comparable as a whole, appended and read back through the
// review log's calls; and a word table with a log beside it. For test
// binaries that link the review layer.
#ifndef TESTS_TEST_SUPPORT_LOGGED_ANSWERS_H
#define TESTS_TEST_SUPPORT_LOGGED_ANSWERS_H

#include "log.h"
#include "table_file.h"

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
    int grade = 0;  // 0: the grade `right` gives, 3 or 1
    int choices = review::most_choices_before;
    bool ahead = false;
    int effective_grade() const { return grade != 0 ? grade : right ? 3 : 1; }
    bool operator==(const Kept &o) const {
        return word == o.word && meaning == o.meaning && day == o.day && second == o.second && direction == o.direction &&
               right == o.right && effective_grade() == o.effective_grade() && choices == o.choices && ahead == o.ahead;
    }
};

inline std::ostream &operator<<(std::ostream &out, const Kept &a) {
    return out << "{" << a.word << " / " << a.meaning << ", " << a.day << " " << a.second << ", "
               << (a.direction == review::Direction::word_to_meaning ? "W" : "M") << ", "
               << (a.right ? "right" : "wrong") << ", grade " << a.effective_grade() << ", " << a.choices << " choices"
               << (a.ahead ? ", ahead" : "") << "}";
}

inline review::Answer answer_of(const Kept &a) {
    return {a.word,
            a.meaning,
            {a.day, a.second},
            a.direction,
            a.right,
            static_cast<uint8_t>(a.grade),
            static_cast<uint8_t>(a.choices),
            a.ahead};
}

inline std::vector<Kept> read_all(review::ReviewLog &log, std::vector<review::SkippedRecord> *skipped = nullptr) {
    std::vector<Kept> answers;
    EXPECT_EQ(log.read([&](const review::Answer &a) {
        answers.push_back({std::string(a.word), std::string(a.meaning), a.moment.day, a.moment.second, a.direction, a.right,
                           a.grade, a.choices, a.ahead});
    }, skipped), 0);
    return answers;
}

inline void append_all(review::ReviewLog &log, const std::vector<Kept> &answers) {
    for (const Kept &a : answers) ASSERT_EQ(log.append(answer_of(a)), 0) << a << ": " << std::strerror(errno);
}

// Fails the test unless `rows`, a third-party tool's reading of a log (a
// row of field texts per record, in the log's field order), holds `answers`,
// whatever form the tool gives a number, a date or a logical in.
inline void expect_read_as(const std::vector<std::vector<std::string>> &rows, const std::vector<Kept> &answers) {
    const auto trimmed = [](const std::string &text) {
        const size_t start = text.find_first_not_of(' '), end = text.find_last_not_of(' ');
        return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
    };
    const auto digits_of = [](const std::string &text) {
        std::string digits;
        for (char c : text)
            if (c >= '0' && c <= '9') digits.push_back(c);
        return digits;
    };
    ASSERT_EQ(rows.size(), answers.size());
    for (size_t r = 0; r < answers.size(); ++r) {
        const std::vector<std::string> &row = rows[r];
        ASSERT_EQ(row.size(), 9u) << "record " << r + 1;
        const Kept &a = answers[r];
        EXPECT_EQ(trimmed(row[0]), trimmed(a.word)) << "record " << r + 1;
        EXPECT_EQ(trimmed(row[1]), a.meaning) << "record " << r + 1;
        EXPECT_EQ(digits_of(row[2]), review::yyyymmdd(a.day)) << "record " << r + 1;
        EXPECT_EQ(digits_of(row[3]), std::to_string(a.second)) << "record " << r + 1;
        EXPECT_EQ(trimmed(row[4]), a.direction == review::Direction::word_to_meaning ? "W" : "M") << "record " << r + 1;
        EXPECT_EQ(!row[5].empty() && std::string("TtYy1").find(row[5][0]) != std::string::npos, a.right)
            << "record " << r + 1 << ": RIGHT read as \"" << row[5] << "\"";
        EXPECT_EQ(digits_of(row[6]), std::to_string(a.effective_grade())) << "record " << r + 1;
        EXPECT_EQ(digits_of(row[7]), std::to_string(a.choices)) << "record " << r + 1;
        EXPECT_EQ(!row[8].empty() && std::string("TtYy1").find(row[8][0]) != std::string::npos, a.ahead)
            << "record " << r + 1 << ": AHEAD read as \"" << row[8] << "\"";
    }
}

// Makes the review log `path` with texts `word_width` and `meaning_width`
// bytes wide, holding `answers`.
inline void write_log(const std::string &path, int word_width, int meaning_width, const std::vector<Kept> &answers) {
    auto log = review::ReviewLog::open_or_create(path, word_width, meaning_width);
    ASSERT_NE(log, nullptr) << path << ": " << std::strerror(errno);
    append_all(*log, answers);
}

// The answers the review log `path` holds; none when it cannot be opened.
inline std::vector<Kept> read_log(const std::string &path) {
    auto log = review::ReviewLog::open_to_read(path);
    return log ? read_all(*log) : std::vector<Kept>{};
}

// A word table "t.d" of two 24-byte fields holding `pairs`, with the end
// mark, and beside it the review log "t.log.d" of `log_width`-byte texts
// holding `answers`: a table and the log review mode made for it while its
// fields were narrower, as the commands that carry the log along with the
// table (widen, fix) meet them.
class TableWithALog : public testing::Test {
protected:
    void write(const std::vector<std::pair<std::string, std::string>> &pairs, const std::vector<Kept> &answers, int log_width = 8) {
        std::vector<std::string> records;
        for (const auto &[word, meaning] : pairs) records.push_back(testing_tables::record({24, 24}, {word, meaning}));
        testing_tables::write_table(dir / "t.d", {{{"WORD", 'C', 24}, {"MEANING", 'C', 24}}, records, true});
        write_log(dir / "t.log.d", log_width, log_width, answers);
    }
    std::vector<Kept> logged() const { return read_log(dir / "t.log.d"); }

    const review::Day today = *review::day_of(2026, 12, 25);
    testing_tables::ScratchDir dir;
};

}  // namespace logged_answers

#endif
