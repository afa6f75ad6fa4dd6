// The library-side check of the interoperation tests: a table written by
// anyone must open and read exactly as expected.
#include "library_reading.h"

#include "table_file.h"

#include <gtest/gtest.h>

namespace interop {

// Compares what the library reports about a table with an expectation, and reads some header bytes
// directly so that stored values are checked without the library's help. OpenTable lends its own
// handle_ to db_open and keeps the returned pointer as the sign of success, which decides whether
// the destructor closes anything. handle_ is declared before opened_, so it is already zeroed when
// db_open fills it. expect_reads_as checks the header first, then walks the records forward.
OpenTable::OpenTable(const std::filesystem::path &path) : opened_(db_open(path.c_str(), &handle_)) {}

OpenTable::~OpenTable() {
    if (opened_ != nullptr) {
        // GoogleTest's ASSERT macros cannot be used in a destructor, so a failed close is recorded
        // with EXPECT.
        EXPECT_EQ(db_close(&handle_), 0);
    }
}

namespace {

// An unsigned little-endian header value, or -1 for a file too short to hold it.
long long header_value(const std::string &bytes, size_t at, size_t size) {
    if (bytes.size() < at + size) return -1;
    unsigned long long value = 0;
    // Starts at the highest byte, which is stored last: bytes 41 01 (hex) give 0x0141, or 321.
    for (size_t i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<long long>(value);
}

}  // namespace

std::string after_records(const std::filesystem::path &path, int record_width) {
    const std::string bytes = testing_tables::read_file(path);
    // Header length plus count times width. With a header of 97 bytes and 3 records of 20, the
    // records end at 157: a 157-byte file gives "nothing", and a 150-byte one "-7 other bytes".
    const long long records_end = header_value(bytes, 8, 2) + header_value(bytes, 4, 4) * record_width;
    const long long extra = static_cast<long long>(bytes.size()) - records_end;
    if (extra == 0) return "nothing";
    if (extra == 1 && bytes.back() == '\x1a') return "0x1A";
    return std::to_string(extra) + " other bytes";
}

void expect_reads_as(const std::filesystem::path &path, const ExpectedTable &expected) {
    OpenTable table(path);
    ASSERT_TRUE(table.is_open()) << path << " does not open";
    DBF *d = table.get();
    EXPECT_EQ(db_lastrec(d), expected.count);
    // Stops here on a mismatch, because the loop over the offsets indexes d->fields by the
    // expected count.
    ASSERT_EQ(db_fcount(d), expected.offsets.size());
    EXPECT_EQ(d->head.rec_size, expected.record_width) << "record width computed from the descriptors";
    EXPECT_EQ(header_value(testing_tables::read_file(path), 10, 2), expected.record_width)
        << "record width stored in the header";
    // Tests whether a value was given, not whether it is nonzero, so an expected 0 is still
    // compared.
    if (expected.signature) {
        EXPECT_EQ(d->head.signature, *expected.signature);
    }
    if (expected.data_off) {
        EXPECT_EQ(d->head.data_off, *expected.data_off);
    }
    for (size_t k = 0; k < expected.offsets.size(); ++k)
        EXPECT_EQ(d->fields[k].offset, expected.offsets[k]) << "offset of field " << k;

    ASSERT_EQ(expected.records.size(), static_cast<size_t>(expected.count));
    for (int32_t n = 1; n <= expected.count; ++n) {
        // Only the first record is reached by db_goto; the rest test db_skip.
        ASSERT_GE(n == 1 ? db_goto(d, 1) : db_skip(d, 1), 0) << "record " << n;
        const ExpectedRecord &record = expected.records[static_cast<size_t>(n - 1)];
        EXPECT_EQ(d->record[0], record.flag) << "flag byte of record " << n;
        for (size_t k = 0; k < record.texts.size(); ++k)
            EXPECT_EQ(std::string(db_getd(d, static_cast<int16_t>(k))), record.texts[k])
                << "record " << n << ", field " << k;
    }
    EXPECT_EQ(db_skip(d, 1), -1) << "a record past the counted ones";
    EXPECT_EQ(db_eof(d), 1);
}

}  // namespace interop
