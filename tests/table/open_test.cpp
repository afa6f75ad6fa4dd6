// Tests of opening and describing a table: field widths and offsets, the
// record width, the header as read, record 1 and the file position that
// db_open leaves, and every file that db_open refuses without leaving a
// descriptor open.
#include "table_fixture.h"
#include "test_support/process_checks.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace table_tests;

namespace {

using OpenTest = TableTest;

// A record of `width` bytes that differ from their neighbours, so that a
// shifted read shows.
std::string patterned(int width) {
    // Byte 0 stays a space because the fields begin at offset 1. The letters then run from 'b' at
    // byte 1 to 'z' at 25 and start again with 'a' at 26.
    std::string bytes(static_cast<size_t>(width), ' ');
    for (size_t i = 1; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

TEST_F(OpenTest, DescribesTheWordTable) {
    ASSERT_TRUE(open_table(word_table(3)));
    EXPECT_EQ(db_fcount(&d), 3);
    EXPECT_EQ(db_lastrec(&d), 3);
    // The header takes 32 bytes, the three descriptors 32 each and the terminator 1: 32 + 96 + 1 =
    // 129.
    EXPECT_EQ(d.head.data_off, 129);
    // One leading byte and the fields' 20 + 30 + 5. The same sum gives the offsets below: 1, 1 +
    // 20 = 21 and 21 + 30 = 51.
    EXPECT_EQ(d.head.rec_size, 56);
    EXPECT_STREQ(d.fields[1].name, "MEANING");
    EXPECT_EQ(d.fields[1].type, 'C');
    EXPECT_EQ(d.fields[1].left, 30);
    EXPECT_EQ(d.fields[2].right, 2);
    EXPECT_EQ(d.fields[0].offset, 1);
    EXPECT_EQ(d.fields[1].offset, 21);
    EXPECT_EQ(d.fields[2].offset, 51);
    // The terminator is kept in the slot after the last field, so a table of n fields uses n + 1
    // slots.
    EXPECT_EQ(d.fields[3].name[0], '\x0d');
    EXPECT_EQ(d.fields[3].offset, 56);  // the terminator's slot: the record width

    EXPECT_EQ(d.recnum, 1);
    EXPECT_EQ(db_bof(&d), 0);
    EXPECT_EQ(db_eof(&d), 0);
    EXPECT_EQ(current(), word_record(1));
    // The buffer has one byte more than the record width, and it must hold a zero.
    EXPECT_EQ(d.record[56], '\0');
    EXPECT_EQ(position(), 129 + 56);  // just past record 1
    EXPECT_STREQ(d.fname, path.c_str());
    EXPECT_NE(d.memo, nullptr);  // reserved, never used
    EXPECT_EQ(db_goto(&d, 3), 241);
}

// A set of descriptors with the offset expected for each field and the record width they should
// add up to.
struct WidthCase {
    const char *name;
    std::vector<FieldSpec> fields;
    std::vector<int> offsets;
    int width;

    friend void PrintTo(const WidthCase &c, std::ostream *os) { *os << c.name; }
};

class WidthTest : public TableTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(WidthTest, PlacesEveryFieldByItsComputedWidth) {
    const WidthCase &c = GetParam();
    const std::string bytes = patterned(c.width);
    // The one record is made to the expected width, so a wrong width shows in the buffer and in
    // the position as well as in the header.
    ASSERT_TRUE(open_table({.fields = c.fields, .records = {bytes}}));
    EXPECT_EQ(d.head.rec_size, c.width);
    for (size_t k = 0; k < c.offsets.size(); ++k) EXPECT_EQ(d.fields[k].offset, c.offsets[k]) << "field " << k;
    EXPECT_EQ(d.fields[c.fields.size()].offset, c.width);
    EXPECT_EQ(current(), bytes);
    EXPECT_EQ(d.record[c.width], '\0');
    EXPECT_EQ(position(), d.head.data_off + c.width);
}

// For type C the decimal byte counts 256 each: length 10 with decimals 1 is 266 bytes, so the next
// field starts at 1 + 266 = 267 and the record ends at 267 + 3 = 270. WidestRecord is 1 + 254 +
// 127 * 256 = 32767, the most a signed 16-bit width can hold. Other types ignore the decimal byte,
// as in 1 + 6 + 3 + 4 = 14.
INSTANTIATE_TEST_SUITE_P(
    Widths, WidthTest,
    ::testing::Values(WidthCase{"NumericDecimalsAddNothing", {{"N", 'N', 10, 2}}, {1}, 11},
                      WidthCase{"LengthByte200", {{"C", 'C', 200}}, {1}, 201},
                      WidthCase{"CharacterDecimalByteIsTheHighByte", {{"C", 'C', 10, 1}, {"N", 'N', 3}}, {1, 267}, 270},
                      WidthCase{"EveryType",
                                {{"C", 'C', 5}, {"D", 'D', 8}, {"L", 'L', 1}, {"M", 'M', 10}, {"N", 'N', 4}},
                                {1, 6, 14, 15, 25},
                                29},
                      WidthCase{"ZeroWidthField", {{"E", 'C', 0}, {"C", 'C', 3}}, {1, 1}, 4},
                      WidthCase{"OtherTypesTakeTheirLengthByteAlone",
                                {{"D", 'D', 6, 3}, {"L", 'L', 3}, {"X", 'X', 4, 9}},
                                {1, 7, 10},
                                14},
                      WidthCase{"WidestRecord", {{"C", 'C', 254, 127}}, {1}, 32767}),
    CaseName());

TEST_F(OpenTest, KeepsTheHeaderAsReadWithTheComputedWidth) {
    TableSpec spec = word_table(2);
    spec.signature = 0x83;
    // The width in the file is wrong on purpose. Had it been used, record 2 would be sought at 129
    // + 99 = 228 and not at 185.
    spec.stored_width = 99;
    ASSERT_TRUE(open_table(spec));
    EXPECT_EQ(d.head.signature, 0x83);
    EXPECT_EQ(d.head.ymd[0], 0x7a);
    EXPECT_EQ(d.head.ymd[1], 0x0c);
    EXPECT_EQ(d.head.ymd[2], 0x16);
    EXPECT_EQ(d.head.rec_size, 56);
    EXPECT_EQ(db_goto(&d, 2), 129 + 56);
    EXPECT_EQ(current(), word_record(2));
}

TEST_F(OpenTest, DecodesTheCountInFourBytes) {
    TableSpec spec = word_table(2);
    // Four different bytes, so a swapped or dropped one changes the result. The file holds only
    // two records, yet it opens: the count is not held against the file's size.
    spec.count = 0x01020304;
    ASSERT_TRUE(open_table(spec));
    EXPECT_EQ(db_lastrec(&d), 0x01020304);
}

TEST_F(OpenTest, SkipsWhatLiesBetweenTheTerminatorAndTheRecords) {
    TableSpec spec = word_table(2);
    // 129 + 300 = 429 is 1 * 256 + 173, so reading the low byte alone would give 173.
    spec.after_terminator = std::string(300, 'J');  // puts data_off past 255: its high byte counts
    ASSERT_TRUE(open_table(spec));
    EXPECT_EQ(d.head.data_off, 129 + 300);
    EXPECT_EQ(current(), word_record(1));
    EXPECT_EQ(position(), 429 + 56);
    EXPECT_EQ(db_goto(&d, 2), 429 + 56);
    EXPECT_EQ(current(), word_record(2));
}

TEST_F(OpenTest, TakesRecord1FromAHeaderLengthThatDisagreesWithTheDescriptors) {
    TableSpec spec = word_table(2);
    // The two sources are used for different things: the fields are still found by walking the
    // descriptors from byte 32, while the records start where the header says.
    spec.data_off = 64;  // inside the descriptors
    ASSERT_TRUE(open_table(spec));
    EXPECT_EQ(db_fcount(&d), 3);
    // Bytes 64 to 119 belong to the second and third descriptors, and they are taken as record 1
    // without complaint.
    EXPECT_EQ(current(), file().substr(64, 56));
    EXPECT_EQ(position(), 64 + 56);
}

// An empty table with an end mark, and without one, where the terminator is
// the file's last byte.
class EmptyOpenTest : public TableTest, public ::testing::WithParamInterface<bool> {};

// Both flags are set at once here, and the record number is 1 although no record exists. An end
// mark at byte 129 must not get into the blank buffer.
TEST_P(EmptyOpenTest, OpensAnEmptyTableWithBlankBuffer) {
    TableSpec spec = word_table(0);
    spec.end_mark = GetParam();
    ASSERT_TRUE(open_table(spec));
    EXPECT_EQ(db_lastrec(&d), 0);
    EXPECT_EQ(db_fcount(&d), 3);
    EXPECT_EQ(d.recnum, 1);
    EXPECT_EQ(db_bof(&d), 1);
    EXPECT_EQ(db_eof(&d), 1);
    EXPECT_EQ(current(), blank());
    EXPECT_EQ(d.record[56], '\0');
    EXPECT_EQ(position(), 129);
}

// Names the two runs by what they test, where the default would be a bare value or index.
INSTANTIATE_TEST_SUITE_P(EndMarks, EmptyOpenTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &param) {
    return param.param ? "Marked" : "EndingAtTheTerminator";
});

TEST_F(OpenTest, FillsTheMissingBytesOfAShortRecord1WithSpaces) {
    TableSpec spec = word_table(1);
    spec.records[0].resize(10);  // the file ends 10 bytes into record 1
    ASSERT_TRUE(open_table(spec));
    EXPECT_EQ(current(), word_record(1).substr(0, 10) + std::string(46, ' '));
    EXPECT_EQ(position(), 129 + 10);  // just past what the read delivered
    EXPECT_EQ(d.recnum, 1);
    // The count says there is one record, so a short one is still a record and not the end of the
    // table.
    EXPECT_EQ(db_eof(&d), 0);
}

// 254 fields is the most a table may have; the refusals below begin at 255. With one byte each the
// record is 1 + 254 = 255 wide, and the last field is its last byte.
TEST_F(OpenTest, OpensATableOf254Fields) {
    TableSpec spec;
    for (int k = 0; k < 254; ++k) spec.fields.push_back({"F" + std::to_string(k), 'C', 1});
    spec.records = {patterned(255)};
    ASSERT_TRUE(open_table(spec));
    EXPECT_EQ(db_fcount(&d), 254);
    EXPECT_EQ(d.head.rec_size, 255);
    EXPECT_EQ(d.fields[253].offset, 254);
    EXPECT_EQ(std::string(db_getd(&d, 253)), spec.records[0].substr(254));
    EXPECT_EQ(std::string(db_getd(&d, 0)), spec.records[0].substr(1, 1));
}

// The order small, large, small matters. The large table must overwrite what the small one left,
// and the second small one must not let the large one's descriptors show through.
TEST_F(OpenTest, AReusedHandleTakesEveryDescriptorOfTheNewTable) {
    const auto one = dir / "one.d";
    write_table(one, {.fields = {{"ONE", 'C', 4}}, .records = {" abcd"}});
    ASSERT_EQ(db_open(one.c_str(), &d), &d);
    ASSERT_EQ(db_fcount(&d), 1);

    ASSERT_EQ(db_close(&d), 0);  // the descriptors stay in the handle
    ASSERT_TRUE(open_table(word_table(2)));
    EXPECT_EQ(db_fcount(&d), 3);
    EXPECT_EQ(d.head.rec_size, 56);
    EXPECT_EQ(d.fields[2].offset, 51);
    EXPECT_STREQ(db_getd(&d, 2), "    1");

    ASSERT_EQ(db_close(&d), 0);
    ASSERT_EQ(db_open(one.c_str(), &d), &d);
    EXPECT_EQ(db_fcount(&d), 1);
    EXPECT_EQ(d.head.rec_size, 5);
    EXPECT_STREQ(db_getd(&d, 0), "abcd");
    // Slot 1 held MEANING a moment ago. A field number past the table's count must give an empty
    // text.
    EXPECT_STREQ(db_getd(&d, 1), "");  // the larger table's second field is gone
}

TEST_F(OpenTest, KeepsAtMost254CharactersOfTheName) {
    // 250 characters stay within the usual limit of 255 for one file name, and the folder in front
    // takes the whole path past 254.
    const std::string name = (dir / std::string(250, 'n')).string();
    ASSERT_GT(name.size(), 254u);
    write_table(name, word_table(1));
    // The cut applies only to the copy in the handle. The file has to be opened by the full name,
    // as the shortened one names no file.
    ASSERT_EQ(db_open(name.c_str(), &d), &d);
    EXPECT_EQ(std::string(d.fname), name.substr(0, 254));
}

// What a refused open must leave: a null result, handle -1 and no descriptor.
void expect_refused(const std::filesystem::path &path) {
    DBF h{};
    h.handle = 7;  // db_open must set it
    // The count before and after is compared, so descriptors the test process already holds do not
    // matter. A negative count means they could not be counted.
    const int before = test_support::open_descriptors();
    ASSERT_GE(before, 0) << "the open descriptors cannot be counted";
    EXPECT_EQ(db_open(path.c_str(), &h), nullptr);
    EXPECT_EQ(h.handle, -1);
    EXPECT_EQ(test_support::open_descriptors(), before);
}

// A way to put something at a path that db_open must refuse. `make` runs inside the test, once the
// path is known.
struct RefusalCase {
    const char *name;
    std::function<void(const std::filesystem::path &)> make;

    friend void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }
};

class RefusalTest : public TableTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, ReturnsNullAndLeavesNoFileOpen) {
    GetParam().make(path);
    expect_refused(path);
}

// The spec is captured by value because the function runs long after the argument is gone, when
// its test starts.
std::function<void(const std::filesystem::path &)> table(TableSpec spec) {
    return [spec](const std::filesystem::path &p) { write_table(p, spec); };
}

std::function<void(const std::filesystem::path &)> first_bytes(size_t n) {
    return [n](const std::filesystem::path &p) { write_file(p, table_bytes(word_table(1)).substr(0, n)); };
}

TableSpec with_fields(int count, FieldSpec field) {
    TableSpec spec;
    spec.fields.assign(static_cast<size_t>(count), field);
    return spec;
}

// Takes a sound table and spoils one thing, so that a refusal can only come from that change.
TableSpec word_table_with(std::function<void(TableSpec &)> change) {
    TableSpec spec = word_table(2);
    change(spec);
    return spec;
}

// The cuts end the file after 31 of the 32 header bytes, 20 bytes into the first descriptor, and
// at 32 + 96 = 128, where the terminator would stand. A C field of 255 and 127 is 32767 wide, so
// with the leading byte the record is 32768, one too many. Two of them make 65535, which is -1 in
// signed 16 bits, and 200 fields of 200 make 40001. The sum must therefore be checked in a wider
// type.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    ::testing::Values(
        RefusalCase{"MissingFile", [](const std::filesystem::path &) {}},
        RefusalCase{"Directory", [](const std::filesystem::path &p) { std::filesystem::create_directory(p); }},
        RefusalCase{"FifoThatCannotBeReadAtAnOffset",
                    [](const std::filesystem::path &p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        RefusalCase{"EmptyFile", first_bytes(0)}, RefusalCase{"HeaderCutShort", first_bytes(31)},
        RefusalCase{"HeaderOnly", first_bytes(32)}, RefusalCase{"EndsInsideADescriptor", first_bytes(32 + 20)},
        RefusalCase{"EndsBeforeTheTerminator", first_bytes(32 + 3 * 32)},
        RefusalCase{"Has255Descriptors", table(with_fields(255, {"F", 'C', 1}))},
        RefusalCase{"Has300Descriptors", table(with_fields(300, {"F", 'C', 1}))},
        RefusalCase{"NegativeCount", table(word_table_with([](TableSpec &s) { s.count = -1; }))},
        RefusalCase{"LowestCount", table(word_table_with([](TableSpec &s) { s.count = INT32_MIN; }))},
        RefusalCase{"NegativeHeaderLength", table(word_table_with([](TableSpec &s) { s.data_off = -1; }))},
        RefusalCase{"LowestHeaderLength", table(word_table_with([](TableSpec &s) { s.data_off = INT16_MIN; }))},
        RefusalCase{"RecordOf32768Bytes", table({.fields = {{"C", 'C', 255, 127}}})},
        RefusalCase{"TwoFieldsWrappingTo16Bits", table(with_fields(2, {"C", 'C', 255, 127}))},
        RefusalCase{"ManyFieldsTogetherTooWide", table(with_fields(200, {"N", 'N', 200}))}),
    CaseName());

// Tries the open as a user without root's right to write any file, inside
// the table's folder as the root: no /proc is there, as none is readable to a
// process that has dropped root's privileges on some systems, so the check of
// its descriptors must do without.
[[noreturn]] void expect_refused_as_nobody(const std::filesystem::path &path) {
    // The order is fixed: chroot and setgroups need root's rights, and once setuid has run the
    // group can no longer be changed. chdir moves the process inside the new root. Exit code 2
    // tells a failed set-up from a failed check.
    if (chroot(path.parent_path().c_str()) != 0 || chdir("/") != 0 || setgroups(0, nullptr) != 0 ||
        setgid(65534) != 0 || setuid(65534) != 0)
        std::_Exit(2);
    // The table's folder is now the root, so its path is just the file name under "/".
    expect_refused("/" / path.filename());
    // Failures recorded in this child process do not reach the parent, so they are passed on as
    // the exit code. _Exit runs no destructors or exit handlers, which leaves the clean-up to the
    // parent.
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST_F(OpenTest, RefusesAFileItMayNotWrite) {
    using std::filesystem::perms;
    write_table(path, word_table(1));
    std::filesystem::permissions(path, perms::owner_read | perms::group_read | perms::others_read);
    // Permission bits stop an ordinary user, so the check can run directly. Root may write the
    // file regardless and has to give up its rights first.
    if (geteuid() != 0) {
        expect_refused(path);
        return;
    }
    // The unprivileged user needs search permission on the folder to reach the file; without it
    // the open would fail for the wrong reason.
    std::filesystem::permissions(dir.path(), perms::others_exec, std::filesystem::perm_options::add);
    // The check runs in a child process, so the changed root and user do not affect the tests that
    // follow.
    EXPECT_EXIT(expect_refused_as_nobody(path), ::testing::ExitedWithCode(0), "");
}

// Takes every descriptor number up to INT16_MAX, so that the table's is
// higher, and exits with 0 when the table opens on it, reads and closes.
[[noreturn]] void expect_opened_past_int16(const std::filesystem::path &path) {
    int fd;
    // dup returns the lowest free number, so the loop fills every gap and stops at the first
    // number above INT16_MAX, 32768.
    while ((fd = dup(2)) >= 0 && fd <= INT16_MAX) {
    }
    // Closing that last one makes 32768 the lowest free number, the one db_open will get. A
    // negative result means the limit was reached too early.
    if (fd < 0 || close(fd) != 0) std::_Exit(2);
    DBF h{};
    // Kept in 16 bits, 32768 would turn into -32768, so the handle is compared with the exact
    // number.
    const bool opened = db_open(path.c_str(), &h) == &h && h.handle == INT16_MAX + 1;
    const bool read = opened && db_goto(&h, 1) == h.head.data_off && db_lastrec(&h) == 1;
    // If db_close really freed the number, the next dup gets 32768 again.
    const bool closed = opened && db_close(&h) == 0 && dup(2) == INT16_MAX + 1;
    std::_Exit(opened && read && closed ? 0 : 1);
}

TEST_F(OpenTest, OpensOnADescriptorNumberPast16Bits) {
    write_table(path, word_table(1));
    // A descriptor number must be below the limit, so 32768 needs at least 32769; 32767 + 8 =
    // 32775 leaves a few to spare.
    constexpr rlim_t needed = INT16_MAX + 8;
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // The hard limit is raised only where it is too low and otherwise kept, because lowering it
    // could not be undone without privileges.
    const rlimit more{needed, std::max(needed, limit.rlim_max)};
    if (setrlimit(RLIMIT_NOFILE, &more) != 0)  // root without the right to raise limits may not either
        GTEST_SKIP() << "this process may not open " << needed << " descriptors";
    // The child inherits the raised limit, and the thousands of descriptors it takes vanish when
    // it exits.
    EXPECT_EXIT(expect_opened_past_int16(path), ::testing::ExitedWithCode(0), "");
}

}  // namespace
