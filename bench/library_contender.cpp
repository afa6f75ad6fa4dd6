// The table library as the trainer uses it: db_open, db_goto and db_skip
// with db_getd for reading, db_append_blank and db_replace for word entry.
// Each table is closed with db_close once the timed part is over.
#include "workloads.h"

#include "dbf.h"
#include "files.h"

namespace bench {
namespace {

void open_table(const std::string &path, DBF &d) {
    if (db_open(path.c_str(), &d) == nullptr) fail("db_open refused " + path);
}

void read_both(DBF &d, Checksum &sum) {
    sum.add(db_getd(&d, 0));
    sum.add(db_getd(&d, 1));
}

uint64_t walk(const std::string &path, Region &region) {
    DBF d{};
    Checksum sum;
    region.start();
    open_table(path, d);
    if (db_goto(&d, 1) < 0 && db_lastrec(&d) > 0) fail("db_goto 1 failed");
    while (db_eof(&d) == 0) {
        read_both(d, sum);
        db_skip(&d, 1);
    }
    region.stop();
    close_table(d);
    return sum.value();
}

uint64_t draw(const std::string &path, const std::vector<int32_t> &picks, Region &region) {
    DBF d{};
    Checksum sum;
    open_table(path, d);
    region.start();
    for (int32_t n : picks) {
        if (db_goto(&d, n) < 0) fail("db_goto failed");
        read_both(d, sum);
    }
    region.stop();
    close_table(d);
    return sum.value();
}

void enter(const std::string &path, const std::vector<Entry> &words, Region &region) {
    DBF d{};
    open_table(path, d);
    region.start();
    for (const Entry &e : words) {
        if (db_append_blank(&d) != 0) fail("db_append_blank failed");
        db_replace(&d, 0, e.word.c_str());
        db_replace(&d, 1, e.meaning.c_str());
    }
    region.stop();
    close_table(d);
}

void open(const std::string &path, int times, Region &region) {
    for (int i = 0; i < times; ++i) {
        DBF d{};
        region.start();
        DBF *opened = db_open(path.c_str(), &d);
        region.stop();
        if (opened == nullptr) fail("db_open refused " + path);
        close_table(d);
    }
}

}  // namespace

const Contender library_contender = {"library", walk, draw, enter, open};

}  // namespace bench
