// The collection inside an Anki package, written out as a file of its own
// (for SQLite's shell, or to be changed and imported as a collection), and
// SQL run on such a file through SQLite's library.
#ifndef TESTS_WORDS_ANKI_COLLECTION_H
#define TESTS_WORDS_ANKI_COLLECTION_H

#include "table_file.h"

#include <sqlite3.h>
#include <zip.h>

#include <filesystem>
#include <stdexcept>
#include <string>

inline std::filesystem::path collection_of(const std::filesystem::path &deck, const std::filesystem::path &out) {
    int error = 0;
    zip_t *archive = zip_open(deck.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) throw std::runtime_error("no ZIP archive");
    zip_file_t *file = zip_fopen(archive, "collection.anki2", 0);
    if (file == nullptr) {
        zip_discard(archive);
        throw std::runtime_error("no collection.anki2");
    }
    std::string bytes;
    char piece[65536];
    for (zip_int64_t got; (got = zip_fread(file, piece, sizeof piece)) > 0;) bytes.append(piece, static_cast<size_t>(got));
    zip_fclose(file);
    zip_discard(archive);
    testing_tables::write_file(out, bytes);
    return out;
}

// Runs `sql` on the database `path`: the rows of its result, a line each,
// the columns split by "|".
inline std::string sql_on(const std::filesystem::path &path, const std::string &sql) {
    sqlite3 *db = nullptr;
    std::string rows;
    char *error = nullptr;
    const int opened = sqlite3_open(path.c_str(), &db);
    const int ran = opened != SQLITE_OK ? opened : sqlite3_exec(db, sql.c_str(), [](void *out, int columns, char **texts, char **) {
        auto &text = *static_cast<std::string *>(out);
        for (int c = 0; c < columns; ++c) text += (c > 0 ? "|" : "") + std::string(texts[c] != nullptr ? texts[c] : "");
        text += "\n";
        return 0;
    }, &rows, &error);
    const std::string why = error != nullptr ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    sqlite3_close(db);
    if (ran != SQLITE_OK) throw std::runtime_error(path.string() + ": " + why);
    return rows;
}

#endif
