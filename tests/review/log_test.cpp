// The review log on real files: its name beside the word table, the records
// that appends leave (read back here, and by every third-party reading
// tool), a log whose fields another tool reordered, records that read as no
// answer, and the fields a table must have to be a log.
#include "log.h"
#include "schedule.h"

#include "readers.h"
#include "table_file.h"
#include "test_support/logged_answers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

using namespace review;
using namespace logged_answers;
using testing_tables::FieldSpec;
using testing_tables::ScratchDir;
using testing_tables::TableSpec;

namespace {

// Days are counted from 1 January 1970. That day is 0 and 1 January 2026 is 20454, so 25 December,
// 358 days later, is 20812. The raw records below spell the same day as 20261225.
constexpr Day christmas_2026 = 20812;

// Just a lower-case ".d" at the end gives way to ".log.d". Other endings, ".D" included, stay in
// the name, so list.dbf and list.d in one directory get separate logs.
TEST(LogPath, StandsBesideTheTable) {
    const std::pair<const char *, const char *> cases[] = {
        {"data.d", "data.log.d"},           {"lists/french.d", "lists/french.log.d"},
        {"words", "words.log.d"},           {"list.dbf", "list.dbf.log.d"},
        {"UPPER.D", "UPPER.D.log.d"},       {"/abs/x.y.d", "/abs/x.y.log.d"},
    };
    for (const auto &[table, log] : cases) EXPECT_EQ(log_path(table), log) << table;
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty directory. The
// path is a name only; tests that check that no file was made rely on nothing being there
// beforehand.
class LogTest : public testing::Test {
protected:
    ScratchDir dir;
    // Must stay declared after dir, because members are initialised in order of declaration and
    // this one uses dir.
    std::string path = (dir / "data.log.d").string();
};

// Chosen for their edges: seconds 0 and 86399 are the first and last of a day, "  LEADING" has
// spaces that must survive padding, and the last answer is right but graded 1, so a reader that
// derives the grade from RIGHT gives a different result. Several tests refer to these by index or
// by count.
const std::vector<Kept> answers{
    {"HAUS", "HOUSE", christmas_2026, 30605, Direction::word_to_meaning, true},
    {"BAUM", "TREE", christmas_2026, 30700, Direction::meaning_to_word, false},
    {"TO RUN", "COURIR", christmas_2026 + 1, 0, Direction::word_to_meaning, false, 1, 0},
    {"  LEADING", "LAST SECOND", christmas_2026 + 1, 86399, Direction::meaning_to_word, true, 2, 0},
    {"HAUS", "HOUSE", christmas_2026 + 2, 10, Direction::word_to_meaning, true, 1, 10, true},
};

// A log as review mode made it before GRADE, CHOICES and AHEAD: its fields,
// and two answers in it.
const std::vector<testing_tables::FieldSpec> six_fields = {
    {"WORD", 'C', 24}, {"MEANING", 'C', 24}, {"DATE", 'D', 8}, {"TIME", 'N', 5}, {"DIRECTION", 'C', 1}, {"RIGHT", 'L', 1}};
// Must match the widths in six_fields one for one, since records are built from these numbers and
// the header from the fields.
const std::vector<int> six_widths = {24, 24, 8, 5, 1, 1};

// An older log reads as multiple choice among five, graded 3 or 1 by RIGHT;
// appended to, it keeps its layout and every record, and answers written
// there read the same way. A blank GRADE and CHOICES read so too, and a
// GRADE or CHOICES out of range leaves the record out.
TEST_F(LogTest, AnOlderLogStillReadsAndTakesAnswersInItsLayout) {
    testing_tables::write_table(path, {.fields = six_fields,
                                       .records = {testing_tables::record(six_widths, {"HAUS", "HOUSE", "20261225", "   10", "W", "T"}),
                                                   testing_tables::record(six_widths, {"BAUM", "TREE", "20261225", "   20", "M", "F"})}});
    auto log = ReviewLog::open(path);
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(log->keeps_grades());
    // Grade 2, no choices and ahead have no field to go to here, so they are dropped. The answer
    // is expected back with the grade RIGHT gives and five choices, like the two records before
    // it.
    append_all(*log, {{"TO RUN", "COURIR", christmas_2026, 30, Direction::word_to_meaning, true, 2, 0, true}});
    EXPECT_EQ(read_all(*log), (std::vector<Kept>{{"HAUS", "HOUSE", christmas_2026, 10, Direction::word_to_meaning, true},
                                                 {"BAUM", "TREE", christmas_2026, 20, Direction::meaning_to_word, false},
                                                 {"TO RUN", "COURIR", christmas_2026, 30, Direction::word_to_meaning, true}}));
    ASSERT_EQ(log->close(), 0);
    DBF d{};
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    // Still six: appending an answer that carries a grade must not add fields to a file that other
    // tools may know by its layout.
    EXPECT_EQ(db_fcount(&d), 6);
    db_close(&d);

    std::vector<testing_tables::FieldSpec> nine_fields = six_fields;
    nine_fields.insert(nine_fields.end(), {{"GRADE", 'N', 1}, {"CHOICES", 'N', 2}, {"AHEAD", 'L', 1}});
    const std::vector<int> widths = {24, 24, 8, 5, 1, 1, 1, 2, 1};
    // The first record leaves the three newer fields blank and reads as grade 3 among 5. The
    // second fails on its GRADE alone, as 0 is a valid count of choices. The third has a valid
    // GRADE and fails on CHOICES, whose text is reported padded to the field's two bytes.
    testing_tables::write_table(path, {.fields = nine_fields,
                                       .records = {testing_tables::record(widths, {"A", "B", "20261225", "    1", "W", "T", " ", "  ", " "}),
                                                   testing_tables::record(widths, {"C", "D", "20261225", "    2", "W", "T", "7", " 0", "F"}),
                                                   testing_tables::record(widths, {"E", "F", "20261225", "    3", "W", "T", "2", "X", "F"})}});
    std::vector<SkippedRecord> skipped;
    auto nine = ReviewLog::open(path);
    ASSERT_NE(nine, nullptr);
    EXPECT_TRUE(nine->keeps_grades());
    EXPECT_EQ(read_all(*nine, &skipped), (std::vector<Kept>{{"A", "B", christmas_2026, 1, Direction::word_to_meaning, true, 3, 5}}));
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].reason, "GRADE \"7\" is not a grade from 1 to 4");
    EXPECT_EQ(skipped[1].reason, "CHOICES \"X \" is not a count of choices");
}

TEST_F(LogTest, ReadsBackEveryAnswerAppended) {
    auto log = ReviewLog::open_or_create(path, 24, 24);
    ASSERT_NE(log, nullptr) << std::strerror(errno);
    EXPECT_EQ(log->count(), 0);
    append_all(*log, answers);
    EXPECT_EQ(log->count(), 5);
    // Read through the handle that wrote them, then again below through a new one, so both the
    // open state and what reached the file are checked.
    EXPECT_EQ(read_all(*log), answers) << "in the open log";
    ASSERT_EQ(log->close(), 0);

    auto again = ReviewLog::open(path);
    ASSERT_NE(again, nullptr) << std::strerror(errno);
    EXPECT_EQ(read_all(*again), answers) << "after opening it again";
}

TEST_F(LogTest, GivesADeckItsAnswers) {
    // The handle is a temporary that ends with this statement, so the log is opened afresh on the
    // next line and the deck is filled from the file.
    append_all(*ReviewLog::open_or_create(path, 24, 24), answers);
    auto log = ReviewLog::open(path);
    ASSERT_NE(log, nullptr);
    // Card 0 is BAUM and card 1 is HAUS, the reverse of their order in the log, so answers have to
    // be matched by text. HAUS takes two answers, BAUM one, and TO RUN and LEADING belong to no
    // card, which makes the two unmatched.
    Deck deck({{"BAUM", "TREE"}, {"HAUS", "HOUSE"}});
    ASSERT_EQ(take_log(*log, deck), 0);
    EXPECT_EQ(deck.card(1, Direction::word_to_meaning).reviews, 2);
    EXPECT_EQ(deck.answers().back().grade, fsrs::Grade::again) << "the grade logged, not RIGHT's";
    EXPECT_EQ(deck.card(0, Direction::meaning_to_word).wrong, 1);
    EXPECT_EQ(deck.unmatched(), 2);
}

TEST_F(LogTest, OpenOrCreateTakesTheLogThereIs) {
    append_all(*ReviewLog::open_or_create(path, 24, 24), {answers[0]});
    // The widths differ from the first call's on purpose: they matter only when a log is made. An
    // existing one is opened with its records kept, so both answers are read back.
    auto log = ReviewLog::open_or_create(path, 30, 30);
    ASSERT_NE(log, nullptr);
    append_all(*log, {answers[1]});
    EXPECT_EQ(read_all(*log), (std::vector<Kept>{answers[0], answers[1]}));
}

TEST_F(LogTest, OpenFindsNoLogWhereThereIsNone) {
    // Cleared first so that a value left by an earlier call cannot satisfy the check on errno.
    errno = 0;
    EXPECT_EQ(ReviewLog::open(path), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(LogTest, CutsTextsToTheTablesWidthsAtAWholeCharacter) {
    auto log = ReviewLog::open_or_create(path, 6, 5);
    ASSERT_NE(log, nullptr);
    // "ÜBUNG" is 6 bytes; "ÄÖÜ" is 6 bytes, of which 5 would cut the Ü.
    append_all(*log, {{"\xc3\x9c" "BUNGEN", "\xc3\x84\xc3\x96\xc3\x9c", christmas_2026, 1, Direction::word_to_meaning, true}});
    const std::vector<Kept> read = read_all(*log);
    ASSERT_EQ(read.size(), 1u);
    // The literal is in two parts because B is a hexadecimal digit and would otherwise be read as
    // part of the escape before it. The appended word has 8 bytes, of which the first 6 fit.
    EXPECT_EQ(read[0].word, "\xc3\x9c" "BUNG");
    // Four bytes remain of the five the field has; the spare byte is padding and is not part of
    // the text read back.
    EXPECT_EQ(read[0].meaning, "\xc3\x84\xc3\x96");
}

TEST_F(LogTest, RefusesAMomentAFieldCannotHold) {
    auto log = ReviewLog::open_or_create(path, 24, 24);
    ASSERT_NE(log, nullptr);
    // The seconds lie just outside 0 to 86399. 86400 would fit the five digits of TIME, so it is
    // refused by value, not by width. The days lie just outside the years 1 to 9999 that an
    // eight-digit date can spell.
    const Moment refused[] = {{christmas_2026, -1}, {christmas_2026, 86400}, {*day_of(9999, 12, 31) + 1, 0}, {*day_of(1, 1, 1) - 1, 0}};
    for (const Moment moment : refused) {
        errno = 0;
        EXPECT_EQ(log->append({"A", "B", moment, Direction::word_to_meaning, true}), -1) << moment.day << " " << moment.second;
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_EQ(log->count(), 0);
    // Opens the same path a second time, to see that no refused answer reached the file either.
    EXPECT_EQ(log->open_or_create(path, 24, 24)->count(), 0);
}

// A batch longer than two pieces, an answer no record can hold in its
// second piece: the answers before it are in the log, on the disk, and
// counted; the rest go in after it with a second batch.
TEST_F(LogTest, AppendsABatchInPiecesAndCountsWhatItRecordedBeforeAFailure) {
    // The fields repeat with different periods (grade every 4, choices every 7, ahead every 5), so
    // a record that is lost, doubled or out of place at the border of two pieces shows in the
    // final comparison.
    std::vector<Kept> kept;
    for (size_t k = 0; k < 2 * append_piece + 5; ++k)
        kept.push_back({"W" + std::to_string(k), "\xc3\x9c" + std::to_string(k), christmas_2026 + static_cast<Day>(k % 3),
                        static_cast<int32_t>(k % 86400), k % 2 ? Direction::meaning_to_word : Direction::word_to_meaning, k % 3 == 0,
                        static_cast<int>(1 + k % 4), static_cast<int>(k % 7), k % 5 == 0});
    std::vector<Answer> batch;
    for (const Kept &a : kept) batch.push_back(answer_of(a));
    // Falls in the second piece as long as a piece holds more than 7 answers. The first piece is
    // then written whole and the second only in part.
    const size_t bad = append_piece + 7;
    // Only the batch is changed; kept still holds a valid answer at this index, which is why it is
    // erased before the last comparison.
    batch[bad].moment.second = 86400;
    auto log = ReviewLog::open_or_create(path, 24, 24);
    ASSERT_NE(log, nullptr);
    int64_t recorded = -1;
    errno = 0;
    EXPECT_EQ(log->append_all(batch, recorded), -1);
    EXPECT_EQ(errno, EINVAL);
    // Indexes start at 0, so the index of the refused answer equals the number of answers before
    // it, and a caller can resume from this count.
    EXPECT_EQ(recorded, static_cast<int64_t>(bad));
    // The first handle is still open here, so the records and their count must be in the file
    // without waiting for close.
    EXPECT_EQ(ReviewLog::open(path)->count(), static_cast<int32_t>(bad)) << "read by another handle";

    // Resumes one past the refused answer. The count is for this call alone, not a running total.
    ASSERT_EQ(log->append_all(std::span(batch).subspan(bad + 1), recorded), 0) << std::strerror(errno);
    EXPECT_EQ(recorded, static_cast<int64_t>(kept.size() - bad - 1));
    // An empty batch succeeds and sets the count to 0, so the figure from the previous call does
    // not linger.
    EXPECT_EQ(log->append_all({}, recorded), 0) << "nothing to append";
    EXPECT_EQ(recorded, 0);
    ASSERT_EQ(log->close(), 0);
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(bad));
    EXPECT_EQ(read_all(*ReviewLog::open(path)), kept);
}

TEST_F(LogTest, RefusesWidthsNoFieldCanHave) {
    // A character field holds 1 to 254 bytes, so 255 is the first width too large. Each of the two
    // widths is also tried bad with the other good.
    for (const auto &[word, meaning] : {std::pair{0, 24}, std::pair{24, 255}, std::pair{-1, -1}}) {
        errno = 0;
        EXPECT_EQ(ReviewLog::open_or_create(path, word, meaning), nullptr) << word << " " << meaning;
        EXPECT_EQ(errno, EINVAL);
    }
    // The widths must be checked before anything is created, or a refused call would leave a file
    // behind that later opens would find.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The fields of a log, widths as they are when made for the trainer's tables.
const std::vector<FieldSpec> log_fields{{"WORD", 'C', 24},  {"MEANING", 'C', 24},  {"DATE", 'D', 8},
                                        {"TIME", 'N', 5},   {"DIRECTION", 'C', 1}, {"RIGHT", 'L', 1}};
// Keep in step with log_fields above: rec pads each text to these widths, and the padding shows in
// the expected messages.
const std::vector<int> log_widths{24, 24, 8, 5, 1, 1};

TEST_F(LogTest, SkipsRecordsThatHoldNoAnswerAndSaysWhy) {
    const auto rec = [](const std::vector<std::string> &texts) { return testing_tables::record(log_widths, texts); };
    // Each rejected record has one thing wrong, so its message is certain. Record 8 shows that
    // lower-case m and y and a left-aligned 0 are accepted, and record 9 that an unknown RIGHT
    // reads as wrong instead of being skipped. The last repeats the first with a deletion mark, so
    // only the mark can keep it out.
    testing_tables::write_table(path, {.fields = log_fields,
                                       .records = {rec({"HAUS", "HOUSE", "20261225", "  300", "W", "T"}),
                                                   rec({"BAUM", "TREE", "20261301", "  300", "W", "T"}),
                                                   rec({"BAUM", "TREE", "", "  300", "W", "T"}),
                                                   rec({"BAUM", "TREE", "20261225", "  3x0", "W", "T"}),
                                                   rec({"BAUM", "TREE", "20261225", "86400", "W", "T"}),
                                                   rec({"BAUM", "TREE", "20261225", "", "W", "T"}),
                                                   rec({"BAUM", "TREE", "20261225", "  300", "X", "T"}),
                                                   rec({"KATZE", "CAT", "20240229", "0", "m", "y"}),
                                                   rec({"HUND", "DOG", "20240229", "    7", "W", "?"}),
                                                   testing_tables::record(log_widths, {"HAUS", "HOUSE", "20261225", "  300", "W", "T"}, '*')},
                                       .end_mark = true});
    auto log = ReviewLog::open(path);
    ASSERT_NE(log, nullptr) << std::strerror(errno);
    std::vector<SkippedRecord> skipped;
    EXPECT_EQ(read_all(*log, &skipped),
              (std::vector<Kept>{{"HAUS", "HOUSE", christmas_2026, 300, Direction::word_to_meaning, true},
                                 {"KATZE", "CAT", 19782, 0, Direction::meaning_to_word, true},
                                 {"HUND", "DOG", 19782, 7, Direction::word_to_meaning, false}}));
    // Records are numbered from 1, as their order in the table above, and the field's text is
    // quoted at full width: an empty DATE appears as eight spaces.
    const std::vector<std::pair<int32_t, std::string>> expected{
        {2, "DATE \"20261301\" is not a date"},        {3, "DATE \"        \" is not a date"},
        {4, "TIME \"  3x0\" is not a second of the day"}, {5, "TIME \"86400\" is not a second of the day"},
        {6, "TIME \"     \" is not a second of the day"}, {7, "DIRECTION \"X\" is neither W nor M"},
        {10, "marked deleted"}};
    // Has to stop the test on a mismatch, because the loop indexes both lists by the same
    // position.
    ASSERT_EQ(skipped.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(skipped[i].record, expected[i].first);
        EXPECT_EQ(skipped[i].reason, expected[i].second);
    }
}

TEST_F(LogTest, ReadsAndWritesFieldsByTheirNamesInAnotherToolsOrder) {
    // As a spreadsheet might save it: other order, lower-case names, wider
    // fields, and a column of its own.
    testing_tables::write_table(path, {.fields = {{"right", 'L', 1}, {"NOTE", 'C', 10}, {"Time", 'N', 6},
                                                  {"DIRECTION", 'C', 2}, {"date", 'D', 8}, {"MEANING", 'C', 30},
                                                  {"WORD", 'C', 30}},
                                       .records = {testing_tables::record({1, 10, 6, 2, 8, 30, 30},
                                                                          {"F", "mine", "    12", "M", "20261225", "TREE", "BAUM"})}});
    auto log = ReviewLog::open(path);
    ASSERT_NE(log, nullptr) << std::strerror(errno);
    // Written by the same lookup of names as the read, so each value must land in its own column
    // although none stands where a new log would have it.
    append_all(*log, {answers[0]});
    EXPECT_EQ(read_all(*log), (std::vector<Kept>{{"BAUM", "TREE", christmas_2026, 12, Direction::meaning_to_word, false},
                                                 answers[0]}));
}

TEST_F(LogTest, SaysWhyAFileIsNoTable) {
    testing_tables::write_file(path, "not a table at all");
    // Default arguments are lost when calling through a function pointer, so all three are passed
    // here, whereas other tests call open with fewer.
    for (const auto open : {&ReviewLog::open, &ReviewLog::open_to_read}) {
        std::vector<std::string> problems;
        // Cleared in each round, or the EINVAL of the first function would pass for the second's.
        errno = 0;
        EXPECT_EQ(open(path, &problems, {}), nullptr);
        EXPECT_EQ(errno, EINVAL);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_TRUE(problems[0].starts_with("not a dBASE III table (")) << problems[0];
    }
}

// An empty list of problems means the table is a log and must open; otherwise the messages are
// expected in exactly this order.
struct FieldCase {
    const char *name;
    std::vector<FieldSpec> fields;
    std::vector<std::string> problems;
};

// GoogleTest finds this by the type of its argument and uses it in failure messages; without it a
// case would be shown as raw bytes.
void PrintTo(const FieldCase &c, std::ostream *out) {
    *out << c.name;
}

// Works on a copy, so log_fields stays intact for the other cases. The index follows its order: 0
// is WORD, 2 DATE, 3 TIME and 5 RIGHT.
std::vector<FieldSpec> log_fields_with(size_t at, FieldSpec replaced) {
    std::vector<FieldSpec> fields = log_fields;
    fields[at] = replaced;
    return fields;
}

class LogFieldChecks : public testing::TestWithParam<FieldCase> {};

TEST_P(LogFieldChecks, ReportWhatATableLacks) {
    const FieldCase &c = GetParam();
    ScratchDir dir;
    const std::string path = (dir / "t.log.d").string();
    testing_tables::write_table(path, {.fields = c.fields});

    DBF d{};
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    // The check is called directly on the table first, then through open below; both must give the
    // same list, so open neither drops nor adds a message.
    EXPECT_EQ(log_field_problems(&d), c.problems);
    db_close(&d);

    std::vector<std::string> problems;
    errno = 0;
    const bool opened = ReviewLog::open(path, &problems) != nullptr;
    EXPECT_EQ(opened, c.problems.empty());
    EXPECT_EQ(problems, c.problems);
    // errno means something only after a failure, so it is not looked at when the log opened.
    if (!opened) {
        EXPECT_EQ(errno, EINVAL);
    }
}

// ALog has no GRADE, CHOICES or AHEAD and still gives no problem, so those fields are optional. A
// TIME of 4 digits ends at 9999 and could not hold 86399, hence the least width of 5. The names
// become parts of test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Tables, LogFieldChecks,
    testing::Values(
        FieldCase{"ALog", log_fields, {}},
        FieldCase{"AWordTable", {{"WORD", 'C', 24}, {"MEANING", 'C', 24}},
                  {"no field DATE", "no field TIME", "no field DIRECTION", "no field RIGHT"}},
        FieldCase{"TimeAsText", log_fields_with(3, {"TIME", 'C', 5}), {"field TIME is C, not N"}},
        FieldCase{"DateAsText", log_fields_with(2, {"DATE", 'C', 8}), {"field DATE is C, not D"}},
        FieldCase{"RightAsNumber", log_fields_with(5, {"RIGHT", 'N', 1}), {"field RIGHT is N, not L"}},
        FieldCase{"TimeTooNarrow", log_fields_with(3, {"TIME", 'N', 4}), {"field TIME is 4 bytes wide, fewer than 5"}},
        FieldCase{"NoWord", log_fields_with(0, {"WORT", 'C', 24}), {"no field WORD"}}),
    [](const auto &c) { return std::string(c.param.name); });

// Every third-party reading tool sees the answers, whatever form it gives
// a number, a date or a logical in.
class LogReadByTools : public testing::TestWithParam<interop::Reader> {};

TEST_P(LogReadByTools, SeesEveryAnswer) {
    const interop::Reader &reader = GetParam();
    REQUIRE_PEER(*reader.peer);
    ScratchDir dir;
    const std::filesystem::path path = dir / "data.log.d";
    {
        // The block ends the handle's life before the file is copied, so the tools get the log as
        // it is left after use.
        auto log = ReviewLog::open_or_create(path.string(), 24, 24);
        ASSERT_NE(log, nullptr);
        append_all(*log, answers);
    }
    // Some tools find a table only by the extension ".dbf", as they do a word table.
    const std::filesystem::path named = dir / "log.dbf";
    std::filesystem::copy_file(path, named);
    // The reader takes a list of files and gives one set of rows for each, hence the check for a
    // single set before the first is compared.
    const std::vector<interop::Rows> read = reader.read({named});
    ASSERT_EQ(read.size(), 1u);
    expect_read_as(read[0], answers);
}

INSTANTIATE_TEST_SUITE_P(Tools, LogReadByTools, testing::ValuesIn(interop::readers()), interop::reader_name);

}  // namespace
