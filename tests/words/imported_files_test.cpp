// `words import` run for real on the files other programs keep, as those
// programs wrote them (tests/words/fixtures/formats, README there): every
// pair imported exact, the review history logged once with its dates and
// directions, the choices of sheet and columns, a dictd dictionary cut from
// a real one, and the files it refuses, named for what they look like,
// archives that unpack too far among them.
#include "anki_collection.h"
#include "words_run.h"

#include <gtest/gtest.h>

#include <zip.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

using namespace words_run;
using testing_tables::ScratchDir;
using Records = std::vector<std::vector<std::string>>;

namespace {

const std::filesystem::path fixtures = std::filesystem::path(LIST_FIXTURES) / "formats";

// The twelve pairs of fixtures/formats/pairs.tsv as a word table stores
// them: trimmed, upper-cased, the HTML of a deck's or collection's fields
// decoded.
const Records stored_pairs = {
    {"MAISON", "HOUSE"},  {"ÊTRE", "TO BE"},       {"GARÇON", "BOY"},           {"STRAßE", "STREET"},
    {"NAÏVE", "NAIVE"},   {"ŒUVRE", "WORK"},       {"CHAT", "CAT"},             {"DÉJÀ VU", "ALREADY SEEN"},
    {"日本", "JAPAN"},    {"CAFÉ & THÉ", "COFFEE & TEA"}, {"ΕΛΛΆΔΑ", "GREECE"}, {"ÜBER", "OVER"},
};

// A vocabulary document's texts are plain text: the markup of pairs.tsv
// stays, written as it is.
const Records kvtml_pairs = {
    {"MAISON", "HOUSE"}, {"ÊTRE", "TO BE"}, {"GARÇON", "BOY"}, {"STRAßE", "STREET"}, {"NAÏVE", "NAIVE"},
    {"ŒUVRE", "WORK"}, {"<B>CHAT</B>", "CAT"}, {"DÉJÀ VU", "ALREADY SEEN"}, {"日本", "JAPAN"},
    {"CAFÉ &AMP; THÉ", "COFFEE &AMP; TEA"}, {"ΕΛΛΆΔΑ", "GREECE"}, {"ÜBER", "OVER"},
};

// A spreadsheet's cells are plain text: its markup stays, its double space
// too; its last row is a number.
const Records sheet_pairs = {
    {"MAISON", "HOUSE"}, {"ÊTRE", "TO BE"}, {"GARÇON", "BOY"}, {"STRAßE", "STREET"}, {"NAÏVE", "NAIVE"},
    {"ŒUVRE", "WORK"}, {"<B>CHAT</B>", "CAT"}, {"DÉJÀ  VU", "ALREADY SEEN"}, {"日本", "JAPAN"},
    {"CAFÉ & THÉ", "COFFEE & TEA"}, {"ΕΛΛΆΔΑ", "GREECE"}, {"ÜBER", "OVER"}, {"1000", "THOUSAND"},
};

// Answers as the log's records hold them after an import: each with the
// grade given (RIGHT from it), no choices (recalled, as on a flash card),
// none ahead of time.
Records as_logged(Records answers) {
    for (std::vector<std::string> &a : answers) {
        a.insert(a.begin() + 5, a[5] == "1" ? "F" : "T");
        a.insert(a.end(), {" 0", "F"});
    }
    return answers;
}

// The answers of the deck's revlog, in its order, as log records, their
// eases as the first scheduler's (the collection names no other): in
// learning and relearning (all but the two reviews, MAISON's wrong one and
// CAFÉ's) the three buttons' eases 2 and 3 are Good and Easy. A manual and
// a rescheduled entry (for NAÏVE and ŒUVRE) are no answers.
const Records anki_answers = as_logged({
    {"MAISON", "HOUSE", "20261102", "33300", "W", "4"},  // ease 3, learning
    {"ÊTRE", "TO BE", "20261102", "33420", "W", "3"},    // ease 2, learning
    {"ÊTRE", "TO BE", "20261102", "33480", "M", "1"},
    {"GARÇON", "BOY", "20261102", "33540", "W", "4"},
    {"STRAßE", "STREET", "20261102", "33600", "M", "4"},
    {"MAISON", "HOUSE", "20261103", "33300", "W", "1"},  // a review
    {"MAISON", "HOUSE", "20261103", "33360", "M", "4"},  // ease 4, learning: Easy as Anki's upgrade leaves it
    {"CHAT", "CAT", "20261104", "33300", "W", "1"},      // relearning
    {"CAFÉ & THÉ", "COFFEE & TEA", "20261104", "33360", "W", "4"},  // a review, ease 4
});

// The repetitions of Mnemosyne's log, in its order, its grades 4, 1, 5,
// 2, 0, 3, 3, 4 as the nearest of the memory model's.
const Records mnemosyne_answers = as_logged({
    {"MAISON", "HOUSE", "20261102", "33300", "W", "3"},
    {"MAISON", "HOUSE", "20261103", "33300", "W", "1"},
    {"MAISON", "HOUSE", "20261103", "33360", "M", "4"},
    {"ÊTRE", "TO BE", "20261102", "33420", "W", "2"},
    {"ÊTRE", "TO BE", "20261102", "33480", "M", "1"},
    {"GARÇON", "BOY", "20261102", "33540", "W", "2"},
    {"STRAßE", "STREET", "20261102", "33600", "M", "2"},
    {"CAFÉ & THÉ", "COFFEE & TEA", "20261104", "33360", "W", "3"},
});

// The dictd database cut from Debian's dict-freedict-deu-eng 2022.04.21-1
// (the fixtures' README): each headword with its first translation, the
// database's own entries, an entry indexed twice (under "a" and "ampere")
// and an entry of examples only left out; named by its index or its data.
const std::string freedict_cut = "freedict-deu-eng_2022.04.21-1";
const Records freedict_pairs = {
    {"Akut-Zeichen", "acute accent"},
    {"1900 verließ er England und kehrte nie wieder zurück.", "In 1900 he left England, never to return."},
    {"2 hoch drei ist 8.", "2 cubed equals 8."},
    {"Ampere", "ampere"},
    {"Abend", "evening"},
    {"Abend", "night"},
    {"auf Zuruf von jdm. etw. tun", "do sth. on the say-so of sb."},
    {"Aushubmasse / Aushub", "backfill"},
    {"Folio", "folio"},
    {"Größe", "magnitude"},
    {"Harnleiterbruch", "ureterocele"},
    {"kauzig", "dotty"},
    {"mittelmäßig", "undistinguished"},
    {"Straße", "avenue"},
    {"Vorsitzende", "chairman"},
};

// The fixtures' answers are at known moments in UTC.
class ImportedFiles : public testing::Test {
protected:
    void SetUp() override { ::setenv("TZ", "UTC", 1); }
    ScratchDir dir;

    std::filesystem::path copy(const std::string &fixture, const std::string &as) {
        std::filesystem::copy_file(fixtures / fixture, dir / as);
        return dir / as;
    }
};

// Writes a ZIP archive of `members` (name, bytes) with libzip.
void write_zip(const std::filesystem::path &path, const std::vector<std::pair<std::string, std::string>> &members) {
    int error = 0;
    zip_t *archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << error;
    for (const auto &[name, bytes] : members) {
        zip_source_t *source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << zip_strerror(archive);
    }
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

TEST_F(ImportedFiles, EveryKindImportsEveryPairExactWhateverItsName) {
    const Records kvtml1 = {{"MAISON", "HOUSE"}, {"ÊTRE", "TO BE"}, {"CAFÉ & THÉ", "COFFEE & TEA"}};
    const struct {
        const char *fixture;
        const char *as;  // a name that tells nothing: the first bytes do
        const Records &pairs;
    } cases[] = {
        {"anki_apkg_export_deck.apkg", "deck.txt", stored_pairs},
        {"anki_apkg_export_zstd.colpkg", "deck.csv", stored_pairs},
        {"mnemosyne_default.db", "default.db", stored_pairs},
        {"mnemosyne_vocabulary.cards", "cards", stored_pairs},
        {"keduvocdocument_vocabulary.kvtml", "vocabulary.tsv", kvtml_pairs},
        {"handwritten_vocabulary1.kvtml", "old.kvtml", kvtml1},
        {"libreoffice_vocabulary.ods", "sheet", sheet_pairs},
        {"libreoffice_vocabulary.xlsx", "sheet.csv", sheet_pairs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixture);
        const auto list = copy(c.fixture, c.as);
        const auto run = run_words(dir.path(), {"import", c.as, "t.d"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out.starts_with("added " + std::to_string(c.pairs.size()) + " words to t.d (0 already there)\n"))
            << run.out;
        EXPECT_EQ(read_records(dir / "t.d"), c.pairs);
        std::filesystem::remove(dir / "t.d");
        std::filesystem::remove(dir / "t.log.d");
        std::filesystem::remove(list);
    }
}

TEST_F(ImportedFiles, ADecksAndACollectionsAnswersGoIntoTheReviewLogOnce) {
    const struct {
        const char *fixture;
        const Records &answers;
    } cases[] = {
        {"anki_apkg_export_deck.apkg", anki_answers},
        {"anki_apkg_export_zstd.colpkg", anki_answers},
        {"mnemosyne_default.db", mnemosyne_answers},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixture);
        copy(c.fixture, "list");
        const auto first = run_words(dir.path(), {"import", "list", "t.d"});
        ASSERT_EQ(first.status, 0) << first.err;
        const std::string logged = std::to_string(c.answers.size());
        EXPECT_EQ(first.out, "added 12 words to t.d (0 already there)\nlogged " + logged + " answers in t.log.d (0 already there)\n");
        EXPECT_EQ(read_records(dir / "t.log.d"), c.answers);
        // Again: the words and the answers are there already, and stay once.
        const auto again = run_words(dir.path(), {"import", "list", "t.d"});
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, "added 0 words to t.d (12 already there)\nlogged 0 answers in t.log.d (" + logged + " already there)\n");
        EXPECT_EQ(read_records(dir / "t.log.d"), c.answers);
        // Review mode reads the log as its own: stats counts the answers.
        const auto stats = run_words(dir.path(), {"stats", "t.d"});
        EXPECT_NE(stats.out.find("(" + logged + " answers)"), std::string::npos) << stats.out << stats.err;
        for (const char *f : {"list", "t.d", "t.log.d"}) std::filesystem::remove(dir / f);
    }
}

// Under the second scheduler and the third (which names itself the second),
// learning had Anki's four buttons too: every ease is its grade. A
// collection names its scheduler in col.conf, or later in its config table.
TEST_F(ImportedFiles, AnEaseIsItsGradeWhereTheCollectionNamesALaterScheduler) {
    const auto grades = [](const Records &answers) {
        std::string g;
        for (const std::vector<std::string> &a : answers) g += a[6];
        return g;
    };
    ASSERT_EQ(grades(anki_answers), "431441414");
    const struct {
        const char *name;
        const char *sql;
    } cases[] = {
        {"conf", "UPDATE col SET conf = json_set(conf, '$.schedVer', 2)"},
        {"config_table", "CREATE TABLE config (key text not null primary key, usn integer not null, mtime_secs integer not null,"
                         " val blob not null) without rowid; INSERT INTO config VALUES ('schedVer', 0, 0, CAST('2' AS BLOB))"},
    };
    copy("anki_apkg_export_deck.apkg", "deck.apkg");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sql_on(collection_of(dir / "deck.apkg", dir / "collection.anki2"), c.sql);
        const auto run = run_words(dir.path(), {"import", "collection.anki2", "t.d"});
        ASSERT_EQ(run.status, 0) << run.err;
        const Records logged = read_records(dir / "t.log.d");
        EXPECT_EQ(grades(logged), "321331414");
        // Exported and imported again, Hard and Easy stay.
        ASSERT_EQ(run_words(dir.path(), {"export", "--apkg", "back.apkg", "t.d"}).status, 0);
        ASSERT_EQ(run_words(dir.path(), {"import", "back.apkg", "u.d"}).status, 0);
        EXPECT_EQ(read_records(dir / "u.log.d"), logged);
        for (const char *f : {"collection.anki2", "back.apkg", "t.d", "t.log.d", "u.d", "u.log.d"}) std::filesystem::remove(dir / f);
    }
}

TEST_F(ImportedFiles, NoHistoryLeavesTheLogOut) {
    copy("anki_apkg_export_deck.apkg", "deck.apkg");
    const auto run = run_words(dir.path(), {"import", "--no-history", "deck.apkg", "t.d"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "added 12 words to t.d (0 already there)\n");
    EXPECT_EQ(read_records(dir / "t.d"), stored_pairs);
    EXPECT_FALSE(std::filesystem::exists(dir / "t.log.d"));
}

TEST_F(ImportedFiles, SheetChoosesASpreadsheetsSheetByName) {
    for (const char *fixture : {"libreoffice_vocabulary.ods", "libreoffice_vocabulary.xlsx"}) {
        SCOPED_TRACE(fixture);
        copy(fixture, "sheet");
        const auto run = run_words(dir.path(), {"import", "--sheet", "Animals", "sheet", "t.d"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_records(dir / "t.d"), (Records{{"CHIEN", "DOG"}, {"OISEAU", "BIRD"}}));
        const auto missing = run_words(dir.path(), {"import", "--sheet", "Plants", "sheet", "u.d"});
        EXPECT_EQ(missing.status, 1);
        EXPECT_EQ(missing.err, "words: sheet: no sheet Plants in the spreadsheet (its sheets: Words, Animals)\n"
                               "words: sheet: nothing imported into u.d\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "u.d"));
        std::filesystem::remove(dir / "t.d");
        std::filesystem::remove(dir / "sheet");
    }
}

TEST_F(ImportedFiles, ColumnsChooseADecksFieldsAndTurnItsHistory) {
    copy("anki_apkg_export_deck.apkg", "deck.apkg");
    const auto run = run_words(dir.path(), {"import", "--columns", "2,1", "deck.apkg", "t.d"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Records records = read_records(dir / "t.d");
    ASSERT_EQ(records.size(), 12U);
    EXPECT_EQ(records[0], (std::vector<std::string>{"HOUSE", "MAISON"}));
    EXPECT_EQ(records[9], (std::vector<std::string>{"COFFEE & TEA", "CAFÉ & THÉ"}));
    const Records log = read_records(dir / "t.log.d");
    ASSERT_EQ(log.size(), anki_answers.size());
    // ÊTRE's first card asked from the word: now the word is the meaning.
    EXPECT_EQ(log[1], (std::vector<std::string>{"TO BE", "ÊTRE", "20261102", "33420", "M", "T", "3", " 0", "F"}));
    EXPECT_EQ(log[2], (std::vector<std::string>{"TO BE", "ÊTRE", "20261102", "33480", "W", "F", "1", " 0", "F"}));

    // The third field, each note's own, as the meaning.
    const auto third = run_words(dir.path(), {"import", "--no-history", "--columns", "1,3", "deck.apkg", "u.d"});
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_EQ(read_records(dir / "u.d")[0], (std::vector<std::string>{"MAISON", "NOTE 1798938742274"}));
}

TEST_F(ImportedFiles, ColumnsNameAVocabularyDocumentsLanguages) {
    copy("keduvocdocument_vocabulary.kvtml", "v.kvtml");
    const auto run = run_words(dir.path(), {"import", "--skip-bad", "--quiet", "--columns", "english,German", "v.kvtml", "t.d"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Every third entry has a German translation; the others have no meaning.
    EXPECT_EQ(read_records(dir / "t.d"), (Records{{"HOUSE", "DEUTSCH 0"}, {"STREET", "DEUTSCH 3"}, {"CAT", "DEUTSCH 6"},
                                                  {"COFFEE &AMP; TEA", "DEUTSCH 9"}}));
    const auto unknown = run_words(dir.path(), {"import", "--columns", "French,Latin", "v.kvtml", "u.d"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("has no column Latin (its columns: French, English, German)"), std::string::npos) << unknown.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "u.d"));
}

// A dictd dictionary's file without the other beside it is refused too, and
// so are an index line that points past the data's end and data cut short.
TEST_F(ImportedFiles, RefusesWhatHoldsNoWordListNamingWhatItLooksLike) {
    write_zip(dir / "photos.zip", {{"notes.txt", "maison\thouse\n"}});
    copy(freedict_cut + ".index", "lone.index");
    copy(freedict_cut + ".dict.dz", "alone.dict.dz");
    copy(freedict_cut + ".dict.dz", "unnamed");
    // The last entry's length made longer.
    copy(freedict_cut + ".dict.dz", "long.dict.dz");
    const std::string index = testing_tables::read_file(fixtures / (freedict_cut + ".index"));
    ASSERT_TRUE(index.ends_with("\tIN\n"));
    testing_tables::write_file(dir / "long.index", index.substr(0, index.size() - 3) + "/IN\n");
    // Data cut short, as a broken download leaves it.
    const std::string data = testing_tables::read_file(fixtures / (freedict_cut + ".dict.dz"));
    testing_tables::write_file(dir / "short.dict.dz", data.substr(0, data.size() / 2));
    copy(freedict_cut + ".index", "short.index");
    // Gzip's data that is no dictzip's is no dictionary.
    ASSERT_EQ(std::system(("printf 'maison\\thouse\\n' | gzip > " + (dir / "list.gz").string()).c_str()), 0);
    copy("other_layout.sqlite", "other.db");
    testing_tables::write_file(dir / "image.txt", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    testing_tables::write_file(dir / "page.xml", "<?xml version=\"1.0\"?>\n<html><body>maison</body></html>\n");
    testing_tables::write_file(dir / "broken.kvtml", "<?xml version=\"1.0\"?>\n<kvtml version=\"2.0\"><entries>\n");
    const struct {
        const char *list;
        const char *looks_like;
    } cases[] = {
        {"photos.zip", "a ZIP archive that holds no word list"},
        {"other.db", "an SQLite database of unknown layout, not a word list"},
        {"image.txt", "a PNG image, not a word list"},
        {"page.xml", "an XML document that holds no word list"},
        {"broken.kvtml", "the XML document is no well-formed XML"},
        {"lone.index", "a dictd dictionary's index without its data beside it (the same name ending in .dict.dz)\n"},
        {"alone.dict.dz", "a dictd dictionary's data without its index beside it (the same name ending in .index)\n"},
        {"unnamed", "a dictd dictionary's data without its index beside it (the same name ending in .index)\n"},
        {"long.index", "line 23 of the dictd index points past the end of its data\n"},
        {"short.dict.dz", "a dictd dictionary's data that cannot be unpacked (it ends within its gzip stream)\n"},
        {"list.gz", "a gzip-compressed file, not a word list\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        const auto run = run_words(dir.path(), {"import", c.list, "t.d"});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.starts_with("words: " + std::string(c.list) + ": " + c.looks_like)) << run.err;
        EXPECT_NE(run.err.find("nothing imported into t.d"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("encoding"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "t.d"));
    }
}

// A member that unpacks beyond 256 MiB is refused: as the archive says its
// size, before unpacking; as it turns out, when the archive says less; and
// a zstd-compressed collection as its frame says.
TEST_F(ImportedFiles, RefusesAMemberThatUnpacksBeyondTheLimit) {
    const std::string zeros(size_t{257} << 20, '\0');
    write_zip(dir / "bomb.apkg", {{"collection.anki2", zeros}});
    std::string lying = testing_tables::read_file(dir / "bomb.apkg");
    ASSERT_LT(lying.size(), size_t{2} << 20) << "the zeros compress";
    // The uncompressed size in the local header (offset 22) and the central
    // directory's entry (offset 24), each 4 bytes little-endian.
    const auto claim_small = [&](size_t at) { lying.replace(at, 4, std::string("\x00\x10\x00\x00", 4)); };
    claim_small(22);
    claim_small(lying.rfind("PK\x01\x02") + 24);
    testing_tables::write_file(dir / "lying.apkg", lying);
    // A zstd-compressed collection, small in the archive, that zstd unpacks too far.
    std::string frame(size_t{1} << 20, '\0');
    const size_t framed = ZSTD_compress(frame.data(), frame.size(), zeros.data(), zeros.size(), 1);
    ASSERT_FALSE(ZSTD_isError(framed)) << ZSTD_getErrorName(framed);
    frame.resize(framed);
    write_zip(dir / "zstd.colpkg", {{"collection.anki21b", frame}});
    const struct {
        const char *list;
        const char *member;
    } cases[] = {{"bomb.apkg", "collection.anki2"}, {"lying.apkg", "collection.anki2"}, {"zstd.colpkg", "collection.anki21b"}};
    for (const auto &[list, member] : cases) {
        SCOPED_TRACE(list);
        const auto run = run_words(dir.path(), {"import", list, "t.d"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "words: " + std::string(list) + ": member " + member + " unpacks to more than the 256 MiB a member may have\n"
                           "words: " + std::string(list) + ": nothing imported into t.d\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "t.d"));
    }
}

// A dictionary's data that unpacks beyond 256 MiB is refused as it turns
// out: dictzip's header (gzip's with the extra field "RA", written by zlib)
// before zeros that compress to little.
TEST_F(ImportedFiles, RefusesADictionaryThatUnpacksBeyondTheLimit) {
    const std::string zeros(size_t{257} << 20, '\0');
    std::string packed(size_t{2} << 20, '\0');
    z_stream stream{};
    ASSERT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    unsigned char extra[] = {'R', 'A', 2, 0, 1, 0};
    gz_header header{};
    header.extra = extra;
    header.extra_len = sizeof extra;
    ASSERT_EQ(deflateSetHeader(&stream, &header), Z_OK);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.data()));
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = reinterpret_cast<Bytef *>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    testing_tables::write_file(dir / "big.dict.dz", packed);
    copy(freedict_cut + ".index", "big.index");
    const auto run = run_words(dir.path(), {"import", "big.dict.dz", "t.d"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "words: big.dict.dz: a dictd dictionary's data that unpacks to more than 256 MiB\n"
                       "words: big.dict.dz: nothing imported into t.d\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "t.d"));
}

TEST_F(ImportedFiles, RefusesTheOptionsOfAnotherKindOfList) {
    copy("anki_apkg_export_deck.apkg", "deck.apkg");
    testing_tables::write_file(dir / "list.tsv", "maison\thouse\n");
    const struct {
        std::vector<std::string> args;
        const char *problem;
    } cases[] = {
        {{"--sheet", "Words", "deck.apkg"}, "--sheet is for a spreadsheet; deck.apkg is none"},
        {{"--separator", ";", "deck.apkg"}, "a separator is for a text list; deck.apkg is an Anki deck"},
        {{"--encoding", "cp1252", "deck.apkg"}, "--encoding is for a text list; deck.apkg is an Anki deck"},
        {{"--columns", "French,English", "list.tsv"}, "--columns takes column numbers, as 1,2, for list.tsv"},
        {{"--columns", "Front,Back", "deck.apkg"}, "--columns takes column numbers for an Anki deck, which names no columns"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args{"import"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("t.d");
        const auto run = run_words(dir.path(), args);
        EXPECT_EQ(run.status, 2) << c.problem;
        EXPECT_NE(run.err.find(c.problem), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "t.d"));
    }
}

}  // namespace

TEST_F(ImportedFiles, ADictdDictionaryGivesEachHeadwordWithItsFirstTranslation) {
    copy(freedict_cut + ".index", "de-en.index");
    copy(freedict_cut + ".dict.dz", "de-en.dict.dz");
    for (const char *named : {"de-en.index", "de-en.dict.dz"}) {
        SCOPED_TRACE(named);
        const auto run = run_words(dir.path(), {"import", "--keep-case", named, "t.d"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "added 15 words to t.d (0 already there)\nmade t.d with fields of 55 and 41 bytes, as its longest texts need\n");
        EXPECT_EQ(read_records(dir / "t.d"), freedict_pairs);
        std::filesystem::remove(dir / "t.d");
    }
    // The entries' plain text beside the index, as dictd also keeps it.
    std::filesystem::remove(dir / "de-en.dict.dz");
    ASSERT_EQ(std::system(("gzip -dc " + (fixtures / (freedict_cut + ".dict.dz")).string() + " > " + (dir / "de-en.dict").string()).c_str()), 0);
    const auto plain = run_words(dir.path(), {"import", "--keep-case", "de-en.index", "t.d"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(read_records(dir / "t.d"), freedict_pairs);
}

// Debian's dict-freedict-deu-eng itself: its half a million entries go in
// whole or with --cut, and a few known ones pair as the dictionary does.
TEST(Dictionary, TheRealFreedictDatabaseGivesItsHeadwordsAndFirstTranslations) {
    const std::filesystem::path real = "/usr/share/dictd/freedict-deu-eng.index";
    REQUIRE_PACKAGE_FILE(real, "dict-freedict-deu-eng");
    ScratchDir dir;
    const auto run = run_words(dir.path(), {"import", "--keep-case", "--cut", "--skip-bad", "--quiet", real.string(), "t.d"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::cout << run.out;
    const Records records = read_records(dir / "t.d");
    EXPECT_GT(records.size(), 500000U);
    for (const std::vector<std::string> &pair :
         {std::vector<std::string>{"Absatzgebiet", "trading area"}, {"Brunftzeit", "mating season"}, {"kapitulieren", "capitulate"},
          {"Luftloch", "air bump"}, {"Weißer Kapokbaum", "Java cotton tree"}})
        EXPECT_NE(std::find(records.begin(), records.end(), pair), records.end()) << pair[0];
}
