#include "anki.h"

#include "format_error.h"

#include <zstd.h>

#include <array>
#include <unordered_map>

namespace imports {
namespace {

constexpr char field_separator = '\x1f';

// The revlog's types: of answers in learning and relearning, and of those
// that are no answers; the eases.
constexpr int64_t learning_type = 0;
constexpr int64_t relearning_type = 2;
constexpr int64_t manual_type = 4;
constexpr int64_t rescheduled_type = 5;
constexpr int64_t wrong_ease = 1;
constexpr int64_t most_ease = 4;
constexpr int64_t first_scheduler = 1;

// The collection's scheduler version: its settings' schedVer (in col.conf,
// or the config table of later collections), 1 where they name none, as
// Anki reads it.
int64_t scheduler_version(const SqliteFile &db) {
    int64_t version = first_scheduler;
    const auto take = [&](const SqlRow &row) {
        if (row.integer(0) > 0) version = row.integer(0);
    };
    if (db.has_table("col", {"conf"})) db.each("SELECT json_extract(conf, '$.schedVer') FROM col WHERE json_valid(conf)", take);
    if (db.has_table("config", {"key", "val"}))
        db.each("SELECT CAST(CAST(val AS TEXT) AS INTEGER) FROM config WHERE key = 'schedVer'", take);
    return version;
}

// The memory model's grade of an answer's ease: Again, Hard, Good and Easy
// are 1 to 4, but learning and relearning under the first scheduler had
// three buttons, Again, Good and Easy (eases 1 to 3; Anki's own upgrade to
// its second scheduler adds one to those eases 2 and 3).
uint8_t model_grade(int64_t ease, int64_t type, int64_t scheduler) {
    const bool three_buttons = scheduler == first_scheduler && (type == learning_type || type == relearning_type);
    return static_cast<uint8_t>(three_buttons && (ease == 2 || ease == 3) ? ease + 1 : ease);
}

std::string unzstd(const std::string &frame, const std::string &name) {
    const std::string too_large = too_large_member(name);
    const unsigned long long claimed = ZSTD_getFrameContentSize(frame.data(), frame.size());
    if (claimed == ZSTD_CONTENTSIZE_ERROR) throw FormatError("member " + name + " is no zstd frame");
    if (claimed != ZSTD_CONTENTSIZE_UNKNOWN && claimed > most_member_bytes) throw FormatError(too_large);
    const std::unique_ptr<ZSTD_DStream, size_t (*)(ZSTD_DStream *)> stream(ZSTD_createDStream(), ZSTD_freeDStream);
    if (!stream) throw std::bad_alloc();
    std::string out;
    ZSTD_inBuffer in{frame.data(), frame.size(), 0};
    std::array<char, 1 << 16> piece;
    size_t left = 1;
    while (in.pos < in.size || left != 0) {
        ZSTD_outBuffer o{piece.data(), piece.size(), 0};
        left = ZSTD_decompressStream(stream.get(), &o, &in);
        if (ZSTD_isError(left)) throw FormatError("member " + name + " cannot be unpacked (" + ZSTD_getErrorName(left) + ")");
        if (out.size() + o.pos > most_member_bytes) throw FormatError(too_large);
        out.append(piece.data(), o.pos);
        if (o.pos == 0 && in.pos == in.size && left != 0) throw FormatError("member " + name + " ends within its zstd frame");
    }
    return out;
}

std::vector<std::string> fields_of(std::string_view flds) {
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
        const size_t end = flds.find(field_separator, at);
        fields.emplace_back(flds.substr(at, end - at));
        if (end == std::string_view::npos) return fields;
        at = end + 1;
    }
}

}  // namespace

std::optional<std::string> anki_collection(const ZipArchive &archive) {
    if (archive.has("collection.anki21b")) return unzstd(archive.read("collection.anki21b"), "collection.anki21b");
    for (const char *name : {"collection.anki21", "collection.anki2"})
        if (archive.has(name)) return archive.read(name);
    return std::nullopt;
}

bool is_anki(const SqliteFile &db) {
    return db.has_table("notes", {"id", "flds"}) && db.has_table("cards", {"id", "nid", "ord"}) &&
           db.has_table("revlog", {"id", "cid", "ease", "type"});
}

ImportedList read_anki(const SqliteFile &db, std::string kind) {
    ImportedList list;
    list.kind = std::move(kind);
    list.html = true;
    std::unordered_map<int64_t, size_t> row_of_note;
    db.each("SELECT id, flds FROM notes ORDER BY id", [&](const SqlRow &row) {
        row_of_note.emplace(row.integer(0), list.rows.size());
        list.rows.push_back(fields_of(row.text(1)));
    });
    struct Card {
        size_t row;
        bool reverse;
    };
    std::unordered_map<int64_t, Card> cards;
    db.each("SELECT id, nid, ord FROM cards", [&](const SqlRow &row) {
        const auto note = row_of_note.find(row.integer(1));
        const int64_t ord = row.integer(2);
        // Only a note type's first two cards ask one way or the other.
        if (note != row_of_note.end() && (ord == 0 || ord == 1)) cards.emplace(row.integer(0), Card{note->second, ord == 1});
    });
    const int64_t scheduler = scheduler_version(db);
    db.each("SELECT id, cid, ease, type FROM revlog ORDER BY id", [&](const SqlRow &row) {
        const int64_t ease = row.integer(2), type = row.integer(3);
        const auto card = cards.find(row.integer(1));
        if (card == cards.end() || type == manual_type || type == rescheduled_type || ease < wrong_ease || ease > most_ease)
            return;
        // The log's ids are the answers' times in milliseconds.
        list.answers.push_back({card->second.row, row.integer(0) / 1000, card->second.reverse, model_grade(ease, type, scheduler)});
    });
    return list;
}

}  // namespace imports
