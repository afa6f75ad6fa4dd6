// Tests of the bulk append: texts stored as db_replace stores them, the same
// file as record-by-record appends give whatever follows the last counted
// record, appends longer than one write, and the calls that append nothing.
#include "table_fixture.h"

#include <cerrno>

using namespace table_tests;

namespace {

// Each test builds a table on disk, appends in bulk, then compares the whole file byte for byte
// with the bytes expected, so a wrong count, a stray byte or a misplaced mark shows up as well as
// a wrong text.
class AppendRecordsTest : public TableTest {
protected:
    // The count after the append is also the number of the new last record, so it gives both the
    // record expected to be current and its offset.
    void expect_current_last(int32_t count, const std::string &last) {
        expect_last_current(count, last, word_offset(count));
    }
};

// The texts lie row by row, three to a record, and the two records already there make the last new
// one number 5. The end mark has to move behind it.
TEST_F(AppendRecordsTest, StoresEachTextAsAStoreWould) {
    TableSpec spec = word_table(2);
    spec.end_mark = true;
    ASSERT_TRUE(open_table(spec));
    // Ten characters longer than the 30 of the second field. The expected row is given all 40 too,
    // so it relies on record() cutting them to the same width.
    const std::string long_text(40, 'x');
    const char *texts[] = {"sun", "star", "7",                   // as given; the number right-justified
                           nullptr, long_text.c_str(), "123456",  // blank, cut to the field
                           "moon", "", nullptr};
    ASSERT_EQ(db_append_records(&d, texts, 3, 3), 0);

    spec.records.push_back(record({20, 30, 5}, {"sun", "star", "    7"}));
    spec.records.push_back(record({20, 30, 5}, {"", long_text, "12345"}));
    spec.records.push_back(record({20, 30, 5}, {"moon"}));
    EXPECT_EQ(file(), table_bytes(spec));
    expect_current_last(5, spec.records.back());
}

// The last argument is the length of a row in the array, not the number of fields: 1 leaves two
// fields blank, and 4 makes the append step over a text that no field takes.
TEST_F(AppendRecordsTest, FieldsPastTheTextsStayBlankAndTextsPastTheFieldsAreLeftOut) {
    ASSERT_TRUE(open_table(word_table(0)));
    const char *short_rows[] = {"a", "b"};
    ASSERT_EQ(db_append_records(&d, short_rows, 2, 1), 0);
    const char *long_rows[] = {"c", "d", "1", "beyond the fields"};
    ASSERT_EQ(db_append_records(&d, long_rows, 1, 4), 0);
    ASSERT_EQ(db_append_records(&d, nullptr, 2, 0), 0);  // blank records need no texts

    TableSpec spec = word_table(0);
    spec.records = {record({20, 30, 5}, {"a"}), record({20, 30, 5}, {"b"}), record({20, 30, 5}, {"c", "d", "    1"}),
                    blank(), blank()};
    EXPECT_EQ(file(), table_bytes(spec));
    expect_current_last(5, blank());
}

// What follows the last counted record, as the record-by-record append meets it.
struct TailCase {
    const char *name;
    std::string tail;

    friend void PrintTo(const TailCase &c, std::ostream *os) { *os << c.name; }
};

// The parameter is what stands in the file behind the three records the header counts.
class SameAsOneByOneTest : public AppendRecordsTest, public ::testing::WithParamInterface<TailCase> {};

// The expected bytes come from db_append_blank and db_replace run on a copy of the same starting
// file, so the two ways of appending are held to each other for every tail.
TEST_P(SameAsOneByOneTest, GivesTheFileThatRecordByRecordAppendsGive) {
    const std::string start = table_bytes(word_table(3)) + GetParam().tail;
    const std::vector<std::string> words{"one", "uno", "two", "dos", "three", "tres", "four", "cuatro"};

    const auto one_by_one = dir / "one_by_one.d";
    write_file(one_by_one, start);
    DBF reference{};
    ASSERT_EQ(db_open(one_by_one.c_str(), &reference), &reference);
    for (size_t k = 0; k < words.size(); k += 2) {
        ASSERT_EQ(db_append_blank(&reference), 0);
        db_replace(&reference, 0, words[k].c_str());
        db_replace(&reference, 1, words[k + 1].c_str());
    }
    ASSERT_EQ(db_close(&reference), 0);

    write_file(path, start);
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    std::vector<const char *> texts;
    for (const std::string &w : words) texts.push_back(w.c_str());
    ASSERT_EQ(db_append_records(&d, texts.data(), 4, 2), 0);
    EXPECT_EQ(file(), read_file(one_by_one));
    expect_current_last(7, record({20, 30, 5}, {"four", "cuatro"}));
}

const std::string ghost = record({20, 30, 5}, {"ghost", "left by a stopped process"});

// A record takes 56 bytes, the deletion flag and 20 + 30 + 5. In the last case four new records
// cover 224 of the 280 bytes of tail, leaving 56 and the mark beyond them.
INSTANTIATE_TEST_SUITE_P(Tails, SameAsOneByOneTest,
                         ::testing::Values(TailCase{"NoMark", ""}, TailCase{"AnEndMark", "\x1a"},
                                           TailCase{"AnUncountedRecord", ghost},
                                           TailCase{"AnUncountedRecordAndTheMark", ghost + "\x1a"},
                                           TailCase{"PartOfAnUncountedRecord", ghost.substr(0, 9)},
                                           TailCase{"MoreThanTheNewRecordsCover", std::string(5 * 56, 'g') + "\x1a"}),
                         CaseName());

TEST_F(AppendRecordsTest, AppendsMoreRecordsThanOneWriteHolds) {
    constexpr int32_t count = 200000;  // 11 MB: three writes of at most 4 MiB
    TableSpec spec = word_table(1);
    spec.end_mark = true;
    ASSERT_TRUE(open_table(spec));
    std::vector<std::string> words;
    for (int32_t n = 2; n <= count + 1; ++n) words.push_back("word" + std::to_string(n));
    // The pointers are taken only once words is complete, since a growing vector moves its strings
    // and would leave earlier pointers dangling.
    std::vector<const char *> texts;
    for (const std::string &w : words) texts.push_back(w.c_str());
    ASSERT_EQ(db_append_records(&d, texts.data(), count, 1), 0);

    for (const std::string &w : words) spec.records.push_back(record({20, 30, 5}, {w}));
    EXPECT_EQ(file(), table_bytes(spec));
    expect_current_last(count + 1, spec.records.back());
}

TEST_F(AppendRecordsTest, AppendsNothingForNoRecordsAndRefusesACountBelowZero) {
    ASSERT_TRUE(open_table(word_table(3)));
    // Record 2 is made current so that the checks at the end can tell an untouched handle from one
    // moved to the first or last record.
    ASSERT_EQ(db_goto(&d, 2), word_offset(2));
    const std::string before = file();
    const char *texts[] = {"never"};
    EXPECT_EQ(db_append_records(&d, texts, 0, 1), 0);
    errno = 0;
    EXPECT_EQ(db_append_records(&d, texts, -1, 1), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    // A null array is refused here because each record should take one text; with no texts to a
    // record it is accepted.
    EXPECT_EQ(db_append_records(&d, nullptr, 1, 1), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(file(), before);
    EXPECT_EQ(db_lastrec(&d), 3);
    EXPECT_EQ(d.recnum, 2);
    EXPECT_EQ(current(), word_record(2));
    EXPECT_EQ(position(), word_offset(2));
}

TEST_F(AppendRecordsTest, RefusesRecordsPastTheLargestCount) {
    TableSpec spec = word_table(2);
    // Only the header claims this many; the file holds two records.
    spec.count = INT32_MAX - 1;  // one more is the most records there are, two are too many
    ASSERT_TRUE(open_table(spec));
    const std::string before = file();
    errno = 0;
    EXPECT_EQ(db_append_records(&d, nullptr, 2, 0), -1);
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(file(), before);
    EXPECT_EQ(db_lastrec(&d), *spec.count);
    EXPECT_EQ(d.recnum, 1);
    EXPECT_EQ(current(), word_record(1));
}

}  // namespace
