// Tests of the calls that describe an open table: each field's name, type,
// width, decimals and offset by the library's rule for "C" fields, the record
// widths, the current record's number and deleted flag, the header's date,
// the language-driver byte, whose setter writes that one byte or nothing,
// and the library's version.
#include "table_fixture.h"

#include <cerrno>

using namespace table_tests;

namespace {

using DescribeTest = TableTest;

std::string described(DBF &d, int16_t field) {
    DBF_FIELD_INFO info{};
    if (db_field(&d, field, &info) != 0) return "refused";
    return std::string(info.name) + " " + info.type + " " + std::to_string(info.width) + "." +
           std::to_string(info.decimals) + " at " + std::to_string(info.offset);
}

TEST_F(DescribeTest, GivesEachFieldAsTheLibraryPlacesIt) {
    struct Case {
        const char *name;
        TableSpec table;
        std::vector<std::string> fields;
        int width;
        int stored;
    };
    TableSpec spreadsheet{.fields = {{"PRICE", 'C', 8, 2}, {"NAME", 'C', 5}}};
    spreadsheet.stored_width = 14;  // the length bytes alone: "C" fields with decimals
    const Case cases[] = {
        {"word table", word_table(1), {"WORD C 20.0 at 1", "MEANING C 30.0 at 21", "SCORE N 5.2 at 51"}, 56, 56},
        {"long character field", {.fields = {{"TEXT", 'C', 24, 1}, {"N", 'N', 3}}}, {"TEXT C 280.0 at 1", "N N 3.0 at 281"}, 284, 284},
        {"character fields with decimals", spreadsheet, {"PRICE C 8.2 at 1", "NAME C 5.0 at 9"}, 14, 14},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(open_table(c.table));
        for (size_t k = 0; k < c.fields.size(); ++k) EXPECT_EQ(described(d, static_cast<int16_t>(k)), c.fields[k]);
        errno = 0;
        EXPECT_EQ(described(d, -1), "refused");
        EXPECT_EQ(described(d, static_cast<int16_t>(c.fields.size())), "refused");
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(db_record_width(&d), c.width);
        EXPECT_EQ(db_stored_width(&d), c.stored);
        ASSERT_EQ(db_close(&d), 0);
    }
    // A name that fills all 11 bytes of its descriptor, with no zero after it.
    std::string bytes = table_bytes({.fields = {{"ABCDEFGHIJ", 'C', 3}}});
    bytes[32 + 10] = 'K';
    write_file(path, bytes);
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    EXPECT_EQ(described(d, 0), "ABCDEFGHIJK C 3.0 at 1");
}

TEST_F(DescribeTest, GivesTheCurrentRecordTheDateAndTheStoredWidth) {
    TableSpec spec = word_table(3);
    spec.records[1] = word_record(2, '*');
    spec.stored_width = 60;
    ASSERT_TRUE(open_table(spec));
    EXPECT_EQ(db_recno(&d), 1);
    EXPECT_EQ(db_deleted(&d), 0);
    ASSERT_GE(db_goto(&d, 2), 0);
    EXPECT_EQ(db_recno(&d), 2);
    EXPECT_EQ(db_deleted(&d), 1);
    EXPECT_EQ(db_stored_width(&d), 60);
    EXPECT_EQ(db_record_width(&d), 56);
    uint8_t date[3];
    db_date(&d, date);
    EXPECT_EQ(date[0], 122);  // 2022, as the test tables are dated
    EXPECT_EQ(date[1], 12);
    EXPECT_EQ(date[2], 22);
}

TEST_F(DescribeTest, SetsTheLanguageDriverByteAloneInTheFile) {
    ASSERT_TRUE(open_table(word_table(2)));
    std::string expected = file();
    expected[29] = '\x03';
    EXPECT_EQ(db_language(&d), 0);
    ASSERT_EQ(db_set_language(&d, 0x03), 0);
    EXPECT_EQ(db_language(&d), 0x03);
    EXPECT_EQ(file(), expected);
    ASSERT_EQ(db_append_blank(&d), 0);  // the header written back keeps it
    EXPECT_EQ(file()[29], '\x03');
    ASSERT_EQ(db_close(&d), 0);
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    EXPECT_EQ(db_language(&d), 0x03);
}

TEST_F(DescribeTest, ALanguageByteThatCannotBeWrittenChangesNothing) {
    TableSpec unwritable = word_table(1);
    unwritable.stored_width = 60;
    ASSERT_TRUE(open_table(unwritable));
    errno = 0;
    EXPECT_EQ(db_set_language(&d, 0x57), -1);
    EXPECT_EQ(errno, EINVAL);  // a table the library does not write
    ASSERT_EQ(db_close(&d), 0);

    ASSERT_TRUE(open_table(word_table(1)));
    const std::string before = file();
    for (const char *device : {static_cast<const char *>("/dev/full"), static_cast<const char *>(nullptr)}) {
        SCOPED_TRACE(device ? device : "read-only descriptor");
        ASSERT_TRUE(device ? replace_descriptor(d.handle, ::open(device, O_RDWR)) : make_handle_read_only());
        EXPECT_EQ(db_set_language(&d, 0x57), -1);
        EXPECT_EQ(errno, device ? ENOSPC : EBADF);
        EXPECT_EQ(db_language(&d), 0);
        ASSERT_TRUE(replace_descriptor(d.handle, ::open(path.c_str(), O_RDWR)));
        EXPECT_EQ(file(), before);
    }
}

// The version the library says at run time is the one its build took from
// dbf.h for the shared library's file name and the installed package.
TEST(Version, IsTheOneTheBuildTookFromTheHeader) {
    EXPECT_STREQ(db_version(), BUILD_DBF_VERSION);
    EXPECT_EQ(std::to_string(DBF_VERSION_MAJOR) + "." + std::to_string(DBF_VERSION_MINOR) + "." +
                  std::to_string(DBF_VERSION_PATCH),
              BUILD_DBF_VERSION);
}

}  // namespace
