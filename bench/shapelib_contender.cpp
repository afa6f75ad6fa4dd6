// shapelib's C library doing the same work through its own calls. It reads
// through a buffered stream; for word entry each word is flushed to the file
// with DBFUpdateHeader, so that the file is as up to date after each word as
// the table library leaves it after each call.
#include "workloads.h"

#include <shapefil.h>

namespace bench {
namespace {

DBFHandle open_table(const std::string &path) {
    DBFHandle h = DBFOpen(path.c_str(), "rb+");  // read-write, as db_open opens
    if (h == nullptr) fail("DBFOpen refused " + path);
    return h;
}

void read_both(DBFHandle h, int record, Checksum &sum) {
    for (int field = 0; field < 2; ++field) {
        const char *text = DBFReadStringAttribute(h, record, field);
        if (text == nullptr) fail("DBFReadStringAttribute failed");
        sum.add(text);
    }
}

uint64_t walk(const std::string &path, Region &region) {
    Checksum sum;
    region.start();
    DBFHandle h = open_table(path);
    const int count = DBFGetRecordCount(h);
    for (int record = 0; record < count; ++record) read_both(h, record, sum);
    region.stop();
    DBFClose(h);
    return sum.value();
}

uint64_t draw(const std::string &path, const std::vector<int32_t> &picks, Region &region) {
    Checksum sum;
    DBFHandle h = open_table(path);
    region.start();
    for (int32_t n : picks) read_both(h, n - 1, sum);
    region.stop();
    DBFClose(h);
    return sum.value();
}

void enter(const std::string &path, const std::vector<Entry> &words, Region &region) {
    DBFHandle h = open_table(path);
    DBFSetWriteEndOfFileChar(h, 0);  // the other contenders write no end mark either
    region.start();
    for (const Entry &e : words) {
        const int record = DBFGetRecordCount(h);  // writing one past the last appends
        if (!DBFWriteStringAttribute(h, record, 0, e.word.c_str()) ||
            !DBFWriteStringAttribute(h, record, 1, e.meaning.c_str()))
            fail("DBFWriteStringAttribute failed");
        DBFUpdateHeader(h);  // writes the record and the header, then flushes the stream
    }
    region.stop();
    DBFClose(h);
}

void open(const std::string &path, int times, Region &region) {
    for (int i = 0; i < times; ++i) {
        region.start();
        DBFHandle h = DBFOpen(path.c_str(), "rb+");
        region.stop();
        if (h == nullptr) fail("DBFOpen refused " + path);
        DBFClose(h);
    }
}

}  // namespace

const Contender shapelib_contender = {"shapelib", walk, draw, enter, open};

}  // namespace bench
