// A word table's file as the programs use it: opened for reading or writing
// and closed through the table library, read field by field, and replaced as a whole. Every byte of a
// table is read and written by db_ calls, the replacement too: a change is
// made on a copy beside the table, which the library flushes and renames
// over the table, so that a failure or a kill at any moment leaves the
// table as it was.
#ifndef WORDTABLE_WORD_TABLE_H
#define WORDTABLE_WORD_TABLE_H

#include "dbf.h"
#include "table_error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wordtable {

// What a command does to a table: reads it, or changes it (by a replacement
// or in place), which a table the caller may only read refuses at once.
enum class Access { read, write };

// An open table; closed when it goes.
class Table {
public:
    // Opens an existing table; throws TableError naming `path` and why.
    explicit Table(const std::string &path, Access access);
    ~Table();
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    const std::string &path() const { return path_; }
    int32_t count() const { return db_lastrec(d_); }
    uint16_t field_count() const { return static_cast<uint16_t>(fields_.size()); }
    std::string field_name(uint16_t field) const;
    char field_type(uint16_t field) const;
    // The bytes a field takes in a record, as the library places it.
    int field_width(uint16_t field) const;
    int record_width() const { return db_record_width(d_); }
    // What the file holds against the count; throws TableError.
    DBF_LAYOUT layout() const;
    // Up to `size` bytes of the file from `offset` (at or after the first
    // record); throws TableError.
    std::string bytes(int64_t offset, int64_t size) const;
    // Why the library would not write the table; nothing when it would.
    std::optional<std::string> unwritable_reason() const;
    // The header's date of last update as YYYY-MM-DD.
    std::string date() const;
    // The language-driver byte (header offset 29), which names the table's
    // code page for other tools; 0 names none.
    uint8_t language() const { return db_language(d_); }
    // Writes the language-driver byte; throws TableError.
    void set_language(uint8_t driver);

    // Reads counted records `first` to `last` (from 1) in pieces of a
    // quarter MiB (records.h), past 2 GiB too, and hands each piece to
    // `take`: the number of its first record, its records (each
    // record_width() bytes, the flag byte first) and how many; `take` gives
    // false to stop. Throws TableError when a read fails. Threads may read
    // parts of one table at once: db_read_records changes nothing in the
    // handle.
    using Piece = std::function<bool(int32_t first, const char *records, int32_t count)>;
    void read_records(int32_t first, int32_t last, const Piece &take) const;
    // The text of field `field` in `record` (a whole record as read), as
    // the library gives a field's text but never cut to 255 bytes: a
    // character, number or date field's bytes up to a zero byte, without
    // the spaces after them; "T" or "F" for a logical field; nothing for a
    // memo or another type.
    std::string_view text(const char *record, uint16_t field) const;
    // The bytes of field `field` in `record`, as they lie there.
    std::string_view field_bytes(const char *record, uint16_t field) const {
        return {record + fields_[field].offset, static_cast<size_t>(fields_[field].width)};
    }
    // Whether `record` is marked deleted.
    static bool deleted(const char *record) { return record[0] == '*'; }

    // Stores each text into its field (from 0) of counted record `record`,
    // filled with spaces to the field's width as db_store does; throws
    // TableError.
    void store(int32_t record, std::span<const std::pair<uint16_t, std::string>> texts);
    // Writes records `first` on from `records`, `count` whole records as
    // read_records hands them, over their places; throws TableError.
    void write_records(int32_t first, const char *records, int32_t count);
    // Appends the records, `per_record` texts each; throws TableError.
    void append(const std::vector<const char *> &texts, uint16_t per_record);
    // Cuts the table after record `count`, the end mark after it when
    // `mark`, as db_truncate does; throws TableError.
    void truncate(int32_t count, bool mark);
    // Closes the file; throws TableError when closing reports an error.
    void close();

    // The library's handle, for the layers on the library that take one
    // (review/): they too reach the file through db_ calls alone.
    DBF *library_handle() const { return d_; }

private:
    friend class Replacement;
    // A table open in `d`, which the caller owns and closes.
    Table(std::string path, DBF *d);
    void load_fields();
    std::string path_;
    std::vector<DBF_FIELD_INFO> fields_;
    std::unique_ptr<DBF> own_;  // the handle, unless the caller owns it
    DBF *d_;
    bool open_;
};

// Whether a file has the name `path`, or a symbolic link that leads to one:
// a link that leads nowhere yet is where a new table is made (the library's
// db_begin_create follows it).
bool exists(const std::string &path);

// Throws TableError unless the table's first two fields are character
// ("C") fields, a word and its meaning.
void require_word_fields(const Table &table);

// Throws TableError, saying why, for a table the library does not write.
void require_writable(const Table &table);

// A table being replaced: a copy of it (or a new table) beside it, which
// commit() puts in its place and which goes if it never is.
// The environment variable that sets how many seconds a replacement waits
// for a table another program has open (default 30).
inline constexpr const char *lock_wait_variable = "WORDS_LOCK_WAIT";

// Whether a replacement waits for a table another program has open.
enum class Waiting { up_to_the_limit, not_at_all };

// The fields a table is rewritten with (widen): its records copied into them.
struct Reshape {
    std::span<const DBF_FIELD> layout;
};

class Replacement {
public:
    // A copy of the existing table `path`, which it holds alone. While
    // another program has it open, waits (saying so after a second) up to
    // the time lock_wait_variable gives, or not at all, then throws
    // TableError; throws it too when the copy cannot have the table's
    // owner, group, permissions or attributes.
    explicit Replacement(const std::string &path, Waiting waiting = Waiting::up_to_the_limit);
    // An empty table of `reshape`'s fields, to take the place of the
    // existing table `path`, which it holds alone (waiting as the copy
    // does) and gives as old_table() to read the records from.
    Replacement(const std::string &path, Reshape reshape, Waiting waiting = Waiting::up_to_the_limit);
    // A new table with `fields`, to become `path`, which must not exist.
    Replacement(const std::string &path, std::span<const DBF_FIELD> fields);
    ~Replacement();
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;

    Table &table() { return *table_; }
    // The table being reshaped, open for reading; null for other replacements.
    const Table *old_table() const { return old_table_.get(); }
    // Makes `contents` the table's .cpg file once committed (the library
    // writes it beside at once and renames it right after the table);
    // throws TableError, nothing changed, when it cannot be written or keep
    // the old one's owner, group, permissions or attributes. `if_left` ends
    // the warning commit() shows should the table be put in place but not
    // the .cpg.
    void set_code_page(const std::string &contents, std::string if_left);
    // Flushes the copy and puts it in place (for a new table: never over a
    // file made meanwhile); throws TableError when nothing changed. Returns
    // true when done, false (with a warning shown) when the table is in
    // place but may not be on the disk yet, or its .cpg was not replaced.
    [[nodiscard]] bool commit();

private:
    std::string path_;
    DBF copy_{};
    DBF_REPLACEMENT *replacement_ = nullptr;  // null once committed
    std::unique_ptr<Table> table_;
    DBF old_{};
    std::unique_ptr<Table> old_table_;  // closed when it goes, after the replacement ends
    std::string if_code_page_left_;
};

}  // namespace wordtable

#endif
