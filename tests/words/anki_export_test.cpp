// `words export --apkg` run for real: the deck it writes read back by the
// import (every pair and answer), by SQLite's own shell (the schema Anki
// reads, unique ids and GUIDs, a reverse card only where the pair was asked
// the other way) and by Mnemosyne's Anki importer, a program that reads
// Anki's decks.
#include "anki_collection.h"
#include "words_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace words_run;
using testing_tables::ScratchDir;
using Records = std::vector<std::vector<std::string>>;

namespace {

const std::filesystem::path fixtures = std::filesystem::path(LIST_FIXTURES) / "formats";
const interop::Peer sqlite_shell{"sqlite3", "sqlite3", "sqlite3", {"-version"}};

// A table and its log made by importing the Anki fixture: twelve pairs,
// nine answers, some from the meaning; a pair with "&" in it.
class AnkiExport : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        std::filesystem::copy_file(fixtures / "anki_apkg_export_deck.apkg", dir / "in.apkg");
        const auto imported = run_words(dir.path(), {"import", "in.apkg", "t.d"});
        ASSERT_EQ(imported.status, 0) << imported.err;
        const auto exported = run_words(dir.path(), {"export", "--apkg", "out.apkg", "t.d"});
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(exported.out, "wrote out.apkg: an Anki deck of 12 notes and 9 answers\n");
    }
    ScratchDir dir;
};

TEST_F(AnkiExport, ImportsBackWithEveryPairAndAnswer) {
    const auto again = run_words(dir.path(), {"import", "out.apkg", "u.d"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "added 12 words to u.d (0 already there)\nlogged 9 answers in u.log.d (0 already there)\n");
    EXPECT_EQ(read_records(dir / "u.d"), read_records(dir / "t.d"));
    EXPECT_EQ(read_records(dir / "u.log.d"), read_records(dir / "t.log.d"));
}

TEST_F(AnkiExport, HoldsTheCollectionAnkiReads) {
    REQUIRE_PEER(sqlite_shell);
    const auto db = collection_of(dir / "out.apkg", dir / "collection.anki2");
    const auto query = [&](const std::string &sql) {
        const auto run = interop::run({"sqlite3", "-readonly", "-separator", "|", db.string(), sql});
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    };
    EXPECT_EQ(query("PRAGMA integrity_check"), "ok\n");
    EXPECT_EQ(query("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"), "cards\ncol\ngraves\nnotes\nrevlog\n");
    EXPECT_EQ(query("SELECT group_concat(name) FROM pragma_table_info('cards')"),
              "id,nid,did,ord,mod,usn,type,queue,due,ivl,factor,reps,lapses,left,odue,odid,flags,data\n");
    EXPECT_EQ(query("SELECT group_concat(name) FROM pragma_table_info('revlog')"), "id,cid,usn,ease,ivl,lastIvl,factor,time,type\n");
    EXPECT_EQ(query("SELECT ver, json_valid(models), json_valid(decks), json_valid(dconf), json_valid(conf) FROM col"),
              "11|1|1|1|1\n");
    // Every note of the one note type, its fields Word and Meaning; ids and GUIDs unique.
    EXPECT_EQ(query("SELECT count(*), count(DISTINCT id), count(DISTINCT guid), count(DISTINCT mid) FROM notes"), "12|12|12|1\n");
    EXPECT_EQ(query("SELECT j.value ->> 'name' FROM col, json_each(col.models) m, json_each(m.value -> 'flds') j"), "Word\nMeaning\n");
    EXPECT_EQ(query("SELECT replace(flds, char(31), '|') FROM notes WHERE sfld LIKE 'CAF%'"), "CAFÉ &amp; THÉ|COFFEE &amp; TEA\n");
    // A card per note, and a reverse card for the two pairs asked from the meaning (ÊTRE, MAISON) and STRAßE.
    EXPECT_EQ(query("SELECT count(*), count(DISTINCT id), sum(ord = 1) FROM cards"), "15|15|3\n");
    EXPECT_EQ(query("SELECT n.sfld FROM cards c JOIN notes n ON n.id = c.nid WHERE c.ord = 1 ORDER BY n.id"),
              "MAISON\nÊTRE\nSTRAßE\n");
    // The answers: each grade the log keeps its ease (the fixture's as
    // imported), at their moments, each on its card.
    EXPECT_EQ(query("SELECT r.id / 1000, n.sfld, c.ord, r.ease FROM revlog r JOIN cards c ON c.id = r.cid JOIN notes n ON n.id = c.nid"
                    " ORDER BY r.id"),
              "1793610900|MAISON|0|4\n1793611020|ÊTRE|0|3\n1793611080|ÊTRE|1|1\n1793611140|GARÇON|0|4\n"
              "1793611200|STRAßE|1|4\n1793697300|MAISON|0|1\n1793697360|MAISON|1|4\n1793783700|CHAT|0|1\n"
              "1793783760|CAFÉ &amp; THÉ|0|4\n");
    EXPECT_EQ(query("SELECT count(*) FROM cards c WHERE c.did NOT IN (SELECT CAST(key AS INTEGER) FROM col, json_each(col.decks))"),
              "0\n");
}

TEST_F(AnkiExport, MnemosynesAnkiImporterReadsEveryWordAndAnswer) {
    REQUIRE_PEER(mnemosyne);
    std::filesystem::create_directory(dir / "scratch");
    const auto [run, facts, answers] = import_into_mnemosyne(dir / "out.apkg", dir / "scratch");
    ASSERT_EQ(run.status, 0) << run.err;
    // Mnemosyne keeps a field's HTML, and makes Anki's ease its grade less one
    // (ease 4 its 5, 3 its 4, 1 its 2).
    EXPECT_EQ(facts, "MAISON\tHOUSE\nÊTRE\tTO BE\nGARÇON\tBOY\nSTRAßE\tSTREET\nNAÏVE\tNAIVE\nŒUVRE\tWORK\nCHAT\tCAT\n"
                     "DÉJÀ VU\tALREADY SEEN\n日本\tJAPAN\nCAFÉ &amp; THÉ\tCOFFEE &amp; TEA\nΕΛΛΆΔΑ\tGREECE\nÜBER\tOVER\n");
    EXPECT_EQ(answers, "1793610900\t5\t.0\tMAISON\n1793611020\t4\t.0\tÊTRE\n1793611080\t2\t.1\tÊTRE\n"
                       "1793611140\t5\t.0\tGARÇON\n1793611200\t5\t.1\tSTRAßE\n1793697300\t2\t.0\tMAISON\n"
                       "1793697360\t5\t.1\tMAISON\n1793783700\t2\t.0\tCHAT\n1793783760\t5\t.0\tCAFÉ &amp; THÉ\n");
}

// A log of the layout before GRADE: its right answers ease 3, its wrong ones 1.
TEST(AnkiExportGrades, AnOlderLogsAnswersAreRightThreeAndWrongOne) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", word_table({{"HAUS", "HOUSE"}, {"BAUM", "TREE"}}));
    const std::vector<int> widths = {24, 24, 8, 5, 1, 1};
    testing_tables::write_table(
        dir / "t.log.d",
        {.fields = {{"WORD", 'C', 24}, {"MEANING", 'C', 24}, {"DATE", 'D', 8}, {"TIME", 'N', 5}, {"DIRECTION", 'C', 1}, {"RIGHT", 'L', 1}},
         .records = {testing_tables::record(widths, {"HAUS", "HOUSE", "20261225", "   10", "W", "T"}),
                     testing_tables::record(widths, {"BAUM", "TREE", "20261225", "   20", "M", "F"})}});
    const auto exported = run_words(dir.path(), {"export", "--apkg", "out.apkg", "t.d"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(sql_on(collection_of(dir / "out.apkg", dir / "collection.anki2"),
                     "SELECT n.sfld, c.ord, r.ease FROM revlog r JOIN cards c ON c.id = r.cid JOIN notes n ON n.id = c.nid ORDER BY r.id"),
              "HAUS|0|3\nBAUM|1|1\n");
}

TEST(AnkiExportRefusals, NeedsAWritablePlaceAndNoListFormat) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", word_table({{"HOUSE", "MAISON"}}));
    const auto both = run_words(dir.path(), {"export", "--csv", "--apkg", "x.apkg", "t.d"});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("--apkg excludes --csv"), std::string::npos) << both.err;
    const auto nowhere = run_words(dir.path(), {"export", "--apkg", "no/such/folder/x.apkg", "t.d"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_TRUE(nowhere.err.starts_with("words: no/such/folder/x.apkg: cannot be written (")) << nowhere.err;
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"t.d"}));
}

}  // namespace
