// `words convert`: tables in code page 850 as a spreadsheet, python3-dbf
// and GDAL write them become UTF-8 tables once, which third-party readers
// then read right; what does not fit or cannot be held is named and nothing
// changes; the .cpg file follows the table, the review log's pairs too
// (killed between the two, the same command finishes); a byte the texts
// contradict is not believed.
#include "convert.h"
#include "kill_sweep.h"
#include "table_file.h"
#include "test_support/logged_answers.h"
#include "test_support/syscall_stops.h"
#include "words_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <sys/syscall.h>

using namespace words_run;
using testing_tables::read_file;
using testing_tables::ScratchDir;
using testing_tables::TableSpec;

namespace {

const std::string ete = "\xc3\xa9t\xc3\xa9";  // été

uint8_t language_driver(const std::filesystem::path &table) { return static_cast<uint8_t>(read_file(table)[29]); }

// The records python3-dbf reads, decoding texts as `codepage`.
std::vector<std::vector<std::string>> read_with_python_dbf(const std::filesystem::path &table, const std::string &codepage) {
    const std::string json = interop::run_ok(
        {interop::python_dbf.program, "-c",
         "import dbf, json, sys\n"
         "t = dbf.Table(sys.argv[1], codepage=sys.argv[2])\n"
         "t.open(dbf.READ_ONLY)\n"
         "print(json.dumps([[str(v).rstrip() for v in r] for r in t]))\n"
         "t.close()",
         table.string(), codepage});
    return nlohmann::json::parse(json).get<std::vector<std::vector<std::string>>>();
}

// The words a spreadsheet user typed, letters of cp850 beyond ASCII.
const std::vector<std::vector<std::string>> typed_words{
    {ete, "summer"}, {"na\xc3\xafve", "credulous"}, {"\xc3\x84rger", "annoyance"}, {"sun", "Sonne"}};

// python3-dbf writes the table in cp850 with its language-driver byte 0x02.
TEST(Convert, ACodePage850TableFromPythonDbfBecomesUtf8Once) {
    REQUIRE_PEER(interop::python_dbf);
    ScratchDir dir;
    interop::run_ok({interop::python_dbf.program, "-c",
                     "import dbf, sys\n"
                     "t = dbf.Table(sys.argv[1], 'WORD C(24); MEANING C(24)', dbf_type='db3', codepage='cp850')\n"
                     "t.open(dbf.READ_WRITE)\n"
                     "for w, m in [('été', 'summer'), ('naïve', 'credulous'), ('Ärger', 'annoyance'), ('sun', 'Sonne')]:\n"
                     "    t.append((w, m))\n"
                     "t.close()",
                     (dir / "t.dbf").string()});
    ASSERT_EQ(language_driver(dir / "t.dbf"), 0x02);
    const std::string before = read_file(dir / "t.dbf");

    const interop::RunResult r = run_words(dir.path(), {"convert", "--to", "UTF-8", "t.dbf"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "converted 3 texts in t.dbf from cp850 (language-driver byte 0x02) to UTF-8; language-driver byte 0x00\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(language_driver(dir / "t.dbf"), 0x00);
    EXPECT_EQ(read_with_python_dbf(dir / "t.dbf", "utf8"), typed_words);
    const std::string after = read_file(dir / "t.dbf");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(after.size() - 50), before.substr(before.size() - 50)) << "the ASCII record was rewritten";
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"t.dbf"}));

    const interop::RunResult again = run_words(dir.path(), {"convert", "--to", "UTF-8", "t.dbf"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "nothing changed: t.dbf is in UTF-8 already (language-driver byte 0x00)\n");
    EXPECT_EQ(read_file(dir / "t.dbf"), after);
    EXPECT_EQ(run_words(dir.path(), {"check", "t.dbf"}).out, "t.dbf: no problems found\n");
}

// A spreadsheet's dBASE export marks its code page nowhere: the encoding
// is unknown until the user names it.
TEST(Convert, ASpreadsheetsUnmarkedTableIsConvertedOnceItsEncodingIsNamed) {
    REQUIRE_PEER(interop::python_dbfread);
    ScratchDir dir;
    std::filesystem::copy_file(std::filesystem::path(LIST_FIXTURES) / "libreoffice_dbase_cp850.dbf", dir / "t.dbf");
    const std::string before = read_file(dir / "t.dbf");
    const interop::RunResult unknown = run_words(dir.path(), {"convert", "--to", "UTF-8", "t.dbf"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "words: t.dbf: its encoding is unknown: 1 text is not UTF-8; name it with --encoding, as in: "
                           "words convert --encoding cp1252 --to UTF-8 t.dbf\n");
    EXPECT_EQ(read_file(dir / "t.dbf"), before);

    const interop::RunResult r = run_words(dir.path(), {"convert", "--encoding", "cp850", "--to", "UTF-8", "t.dbf"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "converted 1 text in t.dbf from cp850 (--encoding) to UTF-8; language-driver byte 0x00\n");
    const std::string json = interop::run_ok(
        {interop::python_dbfread.program, "-c",
         "import dbfread, json, sys\n"
         "print(json.dumps([list(r.values()) for r in dbfread.DBF(sys.argv[1], encoding='utf-8')]))",
         (dir / "t.dbf").string()});
    EXPECT_EQ(nlohmann::json::parse(json).get<std::vector<std::vector<std::string>>>(),
              (std::vector<std::vector<std::string>>{
                  {ete, "summer"}, {"laufen", "to run, to walk"}, {"Zitat", "say \"hi\""}, {"la maison", "the house; home"}}));
    EXPECT_TRUE(run_words(dir.path(), {"info", "t.dbf"}).out.ends_with("\nencoding UTF-8 (every text is UTF-8)\n"));
}

// GDAL names the table's code page in a .cpg file, which it reads back: the
// file is rewritten with the table, and GDAL reads the texts as UTF-8.
TEST(Convert, RewritesTheCpgFileThatGdalReads) {
    REQUIRE_PEER(interop::gdal);
    ScratchDir dir;
    testing_tables::write_file(dir / "w.csv", "WORD,MEANING\n" + ete + ",summer\n\xc3\x84rger,annoyance\n");
    testing_tables::write_file(dir / "w.csvt", "\"String(24)\",\"String(24)\"\n");
    interop::run_ok({interop::gdal.program, "-f", "ESRI Shapefile", "-lco", "ENCODING=CP850", (dir / "t.dbf").string(),
                     (dir / "w.csv").string()});
    ASSERT_EQ(read_file(dir / "t.cpg"), "CP850");

    const interop::RunResult r = run_words(dir.path(), {"convert", "--to", "UTF-8", "t.dbf"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "converted 2 texts in t.dbf from cp850 (t.cpg) to UTF-8; language-driver byte 0x00, t.cpg \"UTF-8\"\n");
    EXPECT_EQ(read_file(dir / "t.cpg"), "UTF-8");
    const std::string csv =
        interop::run_ok({interop::gdal.program, "-f", "CSV", "/vsistdout/", (dir / "t.dbf").string()});
    EXPECT_EQ(csv, "WORD,MEANING\n" + ete + ",summer\n\xc3\x84rger,annoyance\n");
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"t.cpg", "t.dbf", "w.csv", "w.csvt"}));
}

// An encoding with no language-driver byte is named in a new .cpg file.
TEST(Convert, IntoAnEncodingWithoutAByteMakesACpgFile) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", word_table({{"\xc3\x89T\xc3\x89", "\xe2\x82\xac"}}, 0x00));
    const interop::RunResult r = run_words(dir.path(), {"convert", "--to", "latin9", "t.d"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "converted 2 texts in t.d from UTF-8 (every text is UTF-8) to ISO-8859-15; language-driver byte 0x00, "
                     "t.cpg \"885915\"\n");
    EXPECT_EQ(read_file(dir / "t.cpg"), "885915");
    EXPECT_EQ(read_records(dir / "t.d"), (std::vector<std::vector<std::string>>{{"\xc9T\xc9", "\xa4"}}));
    EXPECT_EQ(run_words(dir.path(), {"export", "t.d"}).out, "WORD\tMEANING\n\xc3\x89T\xc3\x89\t\xe2\x82\xac\n");
}

struct Refusal {
    const char *name;
    TableSpec table;
    std::optional<std::string> cpg;
    std::string to;
    std::string messages;  // standard error
    friend void PrintTo(const Refusal &r, std::ostream *os) { *os << r.name; }
};

class ConvertRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(ConvertRefuses, NamingTheTextsAndChangingNothing) {
    const Refusal &c = GetParam();
    ScratchDir dir;
    write_table_and_cpg(dir / "t.d", c.table, c.cpg);
    const std::string before = read_file(dir / "t.d");
    const std::vector<std::string> files = files_in(dir.path());
    const interop::RunResult r = run_words(dir.path(), {"convert", "--to", c.to, "t.d"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.messages);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(dir / "t.d"), before);
    EXPECT_EQ(files_in(dir.path()), files) << "a file was left or lost";
    if (c.cpg) {
        EXPECT_EQ(read_file(dir / "t.cpg"), *c.cpg);
    }
}

const std::string e24_cp1252(24, '\xe9');
std::string e24_utf8() {
    std::string e;
    for (int i = 0; i < 24; ++i) e += "\xc3\xa9";
    return e;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ConvertRefuses,
    testing::Values(
        Refusal{"too_long_for_its_field_in_utf8", word_table({{"SUN", e24_cp1252}}, 0x03), std::nullopt, "UTF-8",
                "words: t.d: record 1, field 2: longer than 24 bytes in UTF-8 (48 bytes): \"" + e24_utf8() + "\"\n"
                "words: t.d: 1 text longer than its field in UTF-8: --cut would cut them\n"
                "words: t.d: 1 text cannot be converted to UTF-8; nothing changed\n"},
        Refusal{"a_character_the_target_cannot_hold", word_table({{"EURO", "\xe2\x82\xac"}, {"A", "B"}}), "UTF-8", "cp850",
                "words: t.d: record 1, field 2: a character cp850 cannot hold (\"\xe2\x82\xac\"): \"\xe2\x82\xac\"\n"
                "words: t.d: 1 text cannot be converted to cp850; nothing changed\n"},
        Refusal{"no_text_of_the_source", word_table({{"A\x81" "B", "X"}}), "1252", "UTF-8",
                "words: t.d: record 1, field 1: not cp1252 (byte 0x81): \"A?B\"\n"
                "words: t.d: 1 text cannot be converted to UTF-8; nothing changed\n"},
        Refusal{"unknown_encoding", word_table({{"\xc9T\xc9", "X"}}), std::nullopt, "UTF-8",
                "words: t.d: its encoding is unknown: 1 text is not UTF-8; name it with --encoding, as in: words convert "
                "--encoding cp1252 --to UTF-8 t.d\n"}),
    [](const testing::TestParamInfo<Refusal> &r) { return std::string(r.param.name); });

// A cut keeps whole characters of the target and leaves no space at the end.
TEST(Convert, CutsAtAWholeCharacterAndTrimsTheSpaceBefore) {
    ScratchDir dir;
    const std::string text = std::string(11, '\xe9') + " " + std::string(12, '\xe9');  // 24 bytes of cp1252
    testing_tables::write_table(dir / "t.d", word_table({{"SUN", text}}, 0x03));
    const interop::RunResult r = run_words(dir.path(), {"convert", "--cut", "--to", "UTF-8", "t.d"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string kept;
    for (int i = 0; i < 11; ++i) kept += "\xc3\xa9";
    std::string whole = kept + " " + kept + "\xc3\xa9";
    EXPECT_EQ(r.err, "words: t.d: record 1, field 2: longer than 24 bytes in UTF-8, cut to \"" + kept + "\": \"" + whole + "\"\n");
    EXPECT_EQ(r.out, "converted 1 text in t.d from cp1252 (language-driver byte 0x03) to UTF-8 (1 cut); language-driver byte 0x00\n");
    EXPECT_EQ(read_records(dir / "t.d"), (std::vector<std::vector<std::string>>{{"SUN", kept}}));
}

// The .cpg file is put in place right after the table; where it cannot be
// (here an immutable file), the table is converted, the status says the
// change is not sure, and check finds the .cpg contradicting the texts.
TEST(Convert, ACpgFileThatCannotBeReplacedIsNamedAndCheckFindsIt) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", word_table({{"\x82t\x82", "X"}}));
    testing_tables::write_file(dir / "t.cpg", "850");
    if (interop::run({"chattr", "+i", (dir / "t.cpg").string()}).status != 0)
        GTEST_SKIP() << "chattr +i needs root and a file system that keeps the attribute";
    const interop::RunResult r = run_words(dir.path(), {"convert", "--to", "UTF-8", "t.d"});
    interop::run({"chattr", "-i", (dir / "t.cpg").string()});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "words: warning: t.d: the change is made, but t.cpg could not be replaced (Operation not permitted): it "
                     "names another encoding than the table's, UTF-8; write \"UTF-8\" into it\n");
    EXPECT_EQ(read_records(dir / "t.d"), (std::vector<std::vector<std::string>>{{ete, "X"}}));
    EXPECT_EQ(read_file(dir / "t.cpg"), "850");
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"t.cpg", "t.d"}));
    const interop::RunResult checked = run_words(dir.path(), {"check", "t.d"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.out, "t.d: t.cpg (cp850), but every text that is not ASCII is UTF-8 (1 text): the table looks like UTF-8\n");
}

const interop::Peer setfacl{"setfacl", "acl", "setfacl", {"--version"}};

// What getfacl says of `file`'s entries, its header left out.
std::string acl_of(const std::filesystem::path &file) {
    return interop::run_ok({"getfacl", "--omit-header", "--absolute-names", file.string()});
}

// The table and its .cpg are both replaced, each keeping its ACL.
TEST(Convert, KeepsTheAclOfTheTableAndOfItsCpgFile) {
    REQUIRE_PEER(setfacl);
    ScratchDir dir;
    testing_tables::write_table(dir / "data.d", word_table({{"\x82t\x82", "X"}}));
    testing_tables::write_file(dir / "data.cpg", "850");
    const interop::RunResult set =
        interop::run({"setfacl", "-m", "u:nobody:rw", (dir / "data.cpg").string(), (dir / "data.d").string()});
    if (set.status != 0) GTEST_SKIP() << "no ACLs on this file system: " << set.err;
    const std::string table_acl = acl_of(dir / "data.d"), cpg_acl = acl_of(dir / "data.cpg");
    ASSERT_NE(table_acl.find("user:nobody:rw-"), std::string::npos) << table_acl;

    const interop::RunResult r = run_words(dir.path(), {"convert", "--to", "ISO-8859-1", "data.d"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "data.cpg"), "88591");
    EXPECT_EQ(read_records(dir / "data.d"), (std::vector<std::vector<std::string>>{{"\xe9t\xe9", "X"}}));
    EXPECT_EQ(acl_of(dir / "data.d"), table_acl);
    EXPECT_EQ(acl_of(dir / "data.cpg"), cpg_acl);
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"data.cpg", "data.d"}));
}

}  // namespace

namespace {

// A table of several pieces of records as convert reads and writes them
// (a quarter MiB each): a text beyond ASCII here and there, a number field
// after the words and a deleted record, in code page 850.
TableSpec pieces_table(const std::string &ete_bytes, const std::string &last_word) {
    TableSpec spec{{{"WORD", 'C', 24}, {"MEANING", 'C', 24}, {"QTY", 'N', 5}}, {}, true};
    for (int i = 0; i < 12000; ++i) {
        const std::string n = std::to_string(i);
        const std::string word = i == 11999 ? last_word : i % 997 == 0 ? ete_bytes + " " + n : "W" + n;
        spec.records.push_back(testing_tables::record({24, 24, 5}, {word, "M" + n, std::to_string(i % 100)}, i == 5000 ? '*' : ' '));
    }
    return spec;
}

TEST(Convert, RewritesATableOfManyPiecesAndKeepsEveryOtherByte) {
    ScratchDir dir;
    TableSpec cp850 = pieces_table("\x90T\x90", "LAST");
    cp850.language_driver = 0x02;
    testing_tables::write_table(dir / "t.d", cp850);
    const interop::RunResult r = run_words(dir.path(), {"convert", "--to", "UTF-8", "t.d"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "converted 13 texts in t.d from cp850 (language-driver byte 0x02) to UTF-8; language-driver byte 0x00\n");
    EXPECT_EQ(read_file(dir / "t.d"), testing_tables::table_bytes(pieces_table("\xc3\x89T\xc3\x89", "LAST")));

    // A text the target cannot hold in the last piece: nothing of the first
    // pieces is written either.
    TableSpec unholdable = pieces_table("\x90T\x90", "\xc9");  // ╔ is in cp850, not in cp1252
    unholdable.language_driver = 0x02;
    testing_tables::write_table(dir / "t.d", unholdable);
    const interop::RunResult refused = run_words(dir.path(), {"convert", "--to", "cp1252", "t.d"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "words: t.d: record 12000, field 1: a character cp1252 cannot hold (\"\xe2\x95\x94\"): \"\xe2\x95\x94\"\n"
                           "words: t.d: 1 text cannot be converted to cp1252; nothing changed\n");
    EXPECT_EQ(read_file(dir / "t.d"), testing_tables::table_bytes(unholdable));
}

}  // namespace

namespace {

// A cp1252 table (its byte 0x03) of three words, two beyond ASCII, and a
// review log with an answer of each, and one of a pair the table no
// longer holds.
class ConvertWithALog : public testing::Test {
protected:
    void SetUp() override {
        testing_tables::write_table(dir / "t.d", word_table({{"\xc9T\xc9", "SUMMER"}, {"SUN", "SOLEIL"}, {"NA\xcfVE", "CREDULOUS"}}, 0x03));
        auto log = review::ReviewLog::open_or_create(dir / "t.log.d", 24, 24);
        ASSERT_NE(log, nullptr);
        logged_answers::append_all(*log, answers);
    }
    std::vector<logged_answers::Kept> logged() {
        auto log = review::ReviewLog::open_to_read(dir / "t.log.d");
        return log ? logged_answers::read_all(*log) : std::vector<logged_answers::Kept>{};
    }
    std::string never_asked() {
        setenv(review::clock_variable, "2026-12-25", 1);
        const interop::RunResult stats = run_words(dir.path(), {"stats", "t.d"});
        unsetenv(review::clock_variable);
        const size_t at = stats.out.find("never asked: ");
        return at == std::string::npos ? stats.out : stats.out.substr(at, stats.out.find('\n', at) - at);
    }
    const review::Day today = *review::day_of(2026, 12, 25);
    const std::vector<logged_answers::Kept> answers{
        {"\xc9T\xc9", "SUMMER", today - 2, 10, review::Direction::word_to_meaning, true},
        {"SUN", "SOLEIL", today - 2, 20, review::Direction::word_to_meaning, true},
        {"NA\xcfVE", "CREDULOUS", today - 1, 30, review::Direction::word_to_meaning, false},
        {"\xc0 GONE", "OLD", today - 1, 40, review::Direction::word_to_meaning, true}};
    // The answers once the table's pairs are UTF-8: the pair the table does
    // not hold keeps its bytes.
    std::vector<logged_answers::Kept> converted() const {
        std::vector<logged_answers::Kept> c = answers;
        c[0].word = "\xc3\x89T\xc3\x89";
        c[2].word = "NA\xc3\x8fVE";
        return c;
    }
    ScratchDir dir;
};

TEST_F(ConvertWithALog, TheLogsPairsFollowTheTableIntoTheNewEncoding) {
    ASSERT_EQ(never_asked(), "never asked: 0");
    const interop::RunResult r = run_words(dir.path(), {"convert", "--to", "UTF-8", "t.d"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "converted 2 texts in t.d from cp1252 (language-driver byte 0x03) to UTF-8; language-driver byte 0x00\n"
                     "changed 2 records in t.log.d\n");
    EXPECT_EQ(logged(), converted());
    EXPECT_EQ(never_asked(), "never asked: 0");
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"t.d", "t.log.d"}));
}

// Killed as it enters its second rename: the log's copy is in place, the
// table's not. The same command run again converts the table, and the log,
// holding no pair of the old bytes, is not converted twice.
TEST_F(ConvertWithALog, KilledBetweenTheLogAndTheTableIsFinishedByRunningItAgain) {
    const std::string table_before = read_file(dir / "t.d");
    int renames = 0;
    const test_support::TracedRun run = test_support::run_traced(
        [&] { return words::convert_table({dir / "t.d", "UTF-8", std::nullopt, false, false}); },
        [&](long, long nr) { return (nr == SYS_rename || nr == SYS_renameat || nr == SYS_renameat2) && ++renames == 2; });
    ASSERT_NE(run.status, -1) << "the child could not be traced";
    ASSERT_TRUE(run.killed) << "convert ended before its second rename";
    EXPECT_EQ(read_file(dir / "t.d"), table_before);
    EXPECT_EQ(logged(), converted());

    const interop::RunResult again = run_words(dir.path(), {"convert", "--to", "UTF-8", "t.d"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "converted 2 texts in t.d from cp1252 (language-driver byte 0x03) to UTF-8; language-driver byte 0x00\n"
                         "changed 0 records in t.log.d\n");
    EXPECT_EQ(logged(), converted());
    EXPECT_EQ(never_asked(), "never asked: 0");
}

// A UTF-8 table whose byte says cp1252, as other tools leave them: check
// doubts the byte, and convert believes it no more than check does.
TEST(Convert, RefusesAnEncodingTheTextsContradictUnlessNamed) {
    ScratchDir dir;
    const std::string ete_upper = "\xc3\x89T\xc3\x89";  // ÉTÉ
    testing_tables::write_table(dir / "t.d", word_table({{ete_upper, "SUMMER"}, {"SUN", "SOLEIL"}}, 0x03));
    const std::string before = read_file(dir / "t.d");
    const interop::RunResult refused = run_words(dir.path(), {"convert", "--to", "UTF-8", "t.d"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "words: t.d: the language-driver byte 0x03 (cp1252), but every text that is not ASCII is UTF-8 (1 text): the table "
              "looks like UTF-8\n"
              "words: t.d: its texts contradict its encoding cp1252 (language-driver byte 0x03), as words check tells; nothing "
              "changed: name the encoding they are in, as in: words convert --encoding UTF-8 --to UTF-8 t.d\n");
    EXPECT_EQ(read_file(dir / "t.d"), before);

    const interop::RunResult named = run_words(dir.path(), {"convert", "--encoding", "UTF-8", "--to", "cp850", "t.d"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(read_records(dir / "t.d"), (std::vector<std::vector<std::string>>{{"\x90T\x90", "SUMMER"}, {"SUN", "SOLEIL"}}));
    EXPECT_EQ(language_driver(dir / "t.d"), 0x02);

    // Into the encoding it has: nothing is rewritten.
    const std::string converted = read_file(dir / "t.d");
    const interop::RunResult same = run_words(dir.path(), {"convert", "--to", "cp850", "t.d"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "nothing changed: t.d is in cp850 already (language-driver byte 0x02)\n");
    EXPECT_EQ(read_file(dir / "t.d"), converted);
}

}  // namespace

namespace {

// Killed between the table's rename and the new .cpg file's, in a
// conversion into an encoding no language-driver byte names: the texts are
// in ISO-8859-15 and only the .cpg file's copy beside says so. Check names
// it, and check --repair, or the same command run again, puts it in place.
struct Finisher {
    const char *name;
    std::vector<std::string> args;
};

class KilledBeforeTheCpg : public testing::TestWithParam<Finisher> {};

TEST_P(KilledBeforeTheCpg, IsNamedByCheckAndFinished) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", word_table({{"\x82t\x82", "SUMMER"}, {"SUN", "SOLEIL"}}, 0x02));
    const std::filesystem::path table = dir / "t.d";
    int renames = 0;
    const test_support::TracedRun run = test_support::run_traced(
        [&] { return words::convert_table({table, "ISO-8859-15", std::nullopt, false, false}); },
        [&](long, long nr) { return (nr == SYS_rename || nr == SYS_renameat || nr == SYS_renameat2) && ++renames == 2; });
    ASSERT_NE(run.status, -1) << "the child could not be traced";
    ASSERT_TRUE(run.killed) << "convert ended before its second rename";
    const std::vector<std::string> left = files_in(dir.path());
    ASSERT_EQ(left.size(), 2u);
    const std::string copy = left[0];
    ASSERT_TRUE(copy.starts_with(".t.cpg.replacement-")) << copy;
    EXPECT_EQ(read_records(dir / "t.d")[0], (std::vector<std::string>{"\xe9t\xe9", "SUMMER"}));
    const std::string named = copy + ", naming ISO-8859-15 (\"885915\"), is the new t.cpg of a change a kill stopped after the "
                                     "table was replaced: the texts are in ISO-8859-15";

    const interop::RunResult checked = run_words(dir.path(), {"check", "t.d"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.out, "t.d: " + named + " (--repair puts it in place)\n");

    const interop::RunResult finished = run_words(dir.path(), GetParam().args);
    EXPECT_EQ(finished.status, 0) << finished.err;
    if (GetParam().args[0] == "convert") {
        EXPECT_EQ(finished.err, "words: t.d: " + named + ": put in place\n");
        EXPECT_EQ(finished.out, "nothing changed: t.d is in ISO-8859-15 already (language-driver byte 0x00)\n");
    } else {
        EXPECT_EQ(finished.out, "t.d: " + named + " (--repair puts it in place)\nt.d: repaired: put " + copy + " in place as t.cpg\n");
    }
    EXPECT_EQ(read_file(dir / "t.cpg"), "885915");
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"t.cpg", "t.d"}));
    EXPECT_EQ(run_words(dir.path(), {"check", "t.d"}).out, "t.d: no problems found\n");
}

// Killed before the table's rename: the .cpg file's copy beside belongs to
// a change that never was, and is not believed.
TEST(KilledBeforeTheTable, LeavesACpgCopyCheckDoesNotBelieve) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", word_table({{"\x82t\x82", "SUMMER"}}, 0x02));
    const std::string before = read_file(dir / "t.d");
    const std::filesystem::path table = dir / "t.d";
    const test_support::TracedRun run = test_support::run_traced(
        [&] { return words::convert_table({table, "ISO-8859-15", std::nullopt, false, false}); },
        [&](long, long nr) { return nr == SYS_rename || nr == SYS_renameat || nr == SYS_renameat2; });
    ASSERT_NE(run.status, -1) << "the child could not be traced";
    ASSERT_TRUE(run.killed) << "convert ended before its first rename";
    EXPECT_EQ(read_file(dir / "t.d"), before);
    EXPECT_EQ(files_in(dir.path()).size(), 3u);
    EXPECT_EQ(run_words(dir.path(), {"check", "--repair", "t.d"}).out, "t.d: no problems found\nt.d: nothing to repair\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "t.cpg"));
}

INSTANTIATE_TEST_SUITE_P(Finishers, KilledBeforeTheCpg,
                         testing::Values(Finisher{"CheckRepair", {"check", "--repair", "t.d"}},
                                         Finisher{"ConvertAgain", {"convert", "--to", "ISO-8859-15", "t.d"}}),
                         [](const auto &param) { return std::string(param.param.name); });

}  // namespace

namespace {

// A conversion with a review log and a new .cpg file, killed at the entry
// of each of its system calls in turn, then run again: every kill ends,
// after the rerun, in the table, log and .cpg file of a run never killed.
TEST(ConvertKilled, AtEveryCallIsFinishedByRunningItAgain) {
    const review::Day today = *review::day_of(2026, 12, 25);
    kill_sweep::Sweep sweep{
        {"t.d", "t.log.d", "t.cpg"},
        [&](const ScratchDir &dir) {
            testing_tables::write_table(dir / "t.d", word_table({{"\x82t\x82", "SUMMER"}, {"SUN", "SOLEIL"}}, 0x02));
            auto log = review::ReviewLog::open_or_create(dir / "t.log.d", 24, 24);
            ASSERT_NE(log, nullptr);
            logged_answers::append_all(*log, {{"\x82t\x82", "SUMMER", today, 10, review::Direction::word_to_meaning, true},
                                              {"SUN", "SOLEIL", today, 20, review::Direction::word_to_meaning, false}});
        },
        [](const std::filesystem::path &folder) {
            return words::convert_table({folder / "t.d", "ISO-8859-15", std::nullopt, false, false});
        },
        {"convert", "--to", "ISO-8859-15", "t.d"},
        [](const kill_sweep::State &before, const kill_sweep::State &done, const kill_sweep::State &left) -> std::string {
            const bool table = left.bytes[0] == done.bytes[0], log = left.bytes[1] == done.bytes[1];
            const bool cpg_old = left.bytes[2] == before.bytes[2];
            if (left == before) return "as before";
            if (left == done) return "done";
            if (log && !table && cpg_old) return "the log converted, the table not";
            if (log && table && cpg_old) return "log and table converted, the .cpg unplaced";
            return "other";
        },
        [](const std::string &kind, const std::filesystem::path &folder) {
            if (kind != "log and table converted, the .cpg unplaced") return;
            EXPECT_NE(run_words(folder, {"check", "t.d"}).out.find("--repair puts it in place"), std::string::npos);
        }};
    long kills = 0;
    std::map<std::string, int> outcomes = kill_sweep::run(sweep, kills);
    EXPECT_GT(kills, 20);
    EXPECT_GT(outcomes["the log converted, the table not"], 0);
    // The kill between the table's rename and the .cpg's is one call wide,
    // which a run whose calls vary by one may step over: KilledBeforeTheCpg
    // kills there by the rename itself.
}

}  // namespace
