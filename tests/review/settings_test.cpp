// The settings file beside a word table on real files: written and read
// back, rewritten with fewer settings, read by the third-party dBASE tools,
// and the files and values it refuses, each refusal naming the file and the
// key with nothing written.
#include "settings.h"

#include "readers.h"
#include "table_file.h"
#include "test_support/review_failure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace review;
using testing_tables::FieldSpec;
using testing_tables::ScratchDir;
using testing_tables::TableSpec;

namespace {

// The value at index 7, 0.0123456789, has more digits than the file keeps, so the round trip below
// can show the rounding. The last one, w20, lies inside its range of 0.1 to 0.8.
constexpr fsrs::Parameters fitted = {0.4,  1.7, 3.3, 12.75, 6.1,  0.7,  2.5,  0.0123456789, 1.6,  0.2,  0.9,
                                     1.3,  0.07, 0.3, 1.5,   0.55, 2.0,  0.5,  0.09,         0.06, 0.2};

// A name ending in ".d" gets ".settings" put before that ending; a name without it gets the whole
// ".settings.d" appended.
TEST(SettingsPath, StandsBesideTheTable) {
    EXPECT_EQ(settings_path("lists/french.d"), "lists/french.settings.d");
    EXPECT_EQ(settings_path("words"), "words.settings.d");
}

TEST(Settings, AbsentFileIsEveryDefault) {
    ScratchDir dir;
    const Settings read = read_settings((dir / "none.settings.d").string());
    // The fields are optionals, so this asks whether a value is present, not whether it is
    // nonzero: a limit of 0 read from a file would count as set.
    EXPECT_FALSE(read.new_per_day || read.retention || read.parameters);
    // model() fills in what is unset, so callers need not handle an absent file themselves.
    EXPECT_EQ(read.model().retention(), 0.9);
    EXPECT_EQ(read.model().parameters(), fsrs::default_parameters);
}

TEST(Settings, AreReadBackAsWrittenAndRewrittenWhole) {
    ScratchDir dir;
    const std::string path = (dir / "data.settings.d").string();
    EXPECT_EQ(write_settings(path, {12, 0.85, fitted}), std::nullopt) << "no warning";
    Settings read = read_settings(path);
    EXPECT_EQ(read.new_per_day, 12);
    EXPECT_EQ(read.retention, 0.85);
    ASSERT_TRUE(read.parameters);
    // Rounding to six significant digits moves a value by at most 5e-6 of itself, hence a
    // tolerance that scales with it. 0.0123456789 comes back as 0.0123457, about 2.1e-8 off, where
    // 6.2e-8 is allowed.
    for (size_t i = 0; i < fitted.size(); ++i)
        EXPECT_NEAR((*read.parameters)[i], fitted[i], fitted[i] * 5e-6) << "w" << i << ", kept to six digits";

    // Parameters reset, the limit off: one record left.
    write_settings(path, {std::nullopt, 0.85, std::nullopt});
    read = read_settings(path);
    // Had the second write only updated or added records, the 12 and the fitted parameters of the
    // first would still be found here.
    EXPECT_FALSE(read.new_per_day || read.parameters);
    EXPECT_EQ(read.retention, 0.85);
    EXPECT_EQ(read.model().retention(), 0.85);
}

TEST(Settings, WriterRefusesValuesOutOfRangeAndKeepsTheFile) {
    ScratchDir dir;
    const std::string path = (dir / "data.settings.d").string();
    // A valid file has to exist first, so that the comparison at the end shows a refused write
    // leaving the old content in place.
    write_settings(path, {5, std::nullopt, std::nullopt});
    const std::string before = testing_tables::read_file(path);
    fsrs::Parameters outside = fitted;
    // Only w20 is moved out of its range, so the message has to name exactly that parameter.
    outside[20] = 0.9;
    const struct {
        Settings settings;
        const char *message;
    } cases[] = {
        {{std::nullopt, 0.99, std::nullopt}, "RETENTION: \"0.99\" is not from 0.70 to 0.97"},
        {{-1, std::nullopt, std::nullopt}, "NEW_PER_DAY: \"-1\" is not a whole number from 0 to 100000"},
        {{std::nullopt, std::nullopt, outside}, "PARAMETERS: w20 0.9 is not from 0.1 to 0.8"},
    };
    for (const auto &c : cases) {
        const auto refused = review_failure::thrown_by([&] { write_settings(path, c.settings); });
        ASSERT_TRUE(refused) << c.message;
        // The writer's message goes straight from the path to the key; the reader's has a record
        // number in between.
        EXPECT_STREQ(refused->what(), (path + ": " + c.message).c_str());
    }
    // Compared byte for byte after all three refusals: the values must be checked before the file
    // is touched.
    EXPECT_EQ(testing_tables::read_file(path), before);
}

// A settings table as another tool may have left it: KEY and VALUE records.
void write_settings_table(const std::string &path, const std::vector<std::pair<std::string, std::string>> &records,
                          const char *value_name = "VALUE") {
    // Built without write_settings, which would refuse the bad values the reader is to be tried
    // with. Another `value_name` gives a table that lacks the VALUE field.
    TableSpec spec{{FieldSpec{"KEY", 'C', 20}, FieldSpec{value_name, 'C', 254}}, {}};
    for (const auto &[key, value] : records) spec.records.push_back(testing_tables::record({20, 254}, {key, value}));
    testing_tables::write_table(path, spec);
}

TEST(Settings, ReaderNamesTheFileTheRecordAndWhatIsWrong) {
    // Twenty parameters, one short of a full set. Alone they test the count; with " x" or " 0.05"
    // appended the count is 21, and the last item is what gets refused.
    const std::string twenty = "0.2 1.2 2.3 8.2 6.4 0.8 3.0 0.001 1.8 0.1 0.7 1.4 0.06 0.2 1.6 0.6 1.8 0.5 0.09 0.06";
    // Records are counted from 1. The bad record comes second in two cases, which shows that the
    // number follows the record at fault, and a repeated key is refused even when both values
    // agree.
    const struct {
        const char *name;
        std::vector<std::pair<std::string, std::string>> records;
        const char *error;  // after "FILE: "
    } cases[] = {
        {"RetentionTooHigh", {{"RETENTION", "0.98"}}, "record 1: RETENTION: \"0.98\" is not from 0.70 to 0.97"},
        {"RetentionNoNumber", {{"NEW_PER_DAY", "3"}, {"RETENTION", "0,9"}}, "record 2: RETENTION: \"0,9\" is not from 0.70 to 0.97"},
        {"NewPerDayNoWholeNumber", {{"NEW_PER_DAY", "2.5"}}, "record 1: NEW_PER_DAY: \"2.5\" is not a whole number from 0 to 100000"},
        {"TwentyParameters", {{"PARAMETERS", twenty}}, "record 1: PARAMETERS: 20 numbers, not 21"},
        {"ParameterNoNumber", {{"PARAMETERS", twenty + " x"}}, "record 1: PARAMETERS: \"x\" is not a number"},
        {"ParameterOutOfBounds", {{"PARAMETERS", twenty + " 0.05"}}, "record 1: PARAMETERS: w20 0.05 is not from 0.1 to 0.8"},
        {"UnknownKey", {{"SPEED", "1"}}, "record 1: SPEED: not a setting (NEW_PER_DAY, RETENTION or PARAMETERS)"},
        {"KeyTwice", {{"RETENTION", "0.8"}, {"RETENTION", "0.8"}}, "record 2: RETENTION: given twice"},
    };
    ScratchDir dir;
    for (const auto &c : cases) {
        const std::string path = (dir / (std::string(c.name) + ".settings.d")).string();
        write_settings_table(path, c.records);
        const auto refused = review_failure::thrown_by([&] { read_settings(path); });
        ASSERT_TRUE(refused) << c.name;
        EXPECT_STREQ(refused->what(), (path + ": " + c.error).c_str()) << c.name;
    }

    // A well-formed table with KEY but no VALUE, such as some other program might own.
    const std::string other = (dir / "other.settings.d").string();
    write_settings_table(other, {{"RETENTION", "0.8"}}, "TEXT");
    const std::string no_value = other + ": not a settings table (no character field VALUE)";
    // The writer is given a valid setting here, so what it refuses is the existing table: it must
    // not replace one that is not a settings table.
    for (const auto &refused : {review_failure::thrown_by([&] { read_settings(other); }),
                                review_failure::thrown_by([&] { write_settings(other, {1, std::nullopt, std::nullopt}); })}) {
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->what(), no_value);
        EXPECT_EQ(refused->error(), EINVAL);
    }
    const std::string garbage = (dir / "garbage.settings.d").string();
    testing_tables::write_file(garbage, "RETENTION=0.8\n");
    const auto no_table = review_failure::thrown_by([&] { read_settings(garbage); });
    ASSERT_TRUE(no_table);
    // Only the start is compared, leaving the detail in the parentheses free to change.
    EXPECT_TRUE(std::string(no_table->what()).starts_with(garbage + ": not a dBASE III table (")) << no_table->what();
}

// Every third-party reading tool sees one record a setting.
class SettingsReadByTools : public testing::TestWithParam<interop::Reader> {};

TEST_P(SettingsReadByTools, SeeEverySetting) {
    const interop::Reader &reader = GetParam();
    REQUIRE_PEER(*reader.peer);
    ScratchDir dir;
    // Some tools find a table only by the extension ".dbf".
    const std::string path = (dir / "settings.dbf").string();
    // With the parameters unset, two records are expected, in the order NEW_PER_DAY, RETENTION.
    write_settings(path, {20, 0.8, std::nullopt});
    const std::vector<interop::Rows> read = reader.read({path});
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].size(), 2u);
    // The indices are table, record and field. Character fields are padded with blanks to their
    // width, and tools differ in whether they strip them, so the text is trimmed before comparing.
    EXPECT_EQ(interop::trim_right(read[0][0][0]), "NEW_PER_DAY");
    EXPECT_EQ(interop::trim_right(read[0][0][1]), "20");
    EXPECT_EQ(interop::trim_right(read[0][1][0]), "RETENTION");
    EXPECT_EQ(interop::trim_right(read[0][1][1]), "0.8");
}

INSTANTIATE_TEST_SUITE_P(Tools, SettingsReadByTools, testing::ValuesIn(interop::readers()), interop::reader_name);

}  // namespace
