// Tests of creating a table: the bytes of the new file, the handle it opens,
// the descriptions refused with no file left behind, and closing a table.
#include "c_calls.h"
#include "test_support/process_checks.h"
#include "table_fixture.h"

#include <cerrno>
#include <ctime>
#include <sys/stat.h>

using namespace table_tests;

namespace {

// One field of each type the library creates. The widths add up to 26 bytes, and with the deleted
// flag in front a record takes 27.
const std::vector<DBF_FIELD> kinds{{"NAME", 'C', 10, 0}, {"QTY", 'N', 7, 2}, {"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0}};

// Today's date as a header holds it.
std::string today() {
    // The year goes in as tm_year gives it, counted from 1900, so 2022 is stored as 122. Months
    // count from 0 in std::tm, hence the 1 added. The braces build a string of exactly three
    // bytes, not text.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {static_cast<char>(local.tm_year), static_cast<char>(local.tm_mon + 1), static_cast<char>(local.tm_mday)};
}

class CreateTest : public TableTest {
protected:
    // Creates at the fixture's path and into its handle, so file(), current() and position() then
    // look at the new table. The count is narrowed to 16 bits, which holds the 255 fields of the
    // largest case here.
    DBF *create(const std::vector<DBF_FIELD> &fields) {
        return db_create(path.c_str(), fields.data(), static_cast<uint16_t>(fields.size()), &d);
    }
};

TEST_F(CreateTest, WritesAnEmptyDbase3TableAndOpensIt) {
    // The date is taken on both sides of the call, so a run that crosses midnight still matches
    // one of the two.
    const std::string before = today();
    ASSERT_EQ(create(kinds), &d);
    const std::string after = today();

    TableSpec spec{.fields = {{"NAME", 'C', 10}, {"QTY", 'N', 7, 2}, {"DAY", 'D', 8}, {"OK", 'L', 1}}, .end_mark = true};
    std::string expected = table_bytes(spec);
    std::string bytes = file();
    // The sizes must agree before the date is cut out: substr and replace throw on a file too
    // short to hold it.
    ASSERT_EQ(bytes.size(), expected.size());
    const std::string date = bytes.substr(1, 3);
    EXPECT_TRUE(date == before || date == after);
    // The expected bytes carry the fixture's own date, so both dates are masked alike and every
    // other byte can be compared.
    bytes.replace(1, 3, "...");
    expected.replace(1, 3, "...");
    EXPECT_EQ(bytes, expected);

    EXPECT_EQ(db_fcount(&d), 4);
    EXPECT_EQ(db_lastrec(&d), 0);
    EXPECT_EQ(d.head.rec_size, 27);
    // With no records the current number is still 1, and both the bof and eof flags are set.
    EXPECT_EQ(d.recnum, 1);
    EXPECT_EQ(db_bof(&d), 1);
    EXPECT_EQ(db_eof(&d), 1);
    EXPECT_EQ(current(), blank());
    // The header's 32 bytes, four descriptors of 32 and one closing byte make 161, the offset
    // where record 1 will start.
    EXPECT_EQ(position(), 32 * 5 + 1);
}

TEST_F(CreateTest, TheNewTableTakesRecordsAndReadsThemBackAfterReopening) {
    ASSERT_EQ(create(kinds), &d);
    ASSERT_EQ(db_append_blank(&d), 0);
    // The append makes the new record current, so these stores go into it; before the append there
    // is no record to hold them.
    db_replace(&d, 0, "bolt");
    db_replace(&d, 1, "12.50");
    db_replace(&d, 2, "20241231");
    db_replace(&d, 3, "T");
    ASSERT_EQ(db_close(&d), 0);

    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    EXPECT_EQ(db_lastrec(&d), 1);
    EXPECT_EQ(current(), record({10, 7, 8, 1}, {"bolt", "  12.50", "20241231", "T"}));
    EXPECT_EQ(file().back(), '\x1a');
}

// `count` "C" fields of `width`, named F0, F1, ...
std::vector<DBF_FIELD> many(int count, uint8_t width) {
    // DBF_FIELD keeps only a pointer to its name, so the strings must outlive the returned vector.
    // All 255 are built before any c_str() is taken, as growing the vector later could move them.
    // A count above 255 would index past the end.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (int k = 0; k < 255; ++k) all.push_back("F" + std::to_string(k));
        return all;
    }();
    std::vector<DBF_FIELD> fields;
    for (int k = 0; k < count; ++k) fields.push_back({names[static_cast<size_t>(k)].c_str(), 'C', width, 0});
    return fields;
}

TEST_F(CreateTest, TakesTheLargestDescriptions) {
    std::vector<DBF_FIELD> fields = many(254, 129);  // 1 + 254 * 129 = 32767
    // Fields 0 to 2 take 19 + 254 + 114 = 387 bytes, the same as three fields of 129, so the total
    // stays at 32767 while the name length, number width, decimals and text width reach their
    // limits.
    fields[0] = {"ABCDEFGHIJ", 'N', 19, 15};
    fields[1] = {"a_1", 'C', 254, 0};
    fields[2] = {"F2", 'C', 114, 0};  // brings the record to 32767 bytes
    ASSERT_EQ(create(fields), &d);
    EXPECT_EQ(db_fcount(&d), 254);
    EXPECT_EQ(d.head.rec_size, 32767);
    EXPECT_STREQ(d.fields[0].name, "ABCDEFGHIJ");
    EXPECT_STREQ(d.fields[1].name, "a_1");
}

struct RefusedCase {
    const char *name;
    std::vector<DBF_FIELD> fields;

    friend void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.name; }
};

class RefusedTest : public CreateTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTest, LeavesNoFileAndAnUnopenedHandle) {
    // A call that succeeds need not clear errno, so a value left from earlier could pass for this
    // one.
    errno = 0;
    EXPECT_EQ(create(GetParam().fields), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(d.handle, -1);
    EXPECT_EQ(d.record, nullptr);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(db_close(&d), 0);
}

// Most cases go one step past a limit: 254 fields of 130 bytes make 33021 with the flag, and a
// number of width 3 with 2 decimals has room for the point but no digit before it. WORD and word
// count as the same name, so case is ignored.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, RefusedTest,
    ::testing::Values(RefusedCase{"NoFields", {}}, RefusedCase{"MoreThan254Fields", many(255, 1)},
                      RefusedCase{"ARecordWiderThan32767Bytes", many(254, 130)},
                      RefusedCase{"ANameOf11Characters", {{"ABCDEFGHIJK", 'C', 1, 0}}},
                      RefusedCase{"AnEmptyName", {{"", 'C', 1, 0}}},
                      RefusedCase{"ANullName", {{nullptr, 'C', 1, 0}}},
                      RefusedCase{"ANameStartingWithADigit", {{"1A", 'C', 1, 0}}},
                      RefusedCase{"ANameWithASpace", {{"A B", 'C', 1, 0}}},
                      RefusedCase{"ANameGivenTwice", {{"WORD", 'C', 1, 0}, {"word", 'C', 1, 0}}},
                      RefusedCase{"AMemoField", {{"NOTE", 'M', 10, 0}}},
                      RefusedCase{"AnUnknownType", {{"X", 'X', 1, 0}}},
                      RefusedCase{"ACharacterFieldOfWidth0", {{"C", 'C', 0, 0}}},
                      RefusedCase{"ACharacterFieldOfWidth255", {{"C", 'C', 255, 0}}},
                      RefusedCase{"ACharacterFieldWithDecimals", {{"C", 'C', 8, 2}}},
                      RefusedCase{"ANumberOfWidth0", {{"N", 'N', 0, 0}}},
                      RefusedCase{"ANumberOfWidth20", {{"N", 'N', 20, 0}}},
                      RefusedCase{"ANumberWithoutRoomForItsDecimals", {{"N", 'N', 3, 2}}},
                      RefusedCase{"ANumberOf16Decimals", {{"N", 'N', 19, 16}}},
                      RefusedCase{"ADateOfWidth7", {{"D", 'D', 7, 0}}},
                      RefusedCase{"ALogicalOfWidth2", {{"L", 'L', 2, 0}}},
                      RefusedCase{"ALogicalWithDecimals", {{"L", 'L', 1, 1}}}),
    CaseName());

TEST_F(CreateTest, NeverWritesOverAnExistingFile) {
    write_file(path, "someone else's file");
    errno = 0;
    // The description is a valid one, so only the existing file can cause the refusal.
    EXPECT_EQ(create(kinds), nullptr);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(d.handle, -1);
    EXPECT_EQ(file(), "someone else's file");
}

TEST_F(CreateTest, ReportsAFolderThatDoesNotExist) {
    const auto nowhere = dir / "missing" / "t.d";
    errno = 0;
    EXPECT_EQ(db_create(nowhere.c_str(), kinds.data(), static_cast<uint16_t>(kinds.size()), &d), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(d.handle, -1);
}

TEST_F(CreateTest, ClosingReleasesTheDescriptorAndTheBuffers) {
    const int before = test_support::open_descriptors();
    ASSERT_EQ(create(kinds), &d);
    EXPECT_EQ(test_support::open_descriptors(), before + 1);
    EXPECT_EQ(db_close(&d), 0);
    EXPECT_EQ(test_support::open_descriptors(), before);
    EXPECT_EQ(d.handle, -1);
    EXPECT_EQ(d.record, nullptr);
    EXPECT_EQ(d.memo, nullptr);
    EXPECT_EQ(db_close(&d), 0);  // a closed handle stays closed
}

TEST_F(CreateTest, FlushReportsAFileThatCannotBeFlushed) {
    ASSERT_EQ(create(kinds), &d);
    EXPECT_EQ(db_flush(&d), 0);
    // The pipe takes over the same descriptor number, so the handle looks unchanged to the library
    // and only the flush beneath it fails.
    ASSERT_TRUE(put_pipe_in_place(d.handle));
    errno = 0;
    EXPECT_EQ(db_flush(&d), -1);
    EXPECT_EQ(errno, EINVAL);  // a pipe cannot be flushed to a disk
}

// The path must not exist yet, since the C program creates its table there. Comparing with 0 makes
// a failure print the number of the step.
TEST_F(CreateTest, EveryCallWorksFromC) { EXPECT_EQ(dbf_calls_from_c(path.c_str()), 0); }

}  // namespace
