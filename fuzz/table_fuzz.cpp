// Fuzz target of the table library. Every input is written out as a table
// file, opened with db_open, walked record by record, read in bulk and its
// layout taken (both checked against the walk's view), read field by field,
// stored into, appended to one record at a time and in bulk, its records
// rewritten in bulk, truncated, and closed; the harness checks what the
// library promises about the handle, the file position and the file's bytes,
// and aborts on the first broken promise so that the fuzzer keeps the input.
//
// Each input's table is closed with db_close, and the harness fails when an
// input left a file descriptor open. The size of every file the process
// writes is capped (RLIMIT_FSIZE, SIGXFSZ ignored): a header that counts
// records far beyond the file cannot make the run write gigabytes, and an
// append past the cap meets a real failed write, which it must survive with
// the file unchanged. A store that cannot be written ends the process by
// design, so the harness stores only where the write cannot fail, and checks
// that it did not.
#include "dbf.h"
#include "test_support/process_checks.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// No file may grow past this. Record 1 of any header ends below 64 KiB, so
// every table the fuzzer can write fits; positions past the cap fail to write.
constexpr int64_t file_size_cap = 1 << 20;

// The cap of the current input (see input_cap), never above file_size_cap.
int64_t current_cap = file_size_cap;

// How many records past those the input holds the walk visits: records that
// the header counts but the file lacks read as spaces, and visiting all of a
// count of 2^31 - 1 would only cost time.
constexpr int32_t records_past_input = 2;

// Field reads per input. Every field of every record is read unless the
// input is made of thousands of records of hundreds of fields, whose reads
// would only spend the second an input may take.
constexpr int field_read_budget = 1 << 15;
int field_reads_left;

std::string table_path;

[[noreturn]] void broken(const char *promise) {
    std::fprintf(stderr, "table_fuzz: broken promise: %s\n", promise);
    std::abort();
}

void check(bool holds, const char *promise) {
    if (!holds) broken(promise);
}

// Open descriptors of the process.
int open_descriptors() {
    const int count = test_support::open_descriptors();
    check(count >= 0, "the open descriptors can be counted");
    return count;
}

// Counting descriptors asks after every number below the soft limit; the few
// that the harness and libFuzzer need keep that short for every input.
void limit_descriptors() {
    rlimit limit{};
    check(getrlimit(RLIMIT_NOFILE, &limit) == 0, "the descriptor limit can be read");
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 256);
    check(setrlimit(RLIMIT_NOFILE, &limit) == 0, "the descriptor limit can be lowered");
}

// Lowers or restores the size cap of files that the process writes. Only the
// soft limit moves, so it can go back up for the next input.
void set_cap(int64_t bytes) {
    const rlimit cap{static_cast<rlim_t>(bytes), static_cast<rlim_t>(file_size_cap)};
    check(setrlimit(RLIMIT_FSIZE, &cap) == 0, "the file size cap can be set");
    current_cap = bytes;
}

// Byte 12 of the header is reserved, and the library never looks at it; the
// harness reads it as how far the file may grow during this input: 0 allows
// the whole cap, n allows n - 1 bytes past the input. Small values make an
// append meet a full disk part-way through its writes.
int64_t input_cap(const uint8_t *data, size_t size) {
    if (size <= 12 || data[12] == 0) return file_size_cap;
    return static_cast<int64_t>(size) + data[12] - 1;
}

void write_input(const uint8_t *data, size_t size) {
    const int fd = open(table_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    check(fd >= 0, "the input file can be created");
    size_t done = 0;
    while (done < size) {
        const ssize_t w = write(fd, data + done, size - done);
        check(w > 0, "the input file can be written");
        done += static_cast<size_t>(w);
    }
    check(close(fd) == 0, "the input file closes");
}

int64_t file_size(const DBF &d) {
    struct stat st;
    check(fstat(d.handle, &st) == 0, "the table can be examined");
    return st.st_size;
}

int64_t file_position(const DBF &d) {
    const off_t at = lseek(d.handle, 0, SEEK_CUR);
    check(at >= 0, "the table's position can be told");
    return at;
}

std::string file_bytes(const DBF &d, int64_t at, int64_t n) {
    std::string bytes(static_cast<size_t>(n), '\0');
    int64_t got = 0;
    while (got < n) {
        const ssize_t r = pread(d.handle, bytes.data() + got, static_cast<size_t>(n - got), static_cast<off_t>(at + got));
        check(r >= 0, "the table can be read");
        if (r == 0) break;
        got += r;
    }
    bytes.resize(static_cast<size_t>(got));
    return bytes;
}

int64_t record_offset(const DBF &d, int64_t n) {
    return d.head.data_off + (n - 1) * d.head.rec_size;
}

void check_handle(const DBF &d) {
    const uint16_t fields = db_fcount(const_cast<DBF *>(&d));
    check(fields <= 254, "at most 254 fields");
    check(static_cast<unsigned char>(d.fields[fields].name[0]) == 0x0D, "the slot after the last field is the terminator's");
    check(d.fields[0].offset == 1 || fields == 0, "field 0 starts after the flag byte");
    for (int k = 0; k < fields; ++k)
        check(d.fields[k].offset <= d.fields[k + 1].offset, "fields follow one another");
    check(d.fields[fields].offset == d.head.rec_size, "the fields end where the record ends");
    check(d.head.rec_size >= 1, "a record holds at least its flag byte");
    check(d.record[d.head.rec_size] == '\0', "a zero byte follows the record");
    check(d.recnum >= 1, "the current record number is at least 1");
    check((d.bof == 0 || d.bof == 1) && (d.eof == 0 || d.eof == 1), "the flags are 0 or 1");
}

void read_every_field(DBF &d) {
    const int fields = db_fcount(&d);
    if (field_reads_left < fields + 5) return;
    field_reads_left -= fields + 5;
    for (int k = -2; k <= fields + 2; ++k) {
        const char *text = db_getd(&d, static_cast<int16_t>(k));
        check(text == db_xcg, "db_getd hands out db_xcg");
        check(std::strlen(text) <= 255, "a field text holds at most 255 characters");
        check((k >= 0 && k < fields) || text[0] == '\0', "a field number out of range reads as the empty text");
    }
}

void check_move(DBF &d, int32_t n, int64_t result) {
    if (result < 0) return;
    check(result == record_offset(d, n), "a move returns the record's offset");
    check(file_position(d) == result, "a move leaves the file position at the record");
    check(d.recnum == n && d.bof == 0 && d.eof == 0, "a move makes the record current and clears both flags");
    check(d.record[d.head.rec_size] == '\0', "a move keeps the zero byte after the record");
}

// Walks from record 1 to the end with db_skip, reading every field number of
// every record, then tries the moves at and past both ends. The walk stops a
// little past the records that the input holds.
void walk(DBF &d, size_t input_size) {
    const int64_t held = (static_cast<int64_t>(input_size) - d.head.data_off) / d.head.rec_size;
    const int64_t limit = held < 0 ? records_past_input : held + records_past_input;
    const int64_t first = db_goto(&d, 1);
    check_move(d, 1, first);
    for (int64_t visited = 0; first >= 0 && !db_eof(&d) && visited < limit; ++visited) {
        read_every_field(d);
        const int32_t from = d.recnum;
        const int64_t moved = db_skip(&d, 1);
        if (moved >= 0) check_move(d, from + 1, moved);
        else check(d.eof == 1 && d.recnum == from, "running off the end sets the end flag and keeps the record");
    }
    const int32_t last = d.head.last_rec;
    check_move(d, last, db_goto(&d, last));
    read_every_field(d);
    const int32_t current = d.recnum;
    if (last < INT32_MAX)
        check(db_goto(&d, last + 1) == -1 && d.recnum == current, "a move past the last record fails and changes nothing");
    check(db_goto(&d, 0) == -1 && db_goto(&d, INT32_MIN) == -1 && d.recnum == current, "a move before record 1 fails");
    check(db_skip(&d, INT32_MAX) == -1 && d.bof == 0 && d.eof == 1, "a skip far past the end sets the end flag");
    check(db_skip(&d, INT32_MIN) == -1 && d.bof == 1 && d.eof == 0, "a skip far before the start sets the begin flag");
    check(d.recnum == current, "skips out of the table keep the current record");
}

// The bulk read and the layout against what moves load: the counted
// records a walk visits read alike in one db_read_records and one by one
// through db_goto, the bulk read moves nothing, and the layout's figures
// add up to the file's size and name an end mark only where one is.
void check_bulk_views(DBF &d, size_t input_size) {
    const int64_t width = d.head.rec_size;
    const int64_t held = (static_cast<int64_t>(input_size) - d.head.data_off) / width;
    const int64_t limit = (held < 0 ? 0 : held) + records_past_input;
    const auto count = static_cast<int32_t>(d.head.last_rec < limit ? d.head.last_rec : limit);
    const int32_t current = d.recnum;
    const std::string record(d.record, static_cast<size_t>(width));
    const int64_t position = file_position(d);
    std::string bulk(static_cast<size_t>(count * width), '?');
    check(db_read_records(&d, 1, count, bulk.data()) == count, "a bulk read of counted records succeeds");
    check(d.recnum == current && std::string(d.record, static_cast<size_t>(width)) == record &&
              file_position(d) == position,
          "a bulk read moves nothing");
    for (int32_t n = 1; n <= count; ++n) {
        if (db_goto(&d, n) < 0) continue;
        check(bulk.compare(static_cast<size_t>((n - 1) * width), static_cast<size_t>(width), d.record,
                           static_cast<size_t>(width)) == 0,
              "a bulk read gives each record as a move loads it");
    }
    DBF_LAYOUT l{};
    check(db_layout(&d, &l) == 0, "the layout can be had");
    const int64_t size = file_size(d);
    const int64_t end = d.head.data_off + int64_t{d.head.last_rec} * width;
    const int64_t in_records = (size < end ? size : end) - d.head.data_off;
    check(l.file_size == size && l.first_record == d.head.data_off && l.tail_offset == end, "the layout's places");
    check(l.tail_size == (size > end ? size - end : 0), "the layout's tail is what follows the counted records");
    const int64_t mark_in_records = size < end && l.end_mark >= 0 ? 1 : 0;
    check(l.records_held * width + l.partial_size + mark_in_records == (in_records > 0 ? in_records : 0) &&
              l.partial_size < width && l.records_held <= d.head.last_rec,
          "the layout's records and partial record add up to the bytes the file holds of them");
    check(l.end_mark < 0 || file_bytes(d, l.end_mark, 1) == "\x1a", "the layout's end mark is 0x1A");
}

// A store writes the whole current record at its place, and a store that
// cannot be written ends the process. Under the cap a write cannot fail, so
// the harness stores only into records that end there and begin after the
// descriptors, of tables whose stored record width is their fields' (the
// library refuses to write a record over its own layout or over another
// reader's records); a table without records writes nothing at all.
bool store_fits(DBF &d) {
    if (d.recnum > d.head.last_rec) return true;
    if (d.stored_size != d.head.rec_size) return false;
    const int64_t layout_end = 32 + 32 * int64_t{db_fcount(&d)} + 1;
    const int64_t at = record_offset(d, d.recnum);
    return at >= layout_end && at + d.head.rec_size <= current_cap;
}

void store(DBF &d, int16_t field, const char *text) {
    if (!store_fits(d)) return;
    const int64_t position = file_position(d);
    const DBF before = d;
    db_replace(&d, field, text);
    check(file_position(d) == position, "a store keeps the file position");
    check(d.recnum == before.recnum && d.bof == before.bof && d.eof == before.eof &&
              d.head.last_rec == before.head.last_rec,
          "a store keeps the record number, the flags and the count");
    const bool writes = field >= 0 && field < db_fcount(&d) && d.fields[field].type != 'M' && d.recnum <= d.head.last_rec;
    if (writes)
        check(file_bytes(d, record_offset(d, d.recnum), d.head.rec_size) ==
                  std::string(d.record, static_cast<size_t>(d.head.rec_size)),
              "after a store the file holds the record buffer at the record's place");
}

void store_some_fields(DBF &d, const std::string &text) {
    const int fields = db_fcount(&d);
    const std::string long_text(300, 'w');
    for (int k : {-1, 0, fields / 2, fields - 1, fields}) {
        store(d, static_cast<int16_t>(k), text.c_str());
        store(d, static_cast<int16_t>(k), long_text.c_str());
    }
    store(d, 0, "");
}

std::string le32(int32_t v) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    return bytes;
}

// What an append starts from: a failed one must leave all of it as it was.
struct BeforeAppend {
    int64_t size;
    std::string bytes;
    int32_t count;
    int32_t current;
    std::string record;
};

BeforeAppend before_append(const DBF &d) {
    const int64_t size = file_size(d);
    return {size, file_bytes(d, 0, size), d.head.last_rec, d.recnum,
            std::string(d.record, static_cast<size_t>(d.head.rec_size))};
}

// The bytes before the first new record, as an append leaves them: as they
// were, but counted records that the file lacked are blanks, and an end mark
// that stood at the start of one of them is overwritten.
void check_bytes_before(const DBF &d, const BeforeAppend &b, int64_t first) {
    const int64_t kept = first < b.size ? first : b.size;
    std::string expected = b.bytes.substr(32, static_cast<size_t>(kept - 32));
    const int64_t last = b.size - 1;
    if (b.size < first && last >= d.head.data_off && (last - d.head.data_off) % d.head.rec_size == 0 &&
        b.bytes.back() == '\x1a')
        expected.back() = ' ';
    check(file_bytes(d, 32, kept - 32) == expected, "an append keeps every byte before the new records");
    const int64_t gap = b.size > d.head.data_off ? b.size : d.head.data_off;
    if (gap < first)
        check(file_bytes(d, gap, first - gap) == std::string(static_cast<size_t>(first - gap), ' '),
              "counted records the file lacked are written as blanks");
}

// After a call that failed: the count, the current record, the record
// buffer and every byte of the file as they were.
void check_unchanged(const DBF &d, const BeforeAppend &b, const std::string &call) {
    const std::string failed = "a failed " + call;
    check(d.head.last_rec == b.count && d.recnum == b.current, (failed + " keeps the count and the current record").c_str());
    check(std::string(d.record, b.record.size()) == b.record, (failed + " keeps the record buffer").c_str());
    check(file_bytes(d, 0, file_size(d)) == b.bytes, (failed + " leaves the file as it was").c_str());
}

// The header after a call that changed its record count to `count` alone.
void check_header_counts(const DBF &d, const BeforeAppend &b, int32_t count, const char *counts, const char *keeps) {
    const std::string header = file_bytes(d, 0, 32);
    check(header.substr(4, 4) == le32(count), counts);
    check(header.substr(0, 4) == b.bytes.substr(0, 4) && header.substr(8) == b.bytes.substr(8, 24), keeps);
}

// An append either adds `added` records, counted in the header, after the
// last counted record, the last of them current; or it fails and leaves the
// file byte for byte and the handle as they were.
void check_append(DBF &d, const BeforeAppend &b, int16_t result, int32_t added) {
    if (result != 0) return check_unchanged(d, b, "append");
    const int64_t last = record_offset(d, d.head.last_rec);
    check(d.head.last_rec == b.count + added && d.recnum == d.head.last_rec && d.bof == 0 && d.eof == 0,
          "an append makes the last new record current");
    check(file_position(d) == last, "an append leaves the file position at the last new record");
    check(file_bytes(d, last, d.head.rec_size) == std::string(d.record, static_cast<size_t>(d.head.rec_size)),
          "the last new record in the file is the record buffer");
    check_header_counts(d, b, d.head.last_rec, "the header counts the new records", "an append keeps the header's other bytes");
    check_bytes_before(d, b, record_offset(d, int64_t{b.count} + 1));
}

void append(DBF &d) {
    const BeforeAppend b = before_append(d);
    const int16_t result = db_append_blank(&d);
    check_append(d, b, result, 1);
    if (result == 0)
        check(std::string(d.record, b.record.size()) == std::string(b.record.size(), ' '), "the new record is blank");
}

// A bulk append of one to four records whose texts are cut from the input,
// some of them null, for as many fields as the input's last byte says (up
// to five, past the last field too).
void append_many(DBF &d, const std::string &text) {
    const size_t n = text.size();
    const auto per_record = static_cast<uint16_t>(n > 0 ? static_cast<unsigned char>(text[n - 1]) % 6 : 1);
    const int32_t count = n > 1 ? 1 + static_cast<unsigned char>(text[n - 2]) % 4 : 1;
    std::vector<std::string> pieces;
    std::vector<const char *> texts;
    for (int32_t k = 0; k < count * per_record; ++k)
        pieces.push_back(text.substr(static_cast<size_t>(k) % (n + 1), static_cast<size_t>(3 * k)));
    for (size_t k = 0; k < pieces.size(); ++k) texts.push_back(k % 3 == 2 ? nullptr : pieces[k].c_str());

    const BeforeAppend b = before_append(d);
    check_append(d, b, db_append_records(&d, texts.data(), count, per_record), count);
}

// A rewrite of one to four counted records from a place cut from the input,
// with bytes of the input. It either puts exactly those bytes over the
// records, the current record's buffer following them, every other byte and
// the header as they were; or it fails and leaves the file byte for byte
// and the handle as they were.
void rewrite_records(DBF &d, const std::string &text) {
    const BeforeAppend b = before_append(d);
    if (b.count == 0) return;
    const auto pick = static_cast<unsigned char>(text.empty() ? 0 : text[0]);
    const auto first = static_cast<int32_t>(1 + pick % b.count);
    const int32_t count = std::min<int32_t>(1 + pick / 64, b.count - first + 1);
    const auto width = static_cast<size_t>(d.head.rec_size);
    std::string bytes;
    while (bytes.size() < static_cast<size_t>(count) * width) bytes += text.empty() ? std::string(1, '*') : text;
    bytes.resize(static_cast<size_t>(count) * width);
    if (db_write_records(&d, first, count, bytes.data()) != count) return check_unchanged(d, b, "rewrite of records");
    const int64_t at = record_offset(d, first);
    const auto end = static_cast<int64_t>(at + static_cast<int64_t>(bytes.size()));
    check(file_size(d) == std::max(b.size, end), "a rewrite lengthens the file only by the records it writes");
    check(file_bytes(d, 0, at) == b.bytes.substr(0, static_cast<size_t>(at)), "a rewrite keeps every byte before the records");
    check(file_bytes(d, at, end - at) == bytes, "a rewrite writes the records as given");
    if (end < b.size)
        check(file_bytes(d, end, b.size - end) == b.bytes.substr(static_cast<size_t>(end)), "a rewrite keeps every byte after them");
    check(d.head.last_rec == b.count && d.recnum == b.current, "a rewrite keeps the count and the current record");
    const bool among = b.current >= first && b.current - first < count;
    check(std::string(d.record, width) ==
              (among ? bytes.substr(static_cast<size_t>(b.current - first) * width, width) : b.record),
          "a rewrite leaves the record buffer holding the current record as the file does");
}

// A truncation to a count cut from the input, now and then past what the
// file holds. It either leaves exactly the kept records (a partly held last
// one completed with spaces, over a last byte 0x1A of the file too), the
// mark when asked and the count in the header; or it fails and leaves the
// file byte for byte and the handle as they were.
void truncate(DBF &d, const std::string &text) {
    const BeforeAppend b = before_append(d);
    const int64_t width = d.head.rec_size;
    const int64_t in_records = b.size > d.head.data_off ? b.size - d.head.data_off : 0;
    const int64_t held = in_records / width + (in_records % width > 0 ? 1 : 0);
    const auto pick = static_cast<unsigned char>(text.empty() ? 0 : text[0]);
    const auto count = static_cast<int32_t>(pick % (held + 2));
    const bool mark = (pick & 0x80) != 0;
    const int16_t result = db_truncate(&d, count, mark ? 1 : 0);
    if (result != 0) return check_unchanged(d, b, "truncation");
    const int64_t end = record_offset(d, int64_t{count} + 1);
    check(d.head.last_rec == count, "a truncation sets the count");
    check(file_size(d) == end + (mark ? 1 : 0), "a truncation cuts the file after the kept records and the mark");
    check_header_counts(d, b, count, "the header counts the kept records", "a truncation keeps the header's other bytes");
    int64_t filled = b.size < end ? b.size : end;
    if (b.size < end && b.bytes.back() == '\x1a') --filled;
    std::string expected = b.bytes.substr(32, static_cast<size_t>(filled - 32));
    expected.append(static_cast<size_t>(end - filled), ' ');
    if (mark) expected.push_back('\x1a');
    check(file_bytes(d, 32, end + (mark ? 1 : 0) - 32) == expected, "a truncation keeps the bytes of the kept records");
    if (b.current <= count) {
        check(d.recnum == b.current && std::string(d.record, b.record.size()) == b.record,
              "a truncation keeps a kept current record");
        check(file_position(d) == record_offset(d, d.recnum), "the file position stays at the kept current record");
    } else {
        check(d.recnum == (count > 0 ? count : 1) && d.eof == 1 && d.bof == (count == 0 ? 1 : 0) &&
                  std::string(d.record, b.record.size()) == std::string(b.record.size(), ' '),
              "a truncation past the current record ends at the table's end");
        check(file_position(d) == end, "the file position stands where the next record would begin");
    }
}

void release(DBF &d) {
    check(db_close(&d) == 0, "the table closes");
    check(d.handle == -1 && d.record == nullptr && d.memo == nullptr, "a closed table holds no file and no buffer");
}

// Opens the input's table and puts it through every operation; releases
// what the library keeps and checks that no descriptor stays open.
void exercise(const uint8_t *data, size_t size) {
    const int descriptors = open_descriptors();
    static DBF d;
    std::memset(&d, 0xA5, sizeof d);  // nothing may depend on what the handle held before
    if (db_open(table_path.c_str(), &d) == nullptr) {
        check(d.handle == -1, "a refused table leaves handle -1");
        check(open_descriptors() == descriptors, "a refused table leaves no descriptor open");
        return;
    }
    check(open_descriptors() == descriptors + 1, "an open table holds one descriptor");
    check_handle(d);
    check(d.recnum == 1 && d.bof == (d.head.last_rec == 0) && d.eof == d.bof, "opening makes record 1 current");

    field_reads_left = field_read_budget;
    walk(d, size);
    check_bulk_views(d, size);
    const std::string text(reinterpret_cast<const char *>(data), size < 40 ? size : 40);
    store_some_fields(d, text);
    append(d);
    store_some_fields(d, text);
    append_many(d, text);
    rewrite_records(d, text);
    truncate(d, text);
    walk(d, size);
    check_handle(d);

    release(d);
    check(open_descriptors() == descriptors, "no descriptor is left open");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    const char *tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/table_fuzz-XXXXXX";
    check(mkdtemp(folder.data()) != nullptr, "a scratch folder can be made");
    table_path = folder + "/table.dbf";

    set_cap(file_size_cap);
    limit_descriptors();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Here rather than at initialisation: libFuzzer installs its own SIGXFSZ
    // handler after that, and a write past the cap must fail, not end the run.
    static const bool xfsz_ignored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
    check(xfsz_ignored, "SIGXFSZ can be ignored");
    write_input(data, size);
    set_cap(input_cap(data, size));
    exercise(data, size);
    set_cap(file_size_cap);  // libFuzzer writes what it keeps under the same limit
    return 0;
}
