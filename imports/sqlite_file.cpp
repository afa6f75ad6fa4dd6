#include "sqlite_file.h"

#include "format_error.h"

#include <memory>
#include <sqlite3.h>

namespace imports {
namespace {

// Bytes 18 and 19 of the header: the write and read versions, 2 for a
// database in WAL mode, which a database in memory cannot be opened in.
constexpr size_t version_bytes_at = 18;
constexpr size_t header_bytes = 100;

struct StatementFinaliser {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};

}  // namespace

int64_t SqlRow::integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::string_view SqlRow::text(int column) const {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement_, column));
    if (text == nullptr) return {};
    return {text, static_cast<size_t>(sqlite3_column_bytes(statement_, column))};
}

SqliteFile::SqliteFile(std::string bytes) : bytes_(std::move(bytes)) {
    if (bytes_.size() < header_bytes) throw FormatError("an SQLite database that cannot be read (too short)");
    for (size_t at = version_bytes_at; at < version_bytes_at + 2; ++at)
        if (bytes_[at] == 2) bytes_[at] = 1;  // read as a rollback-journal database: the same pages
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : "no memory";
        sqlite3_close(db_);
        throw FormatError("an SQLite database that cannot be read (" + why + ")");
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    const int deserialized = sqlite3_deserialize(db_, "main", reinterpret_cast<unsigned char *>(bytes_.data()),
                                                 static_cast<sqlite3_int64>(bytes_.size()),
                                                 static_cast<sqlite3_int64>(bytes_.size()), SQLITE_DESERIALIZE_READONLY);
    if (deserialized != SQLITE_OK) {
        const std::string why = sqlite3_errmsg(db_);
        sqlite3_close(db_);
        throw FormatError("an SQLite database that cannot be read (" + why + ")");
    }
    // A damaged file shows when its schema is first read.
    each("SELECT count(*) FROM sqlite_schema", [](const SqlRow &) {});
}

SqliteFile::~SqliteFile() { sqlite3_close(db_); }

bool SqliteFile::has_table(const std::string &name, std::initializer_list<const char *> columns) const {
    int found = 0;
    for (const char *column : columns)
        each("SELECT count(*) FROM pragma_table_info('" + name + "') WHERE name = '" + column + "'",
             [&](const SqlRow &row) { found += row.integer(0) > 0 ? 1 : 0; });
    int tables = 0;
    each("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = '" + name + "'",
         [&](const SqlRow &row) { tables = static_cast<int>(row.integer(0)); });
    return tables > 0 && found == static_cast<int>(columns.size());
}

void SqliteFile::each(const std::string &sql, const std::function<void(const SqlRow &)> &take) const {
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &prepared, nullptr) != SQLITE_OK)
        throw FormatError(std::string("an SQLite database that cannot be read (") + sqlite3_errmsg(db_) + ")");
    const std::unique_ptr<sqlite3_stmt, StatementFinaliser> statement(prepared);
    const SqlRow row(prepared);
    for (;;) {
        const int step = sqlite3_step(prepared);
        if (step == SQLITE_DONE) return;
        if (step != SQLITE_ROW)
            throw FormatError(std::string("an SQLite database that cannot be read (") + sqlite3_errmsg(db_) + ")");
        take(row);
    }
}

}  // namespace imports
