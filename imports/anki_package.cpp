/*
 * Builds an Anki collection as an SQLite database in memory and packs its bytes into a ZIP archive
 * at the caller's path. write_anki_package has collection_of finish those bytes before it opens
 * the archive, so a build that throws leaves the path alone. collection_of writes the settings row
 * first, then notes, review log and cards; cards come last because their counts and due days are
 * gathered in CardState while the log is written. Database and its Insert hold the SQLite handle
 * and the prepared statements, and small string builders supply the JSON of the settings row.
 */
#include "anki_package.h"

#include "format_error.h"

#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <memory>
#include <set>

namespace imports {
namespace {

constexpr int64_t ms_per_day = 86400 * 1000;
constexpr uint8_t wrong_ease = 1;
// Keeps grades intact on the way back: the settings name no schedVer, so read_anki takes the first
// scheduler and would turn ease 2 into 3 for learning types 0 and 2. Type 1 leaves each ease as
// written.
constexpr int64_t review_type = 1;   // revlog: an answer in review
constexpr int64_t new_card = 0;      // cards' type and queue
constexpr int64_t review_card = 2;
constexpr int64_t default_factor = 2500;

// The INSERT statements below name no columns, so the order and number of columns here must match
// their value lists.
constexpr const char *schema = R"(
CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null, scm integer not null,
  ver integer not null, dty integer not null, usn integer not null, ls integer not null, conf text not null,
  models text not null, decks text not null, dconf text not null, tags text not null);
CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null, mod integer not null,
  usn integer not null, tags text not null, flds text not null, sfld integer not null, csum integer not null,
  flags integer not null, data text not null);
CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null, ord integer not null,
  mod integer not null, usn integer not null, type integer not null, queue integer not null, due integer not null,
  ivl integer not null, factor integer not null, reps integer not null, lapses integer not null,
  left integer not null, odue integer not null, odid integer not null, flags integer not null, data text not null);
CREATE TABLE revlog (id integer primary key, cid integer not null, usn integer not null, ease integer not null,
  ivl integer not null, lastIvl integer not null, factor integer not null, time integer not null,
  type integer not null);
CREATE TABLE graves (usn integer not null, oid integer not null, type integer not null);
CREATE INDEX ix_notes_usn on notes (usn);
CREATE INDEX ix_cards_usn on cards (usn);
CREATE INDEX ix_revlog_usn on revlog (usn);
CREATE INDEX ix_cards_nid on cards (nid);
CREATE INDEX ix_cards_sched on cards (did, queue, due);
CREATE INDEX ix_revlog_cid on revlog (cid);
CREATE INDEX ix_notes_csum on notes (csum);
)";

// The collection's settings, deck, deck options and note type, as JSON with
// no text of the table in it: the ids are the only values that vary.
std::string models_json(int64_t model, int64_t deck, int64_t now_s) {
    const std::string id = std::to_string(model);
    // Names and templates go into the JSON unescaped, so they must hold no quote or backslash.
    // `ord` must equal the entry's place in its array: field 0 is the text before the separator in
    // a note's flds, and card 0 or 1 is what cards.ord holds.
    const auto field = [](const char *name, int ord) {
        return std::string(R"({"name":")") + name + R"(","ord":)" + std::to_string(ord) +
               R"(,"sticky":false,"rtl":false,"font":"Arial","size":20,"media":[]})";
    };
    const auto card = [](const char *name, int ord, const char *question, const char *answer) {
        return std::string(R"({"name":")") + name + R"(","ord":)" + std::to_string(ord) + R"(,"qfmt":")" + question +
               R"(","afmt":"{{FrontSide}}<hr id=answer>)" + answer + R"(","did":null,"bqfmt":"","bafmt":""})";
    };
    // The id is both the object's key, a string, and its "id", a number; notes.mid must hold the
    // same value. "sortf":0 makes Word the sort field, which is why sfld gets the word.
    return R"({")" + id + R"(":{"id":)" + id + R"(,"name":"Word and meaning","type":0,"mod":)" + std::to_string(now_s) +
           R"(,"usn":-1,"sortf":0,"did":)" + std::to_string(deck) + R"(,"tmpls":[)" +
           card("Word to meaning", 0, "{{Word}}", "{{Meaning}}") + "," + card("Meaning to word", 1, "{{Meaning}}", "{{Word}}") +
           R"(],"flds":[)" + field("Word", 0) + "," + field("Meaning", 1) +
           R"(],"css":".card { font-family: arial; font-size: 20px; text-align: center; }","latexPre":"","latexPost":"",)"
           R"("tags":[],"vers":[],"req":[[0,"all",[0]],[1,"all",[1]]]}})";
}

// Gives one member, `"id":{...}`, without outer braces, so that the caller can join several with
// commas into one object. "conf":1 points at the options with id 1 in dconf_json.
std::string deck_json(int64_t id, const char *name, int64_t now_s) {
    const std::string i = std::to_string(id);
    return R"(")" + i + R"(":{"id":)" + i + R"(,"name":")" + name + R"(","desc":"","mod":)" + std::to_string(now_s) +
           R"(,"usn":-1,"collapsed":false,"dyn":0,"conf":1,"extendNew":10,"extendRev":50,"newToday":[0,0],)"
           R"("revToday":[0,0],"lrnToday":[0,0],"timeToday":[0,0]})";
}

constexpr const char *conf_json = R"({"nextPos":1,"estTimes":true,"activeDecks":[1],"sortType":"noteFld",)"
                                  R"("timeLim":0,"sortBackwards":false,"addToCur":true,"curDeck":1,"newBury":true,)"
                                  R"("newSpread":0,"dueCounts":true,"curModel":null,"collapseTime":1200})";

constexpr const char *dconf_json =
    R"({"1":{"id":1,"name":"Default","mod":0,"usn":0,"maxTaken":60,"autoplay":true,"timer":0,"replayq":true,"dyn":false,)"
    R"("new":{"delays":[1,10],"ints":[1,4,7],"initialFactor":2500,"order":1,"perDay":20,"bury":true},)"
    R"("rev":{"perDay":200,"ease4":1.3,"fuzz":0.05,"maxIvl":36500,"bury":true,"hardFactor":1.2},)"
    R"("lapse":{"delays":[10],"mult":0,"minInt":1,"leechFails":8,"leechAction":0}}})";

// A field as Anki keeps it: HTML.
std::string html_of(const std::string &text) {
    // Each input byte is looked at once, so an "&" made by an escape is not escaped again: "a<b &
    // c" becomes "a&lt;b &amp; c". Working by bytes keeps UTF-8 whole, as the bytes of its longer
    // characters are all above 0x7F.
    std::string html;
    for (const char c : text) {
        if (c == '&') html += "&amp;";
        else if (c == '<') html += "&lt;";
        else if (c == '>') html += "&gt;";
        else html += c;
    }
    return html;
}

// A note's GUID: ten characters of Anki's base-91 alphabet from a bijection
// of its id, so that no two notes share one.
std::string guid_of(int64_t note_id) {
    static constexpr std::string_view alphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&()*+,-./:;<=>?@[]^_`{|}~";
    uint64_t n = static_cast<uint64_t>(note_id) * 0x9E3779B97F4A7C15U;  // odd: one to one, wrapping
    std::string guid;
    // Digits come lowest first, and the loop runs at least once, so 0 gives "a" and not an empty
    // GUID. Ten characters are the most, since 91^10 exceeds 2^64; a small n gives fewer.
    do {
        guid += alphabet[n % alphabet.size()];
        n /= alphabet.size();
    } while (n != 0);
    return guid;
}

class Database {
public:
    Database() {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) fail("cannot make the collection");
    }
    // SQLite refuses to close a handle that still has unfinalized statements, so each Insert must
    // be gone first. collection_of declares its Inserts after the Database, and they are destroyed
    // in reverse order.
    ~Database() { sqlite3_close(db_); }
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void run(const char *sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail("cannot write the collection");
    }
    // Runs `sql` once for each call of `bind`'s values.
    class Insert {
    public:
        // Holds a reference to `db`, which must outlive it. One prepared statement serves many
        // rows: chain a value() for each "?" from left to right, then call row().
        Insert(Database &db, const char *sql) : db_(db) {
            if (sqlite3_prepare_v2(db.db_, sql, -1, &statement_, nullptr) != SQLITE_OK) db.fail("cannot write the collection");
        }
        ~Insert() { sqlite3_finalize(statement_); }
        Insert(const Insert &) = delete;
        Insert &operator=(const Insert &) = delete;
        Insert &value(int64_t v) {
            sqlite3_bind_int64(statement_, ++at_, v);
            return *this;
        }
        Insert &value(const std::string &v) {
            // SQLITE_TRANSIENT makes SQLite copy the text at once, so the string may be a
            // temporary.
            sqlite3_bind_text(statement_, ++at_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            return *this;
        }
        // Runs the statement and readies it for the next row, with value() starting again at the
        // first "?". Clearing the bindings turns a forgotten value into NULL, which the "not null"
        // columns reject, where otherwise the last row's value would slip in.
        void row() {
            if (sqlite3_step(statement_) != SQLITE_DONE) db_.fail("cannot write the collection");
            sqlite3_reset(statement_);
            sqlite3_clear_bindings(statement_);
            at_ = 0;
        }

    private:
        Database &db_;
        sqlite3_stmt *statement_ = nullptr;
        int at_ = 0;
    };

    // The database's file bytes.
    std::string bytes() {
        sqlite3_int64 size = 0;
        // With flags 0 SQLite hands over a buffer of its own making, which the caller must release
        // with sqlite3_free once it is copied.
        unsigned char *data = sqlite3_serialize(db_, "main", &size, 0);
        if (data == nullptr) fail("cannot write the collection");
        std::string file(reinterpret_cast<const char *>(data), static_cast<size_t>(size));
        sqlite3_free(data);
        return file;
    }

    // Reads SQLite's last error, so it must be called before another call on the handle replaces
    // it. The handle is null only when sqlite3_open could not allocate one.
    [[noreturn]] void fail(const std::string &what) {
        throw FormatError(what + " (" + (db_ != nullptr ? sqlite3_errmsg(db_) : "no memory") + ")");
    }

private:
    sqlite3 *db_ = nullptr;
};

// Totals of one card's answers; reps of 0 marks a card that is written as new.
struct CardState {
    int64_t reps = 0, lapses = 0, last_ms = 0;
};

std::string collection_of(const std::vector<PackageNote> &notes, const std::vector<PackageAnswer> &answers, int64_t now_ms) {
    const int64_t now_s = now_ms / 1000;
    const int64_t deck = now_ms, model = now_ms + 1;
    // The collection was made on the day of its first answer, or today.
    int64_t first_ms = now_ms;
    for (const PackageAnswer &a : answers) first_ms = std::min(first_ms, a.unix_ms);
    // Rounds down to midnight UTC, the day 0 from which the due days of reviewed cards count.
    const int64_t created_ms = first_ms - first_ms % ms_per_day;

    Database db;
    db.run(schema);
    db.run("BEGIN");
    // The temporary Insert is finalized at the end of this statement. crt is in seconds, while mod
    // and scm are in milliseconds.
    Database::Insert(db, "INSERT INTO col VALUES (1, ?, ?, ?, 11, 0, 0, 0, ?, ?, ?, ?, '{}')")
        .value(created_ms / 1000).value(now_ms).value(now_ms).value(std::string(conf_json))
        .value(models_json(model, deck, now_s))
        .value("{" + deck_json(1, "Default", now_s) + "," + deck_json(deck, "Vocabulary", now_s) + "}")
        .value(std::string(dconf_json))
        .row();

    // Cards: the first of note n is id base + n, reverse cards after them all.
    const auto note_id = [&](size_t n) { return now_ms + static_cast<int64_t>(n); };
    // Only a note with an answer from its meaning gets a reverse card; the bound check comes first
    // because `note` is the caller's number.
    std::vector<bool> reverse(notes.size());
    for (const PackageAnswer &a : answers)
        if (a.reverse && a.note < notes.size()) reverse[a.note] = true;
    // With now_ms 1000 and three notes, the first cards are 1000 to 1002; if notes 0 and 2 have
    // reverse cards, these get 1003 and 1004. An entry without a reverse card stays 0 and must not
    // be used as an id.
    std::vector<int64_t> reverse_id(notes.size());
    int64_t next_reverse = now_ms + static_cast<int64_t>(notes.size());
    for (size_t n = 0; n < notes.size(); ++n)
        if (reverse[n]) reverse_id[n] = next_reverse++;
    const auto card_id = [&](size_t n, bool rev) { return rev ? reverse_id[n] : note_id(n); };

    Database::Insert note(db, "INSERT INTO notes VALUES (?, ?, ?, ?, -1, '', ?, ?, 0, 0, '')");
    for (size_t n = 0; n < notes.size(); ++n) {
        const std::string word = html_of(notes[n].word);
        // Word goes before the separator and Meaning after it, in the order of the model's fields;
        // fields_of in the reader splits at the same byte.
        note.value(note_id(n)).value(guid_of(note_id(n))).value(model).value(now_s)
            .value(word + "\x1f" + html_of(notes[n].meaning)).value(word).row();
    }

    std::vector<PackageAnswer> in_order = answers;
    // Sorting by time makes the last answer seen for a card its latest, and being stable it keeps
    // the caller's order for equal times.
    std::stable_sort(in_order.begin(), in_order.end(), [](const auto &a, const auto &b) { return a.unix_ms < b.unix_ms; });
    // Two slots a note: note 3 has 6 for its first card and 7 for its reverse one.
    std::vector<CardState> states(2 * notes.size());
    std::set<int64_t> revlog_ids;
    Database::Insert review(db, "INSERT INTO revlog VALUES (?, ?, -1, ?, 0, 0, ?, 0, ?)");
    for (const PackageAnswer &a : in_order) {
        // An answer to no known note has no card to belong to and would index past `states`.
        if (a.note >= notes.size()) continue;
        // Times 5, 5 and 6 get ids 5, 6 and 7: a taken id moves on to the next free one, and the
        // log's order by id stays the order of the answers. The card's last_ms keeps the true
        // time.
        int64_t id = a.unix_ms;
        while (!revlog_ids.insert(id).second) ++id;  // two answers in one millisecond
        review.value(id).value(card_id(a.note, a.reverse)).value(int64_t{a.grade}).value(default_factor)
            .value(review_type).row();
        CardState &state = states[2 * a.note + (a.reverse ? 1 : 0)];
        ++state.reps;
        if (a.grade == wrong_ease) ++state.lapses;
        state.last_ms = a.unix_ms;
    }

    Database::Insert card(db, "INSERT INTO cards VALUES (?, ?, ?, ?, ?, -1, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, '')");
    for (size_t n = 0; n < notes.size(); ++n) {
        for (const bool rev : {false, true}) {
            if (rev && !reverse[n]) continue;
            const CardState &state = states[2 * n + (rev ? 1 : 0)];
            const bool reviewed = state.reps > 0;
            // A new card's due is its place among the new; a reviewed one's the
            // collection's day it is due on.
            const int64_t due = reviewed ? (state.last_ms - created_ms) / ms_per_day + 1 : static_cast<int64_t>(n) + 1;
            // A reviewed card gets an interval of 1 day to agree with its due day: last answered
            // on day 2 of the collection, it is due on day 3.
            card.value(card_id(n, rev)).value(note_id(n)).value(deck).value(rev ? 1 : 0).value(now_s)
                .value(reviewed ? review_card : new_card).value(reviewed ? review_card : new_card).value(due)
                .value(reviewed ? 1 : 0).value(reviewed ? default_factor : 0).value(state.reps).value(state.lapses).row();
        }
    }
    db.run("COMMIT");
    return db.bytes();
}

}  // namespace

void write_anki_package(const std::string &path, const std::vector<PackageNote> &notes,
                        const std::vector<PackageAnswer> &answers, int64_t now_ms) {
    const std::string collection = collection_of(notes, answers, now_ms);
    static constexpr std::string_view no_media = "{}";
    int error = 0;
    // libzip writes a new file beside `path` and renames it over `path` as it closes.
    zip_t *archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // No archive exists to ask for the message, so it is made from the code; the text belongs to
    // `e` and is copied before zip_error_fini.
    if (archive == nullptr) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        const std::string why = zip_error_strerror(&e);
        zip_error_fini(&e);
        throw FormatError("cannot be written (" + why + ")");
    }
    const auto add = [&](const char *name, std::string_view bytes) {
        // The last argument 0 leaves the bytes with the caller. libzip reads them only in
        // zip_close, so `collection` and `no_media` must live until then.
        zip_source_t *source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (source == nullptr || zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0) {
            // A successful zip_file_add takes over the source; after a failed one it is still ours
            // to free. The message is copied before zip_discard, which frees the archive and
            // leaves `path` as it was.
            if (source != nullptr) zip_source_free(source);
            const std::string why = zip_strerror(archive);
            zip_discard(archive);
            throw FormatError("cannot be written (" + why + ")");
        }
    };
    add("collection.anki2", collection);
    add("media", no_media);
    // The package is really written here. A failed close leaves the archive open, so it still has
    // to be discarded.
    if (zip_close(archive) != 0) {
        const std::string why = zip_strerror(archive);
        zip_discard(archive);
        throw FormatError("cannot be written (" + why + ")");
    }
}

}  // namespace imports
