// An SQLite database read from its bytes in memory, read-only: a file the
// import reads is never written, and a database inside an archive never
// touches the disk. A database of another program is outside input: its
// schema is not trusted to run functions.
#ifndef IMPORTS_SQLITE_FILE_H
#define IMPORTS_SQLITE_FILE_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace imports {

// A row of a query's result, its columns from 0.
class SqlRow {
public:
    explicit SqlRow(sqlite3_stmt *statement) : statement_(statement) {}
    int64_t integer(int column) const;
    std::string_view text(int column) const;  // empty for NULL

private:
    sqlite3_stmt *statement_;
};

class SqliteFile {
public:
    // The database whose file bytes are `bytes`; throws FormatError when
    // SQLite cannot open them.
    explicit SqliteFile(std::string bytes);
    ~SqliteFile();
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    // Whether it has a table `name` with every one of `columns`.
    bool has_table(const std::string &name, std::initializer_list<const char *> columns) const;
    // Runs `sql`, calling `take` with each row; throws FormatError when
    // the query fails (a damaged database).
    void each(const std::string &sql, const std::function<void(const SqlRow &)> &take) const;

private:
    std::string bytes_;  // what SQLite reads, as long as the connection lasts
    sqlite3 *db_ = nullptr;
};

}  // namespace imports

#endif
