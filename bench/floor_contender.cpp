// The floor: bare system calls doing only what the table rules demand and
// nothing else. Opening reads the header and the descriptors in one read and
// record 1 in another, and leaves the file position past record 1; a move is
// one positioned read of the record and one seek to its start; a word is one
// write of the blank record, one of the header and one seek, then one
// positioned write of the whole record per field stored.
#include "workloads.h"

#include "little_endian.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace bench {
namespace {

constexpr int header_size = 32;
constexpr int descriptor_size = 32;
constexpr int descriptor_slots = 255;

struct RawTable {
    int fd = -1;
    unsigned char header[header_size];
    int32_t count = 0;
    int64_t data_off = 0;
    int64_t width = 1;
    int64_t current = 0;  // file offset of the record in `record`
    int64_t field_start[2] = {};
    int64_t field_width[2] = {};
    std::vector<char> record;
};

// Takes the record width and the placement of the first two fields from the
// descriptors, which end with the byte 0x0D.
void parse_layout(RawTable &t, const unsigned char *area, ssize_t got) {
    std::memcpy(t.header, area, header_size);
    t.count = static_cast<int32_t>(le32(area + 4));
    t.data_off = area[8] | area[9] << 8;
    for (int k = 0;; ++k) {
        const ssize_t at = header_size + k * descriptor_size;
        if (k == descriptor_slots || at >= got) fail("no descriptor terminator");
        const unsigned char *d = area + at;
        if (d[0] == 0x0D) break;
        if (at + descriptor_size > got) fail("descriptor cut short");
        const int64_t w = d[11] == 'C' ? d[16] + 256 * d[17] : d[16];
        if (k < 2) {
            t.field_start[k] = t.width;
            t.field_width[k] = w;
        }
        t.width += w;
    }
    t.record.assign(static_cast<size_t>(t.width) + 1, '\0');
}

void raw_open(const std::string &path, RawTable &t) {
    t.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (t.fd < 0) fail("cannot open " + path);
    unsigned char area[header_size + descriptor_slots * descriptor_size];
    const ssize_t got = pread(t.fd, area, sizeof area, 0);
    if (got < header_size) fail("cannot read the header of " + path);
    parse_layout(t, area, got);
    t.current = t.data_off;
    int64_t end = t.data_off;
    if (t.count > 0) {
        if (pread(t.fd, t.record.data(), static_cast<size_t>(t.width), t.data_off) != t.width) fail("short record");
        end += t.width;
    }
    if (lseek(t.fd, end, SEEK_SET) != end) fail("lseek failed");
}

void raw_close(RawTable &t) {
    if (close(t.fd) != 0) fail("close failed");
}

void raw_move(RawTable &t, int32_t n) {
    const int64_t at = t.data_off + (n - 1) * t.width;
    if (pread(t.fd, t.record.data(), static_cast<size_t>(t.width), at) != t.width) fail("short record");
    if (lseek(t.fd, at, SEEK_SET) != at) fail("lseek failed");
    t.current = at;
}

void read_both(const RawTable &t, Checksum &sum) {
    for (int k = 0; k < 2; ++k) {
        char text[256];
        std::memcpy(text, t.record.data() + t.field_start[k], static_cast<size_t>(t.field_width[k]));
        text[t.field_width[k]] = '\0';
        sum.add(text);
    }
}

void write_record(const RawTable &t) {
    if (pwrite(t.fd, t.record.data(), static_cast<size_t>(t.width), t.current) != t.width) fail("pwrite failed");
}

void store(RawTable &t, int k, const std::string &text) {
    char *field = t.record.data() + t.field_start[k];
    const size_t w = static_cast<size_t>(t.field_width[k]);
    std::memset(field, ' ', w);
    std::memcpy(field, text.data(), std::min(w, text.size()));
    write_record(t);
}

void append_word(RawTable &t, const Entry &e) {
    t.current = t.data_off + int64_t{t.count} * t.width;
    std::memset(t.record.data(), ' ', static_cast<size_t>(t.width));
    write_record(t);
    ++t.count;
    put_le(t.header + 4, static_cast<uint32_t>(t.count), 4);
    if (pwrite(t.fd, t.header, header_size, 0) != header_size) fail("pwrite failed");
    if (lseek(t.fd, t.current, SEEK_SET) != t.current) fail("lseek failed");
    store(t, 0, e.word);
    store(t, 1, e.meaning);
}

uint64_t walk(const std::string &path, Region &region) {
    RawTable t;
    Checksum sum;
    region.start();
    raw_open(path, t);
    for (int32_t n = 1; n <= t.count; ++n) {
        raw_move(t, n);
        read_both(t, sum);
    }
    region.stop();
    raw_close(t);
    return sum.value();
}

uint64_t draw(const std::string &path, const std::vector<int32_t> &picks, Region &region) {
    RawTable t;
    Checksum sum;
    raw_open(path, t);
    region.start();
    for (int32_t n : picks) {
        raw_move(t, n);
        read_both(t, sum);
    }
    region.stop();
    raw_close(t);
    return sum.value();
}

void enter(const std::string &path, const std::vector<Entry> &words, Region &region) {
    RawTable t;
    raw_open(path, t);
    region.start();
    for (const Entry &e : words) append_word(t, e);
    region.stop();
    raw_close(t);
}

void open(const std::string &path, int times, Region &region) {
    for (int i = 0; i < times; ++i) {
        RawTable t;
        region.start();
        raw_open(path, t);
        region.stop();
        raw_close(t);
    }
}

}  // namespace

const Contender floor_contender = {"floor", walk, draw, enter, open};

}  // namespace bench
