// A table file as `words` uses it: opened and closed through the table
// library, read field by field, and replaced as a whole. Every byte of a
// table is read and written by db_ calls; a change is made on a copy beside
// the table (in the same folder, so a rename can put it in place), flushed
// to the disk and renamed over the table, so that a failure or a kill at any
// moment leaves the table as it was.
#ifndef WORDS_WORD_TABLE_H
#define WORDS_WORD_TABLE_H

#include "dbf.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace words {

// The fields of a word table, as the trainer's starter table has them.
extern const std::vector<DBF_FIELD> word_fields;

// Raised with the message to show (without the program's name) when a
// table cannot be opened, read or written.
struct TableError {
    std::string message;
};

// Runs a command and gives its exit status; a TableError it raises is shown
// and gives the status `refused`.
int reporting_errors(const std::function<int()> &command);

// An open table; closed when it goes.
class Table {
public:
    // Opens an existing table; throws TableError naming `path` and why.
    explicit Table(const std::string &path);
    ~Table();
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    // Creates `path`, which must not exist, with `fields`; throws TableError.
    static std::unique_ptr<Table> create(const std::string &path, const std::vector<DBF_FIELD> &fields);

    const std::string &path() const { return path_; }
    DBF *get() { return d_.get(); }
    int32_t count() const { return d_->head.last_rec; }
    uint16_t field_count() const;
    std::string field_name(uint16_t field) const;
    char field_type(uint16_t field) const;
    // The bytes a field takes in a record, as the library places it.
    int field_width(uint16_t field) const;
    int record_width() const { return d_->head.rec_size; }
    int64_t data_offset() const { return d_->head.data_off; }
    int64_t file_size() const;
    // Why the library would not write the table, or the empty text when it would.
    std::string unwritable_reason() const;

    // Makes record n current; throws TableError when it cannot be read.
    void go_to(int32_t n);
    bool deleted() const { return d_->record[0] == '*'; }
    // Field `field` of the current record without the spaces after it.
    std::string text(uint16_t field) const;
    // Record n as the library reads it, even past the count: the flag byte
    // and the fields, bytes the file does not hold as spaces. The current
    // record becomes undefined.
    std::string raw_record(int32_t n);
    // The byte at `offset` of the file, at or past the first record.
    char byte_at(int64_t offset);

    // Takes the file for this program alone, as replacing it needs: throws
    // TableError while another program (the trainer, say) has it open
    // through the library. Where the file system keeps no locks, it goes on.
    void hold_alone();

    // Appends the records, `per_record` texts each; throws TableError.
    void append(const std::vector<const char *> &texts, uint16_t per_record);
    // Cuts the table after record `count`, the end mark after it when
    // `mark`, as db_truncate does; throws TableError.
    void truncate(int32_t count, bool mark);
    void flush();
    // Closes the file; throws TableError when closing reports an error.
    void close();

private:
    Table(std::string path, std::unique_ptr<DBF> d);
    std::string path_;
    std::unique_ptr<DBF> d_;
    bool open_ = true;
};

// A table being replaced: a copy of it (or a new table) under a name of its
// own in the table's folder, renamed over the table by commit() and removed
// if it never is.
class Replacement {
public:
    // A copy of the existing table `path`, to be given its permissions.
    explicit Replacement(const std::string &path);
    // A new table with `fields`, to become `path`, which must not exist.
    Replacement(const std::string &path, const std::vector<DBF_FIELD> &fields);
    ~Replacement();
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;

    Table &table() { return *table_; }
    // Flushes and closes the copy and renames it over the table (for a new
    // table: never over a file made meanwhile); throws TableError.
    void commit();

private:
    // Holds the table named `path` alone and copies it beside its target.
    void copy_from(const std::string &path);
    std::string target_;
    std::string temporary_;  // empty once renamed
    bool over_existing_;
    mode_t mode_ = 0;        // the permissions and owners the table had
    uid_t owner_ = 0;
    gid_t group_ = 0;
    std::unique_ptr<Table> original_;  // the table replaced, held alone until the copy is in its place
    std::unique_ptr<Table> table_;
};

}  // namespace words

#endif
