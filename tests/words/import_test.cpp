// `words import` run for real: a list with every kind of bad line refused
// whole, texts cut at whole characters, duplicates, headers and marks of
// spreadsheets, and tables other tools wrote, whose layout must survive.
#include "table_file.h"
#include "words_run.h"
#include "writers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace words_run;
using testing_tables::read_file;
using testing_tables::ScratchDir;
using Records = std::vector<std::vector<std::string>>;

namespace {

// Splits text at each newline. A newline at the end closes the last line and starts no empty one,
// so "a\nb" and "a\nb\n" both give {"a", "b"}, an empty text gives no lines, and a blank line in
// the middle stays as an empty string. Tests that count messages by the size of this vector rely
// on that.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = text.find('\n', pos);
        // Without a final newline, end is npos and end - pos is a huge count; substr clamps it to
        // the rest of the text.
        lines.push_back(text.substr(pos, end - pos));
        // Setting pos to the text's size ends the loop after an unterminated last line; npos + 1
        // would wrap to 0 and start over.
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Puts one bad line of each kind into a single list next to a good one, so that the run must go on
// past the first fault to report them all, and must still hold back "tree,arbre".
TEST(Import, RefusesAListWithBadLinesNamingEveryOneAndLeavesTheTableAsItWas) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", word_table({{"HOUSE", "MAISON"}}));
    const std::string before = read_file(dir / "t.d");
    write_list(dir.path(), "bad.csv",
               "word,meaning\n"
               "tree,arbre\n"
               "abcdefghijklmnopqrstuvwxy,too long\n"
               "tab,\"a\tb\"\n"
               "\"two\nlines\",x\n"
               "lonely\n"
               ",no word\n"
               "a,b,c\n"
               "bell,\"ring\x07\"\n"
               ",\"\x01\"\n"
               "\"open,quote\n");
    // No --skip-bad here, so one bad line is enough to refuse the whole list.
    const interop::RunResult r = run_words(dir.path(), {"import", "bad.csv", "t.d"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lines_of(r.err), (std::vector<std::string>{
                                   "words: bad.csv:3: word longer than 24 bytes: \"abcdefghijklmnopqrstuvwxy\"",
                                   "words: bad.csv:4: a tab in the meaning: \"a\\tb\"",
                                   "words: bad.csv:5: a line break in the word: \"two\\nlines\"",
                                   "words: bad.csv:7: no meaning: \"lonely\"",
                                   "words: bad.csv:8: an empty word: \",no word\"",
                                   "words: bad.csv:9: more than two cells: \"a,b,c\"",
                                   "words: bad.csv:10: a control character in the meaning: \"ring\\x07\"",
                                   "words: bad.csv:11: an empty word: \",\\\"\\x01\\\"\"",
                                   "words: bad.csv:11: a control character in the meaning: \"\\x01\"",
                                   "words: bad.csv:12: a quote left open: \"\\\"open,quote\"",
                                   "words: bad.csv: 1 text longer than its field: --cut would cut them",
                                   "words: bad.csv: 9 bad lines; nothing imported into t.d",
                               }));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(dir / "t.d"), before) << "the table changed";
    // The folder is compared as well as the table, so a working file left behind by the refused
    // import would show.
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"bad.csv", "t.d"}));
}

// With no table named, the import would go into data.d; the refusal must come before that file is
// created.
TEST(Import, RefusedListCreatesNoTable) {
    ScratchDir dir;
    write_list(dir.path(), "bad.tsv", "word\n");
    EXPECT_EQ(run_words(dir.path(), {"import", "bad.tsv"}).status, 1);
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"bad.tsv"}));
}

// Texts of 2-, 3- and 4-byte characters one byte too long for the field,
// and one whose cut falls inside a character.
TEST(Import, CutKeepsWholeCharactersAndWarnsOncePerText) {
    ScratchDir dir;
    // One character of each length in UTF-8: 2 bytes in small and in capital form, then 3 bytes
    // and 4 bytes.
    const std::string e2 = "\xc3\xa9", E2 = "\xc3\x89", euro = "\xe2\x82\xac", smile = "\xf0\x9f\x98\x80";
    auto times = [](const std::string &s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // The fields hold 24 bytes and each of the four texts is over that: 13 * 2 = 26 and 9 * 3 = 27
    // on the first line, 1 + 12 * 2 = 25 and 7 * 4 = 28 on the second.
    write_list(dir.path(), "long.tsv",
               times(e2, 13) + "\t" + times(euro, 9) + "\n" + "a" + times(e2, 12) + "\t" + times(smile, 7) + "\n");
    ASSERT_EQ(run_words(dir.path(), {"new", "t.d"}).status, 0);  // 24 bytes each: a new table by import would fit them
    const interop::RunResult refused = run_words(dir.path(), {"import", "long.tsv", "t.d"});
    EXPECT_EQ(refused.status, 1);
    // Four messages, one for each text that is too long, then the hint about --cut and the closing
    // count of bad lines.
    EXPECT_EQ(lines_of(refused.err).size(), 6u) << refused.err;
    EXPECT_NE(refused.err.find("words: long.tsv: 4 texts longer than their fields: --cut would cut them\n"), std::string::npos);

    // The same list and table again: this passes only if the refused run above added nothing.
    const interop::RunResult r = run_words(dir.path(), {"import", "--cut", "long.tsv", "t.d"});
    ASSERT_EQ(r.status, 0) << r.err;
    // "2 cut" counts words, here rows with a cut text, while standard error has a warning for each
    // of the four texts. The note shows the first line as it was stored, in capitals and already
    // cut.
    EXPECT_EQ(r.out, "added 2 words to t.d (0 already there, 2 cut)\n"
                     "the first line was taken as a word: " + times("\xc3\x89", 12) + " = " + times(euro, 8) +
                         " (--header if it names the columns)\n");
    const std::vector<std::string> warnings = lines_of(r.err);
    ASSERT_EQ(warnings.size(), 4u) << r.err;
    // The warning gives the stored form first, cut and in capitals, and then the whole text as the
    // list wrote it.
    EXPECT_EQ(warnings[0], "words: long.tsv:1: word longer than 24 bytes, cut to \"" + times(E2, 12) + "\": \"" +
                               times(e2, 13) + "\"");
    // The leading "A" puts byte 24 in the middle of a 2-byte character, so that word is cut to 1 +
    // 11 * 2 = 23 bytes. The other three texts have a character boundary exactly at 24: 12 * 2, 8
    // * 3 and 6 * 4.
    EXPECT_EQ(read_records(dir / "t.d"),
              (Records{{times(E2, 12), times(euro, 8)}, {"A" + times(E2, 11), times(smile, 6)}}));
}

// A pair counts as already there when both word and meaning match, whatever their case and the
// spaces around them.
TEST(Import, SkipsAndCountsPairsAlreadyThereOrEarlierInTheList) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", word_table({{"HOUSE", "MAISON"}, {"ice", "glace"}}));
    // Line by line: "house" is in the table, "tree, arbre" is new, "  TREE " repeats it, "tree,
    // bois" is new because its meaning differs, "Ice" matches the lower-case record, and "to run"
    // is new. That makes three added and three already there.
    write_list(dir.path(), "l.tsv", "house\tmaison\ntree\tarbre\n  TREE \tarbre\ntree\tbois\nIce\tGlace\nto run\tcourir vite\n");
    const interop::RunResult r = run_words(dir.path(), {"import", "l.tsv", "t.d"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string first_line_note = "the first line was taken as a word: HOUSE = MAISON (--header if it names the columns)\n";
    EXPECT_EQ(r.out, "added 3 words to t.d (3 already there)\n" + first_line_note);
    // The old record "ice" keeps its lower case: capitals are for the words that go in, and
    // records already in the table are not rewritten.
    EXPECT_EQ(read_records(dir / "t.d"), (Records{{"HOUSE", "MAISON"},
                                                  {"ice", "glace"},
                                                  {"TREE", "ARBRE"},
                                                  {"TREE", "BOIS"},
                                                  {"TO RUN", "COURIR VITE"}}));
    // Importing the same list again must add nothing, which shows that the pairs written by the
    // first run compare equal to the list's own.
    const interop::RunResult again = run_words(dir.path(), {"import", "l.tsv", "t.d"});
    EXPECT_EQ(again.out, "added 0 words to t.d (6 already there)\n" + first_line_note);
}

// A large table is compared in parts, a thread each: the pairs at its ends
// and on either side of the middle are found all the same.
TEST(Import, FindsPairsAlreadyThereAllThroughALargeTable) {
    ScratchDir dir;
    write_list(dir.path(), "big.tsv", numbered_list(300000));
    ASSERT_EQ(run_words(dir.path(), {"import", "big.tsv", "t.d"}).status, 0);
    // With 300,000 records the middle lies between word149999 and word150000, so the list asks for
    // both of these and for the first and last record. "sun" stands among them as the one pair
    // that must not be found.
    write_list(dir.path(), "l.tsv", "word0\tmeaning 0\nWord149999\tMeaning 149999\nsun\tsoleil\n"
                                    "word150000\tmeaning 150000\nword299999\tmeaning 299999\n");
    const interop::RunResult r = run_words(dir.path(), {"import", "l.tsv", "t.d"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "added 1 word to t.d (4 already there)\n" "the first line was taken as a word: WORD0 = MEANING 0 (--header if it names the columns)\n");
    const Records records = read_records(dir / "t.d");
    // The four pairs found add nothing, so the table grows by exactly one record, and that record
    // comes last.
    ASSERT_EQ(records.size(), 300001u);
    EXPECT_EQ(records.back(), (std::vector<std::string>{"SUN", "SOLEIL"}));
}

// A table past 2 GiB, a sparse file made by `words new` and grown to its
// count (holes but for its last word): a word already there out past 2 GiB
// is found, and a new one goes after it.
TEST(Import, IntoATablePast2GiB) {
    ScratchDir dir;
    ASSERT_EQ(run_words(dir.path(), {"new", "t.d"}).status, 0);
    // The first record begins after a 32-byte header, two 32-byte field descriptors and one
    // closing byte, at 97. A record is one deletion flag and two fields of 24 bytes, 49 in all.
    constexpr int64_t first = 32 + 2 * 32 + 1, width = 1 + 24 + 24;
    // (2147483648 - 97) / 49 is 43826194 rounded down, so count is 43826196. The last record then
    // begins at 97 + 43826195 * 49 = 2147483652, 4 bytes past 2 GiB. With + 1 in place of + 2 it
    // would begin 45 bytes short of it.
    constexpr auto count = static_cast<int32_t>(((int64_t{1} << 31) - first) / width + 2);  // the last begins past 2 GiB
    std::string why;
    // Even a sparse file can exceed what a file system allows for one file, so the test is skipped
    // there and not failed.
    if (!testing_tables::grow_sparse(dir / "t.d", count, {testing_tables::record({24, 24}, {"APPLE", "POMME"})}, why))
        GTEST_SKIP() << "the file system cannot hold " << why;
    write_list(dir.path(), "l.tsv", "apple\tpomme\ntree\tarbre\n");
    const interop::RunResult r = run_words(dir.path(), {"import", "l.tsv", "t.d"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "added 1 word to t.d (1 already there)\n"
                     "the first line was taken as a word: APPLE = POMME (--header if it names the columns)\n");
    DBF d{};
    // The table is read through the library here, not with read_records, so that only the record
    // of interest is fetched from a file of over 2 GiB.
    ASSERT_EQ(db_open_read((dir / "t.d").c_str(), &d), &d);
    EXPECT_EQ(db_lastrec(&d), count + 1);
    // Record numbers start at 1, so record count + 1 begins count whole records after the first.
    // The product is formed in 64 bits because it does not fit in an int32_t.
    EXPECT_EQ(db_goto(&d, count + 1), first + int64_t{count} * width);
    // Compares the raw record, deletion flag and padding included, with one built by the same
    // helper that made the APPLE record.
    EXPECT_EQ(std::string(d.record, static_cast<size_t>(width)), testing_tables::record({24, 24}, {"TREE", "ARBRE"}));
    EXPECT_EQ(db_close(&d), 0);
}

// Covers in one list what spreadsheets put into CSV: a UTF-8 byte-order mark, a header, CRLF line
// ends, a separator inside quotes and doubled quotes.
TEST(Import, SpreadsheetCsvWithMarkHeaderAndCrlfIntoANewTable) {
    ScratchDir dir;
    write_list(dir.path(), "sheet.csv", "\xEF\xBB\xBFWord,Meaning\r\n\"to run, fast\",\"\"\"quick\"\"\"\r\nice cream,glace\r\n");
    const interop::RunResult r = run_words(dir.path(), {"import", "sheet.csv", "new.d"});
    ASSERT_EQ(r.status, 0) << r.err;
    // No note about the first line follows: "Word,Meaning" is recognised as the header, which
    // works only if the byte-order mark is taken off before the comparison. Exactly two words
    // added confirms it.
    EXPECT_EQ(r.out, "added 2 words to new.d (0 already there)\n");
    EXPECT_EQ(read_records(dir / "new.d"), (Records{{"TO RUN, FAST", "\"QUICK\""}, {"ICE CREAM", "GLACE"}}));
    // The list's format follows the flag over the name.
    write_list(dir.path(), "tabs.csv", "a,b\tc\n");
    const interop::RunResult tsv = run_words(dir.path(), {"import", "--tsv", "tabs.csv", "new.d"});
    EXPECT_EQ(tsv.status, 0) << tsv.err;
    EXPECT_EQ(read_records(dir / "new.d").back(), (std::vector<std::string>{"A,B", "C"}));
}

// The four words every fixture holds, as the table stores them.
const Records fixture_words{
    {"\xc3\x89T\xc3\x89", "SUMMER"}, {"LAUFEN", "TO RUN, TO WALK"}, {"ZITAT", "SAY \"HI\""}, {"LA MAISON", "THE HOUSE; HOME"}};

// One case of the suite below: a list from the fixture folder, the options placed between "import"
// and the list's name, and the outcome expected. The same file may appear several times with other
// options.
struct WrittenList {
    const char *file;
    std::vector<std::string> options;
    std::string refusal;  // what standard error says; empty: the words go in
};

// GoogleTest finds this by argument-dependent lookup and prints the file's name for a failed case,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const WrittenList &w, std::ostream *out) { *out << w.file; }

// Needs no state of its own: each case makes its own scratch folder in the test body.
class ListsOtherProgramsWrote : public testing::TestWithParam<WrittenList> {};

// Runs one import per case, and the refusal text alone chooses which half of the checks applies.
// The lists that go in must all give the same four words in the same order, whichever program
// wrote them.
TEST_P(ListsOtherProgramsWrote, GoInAsWrittenOrAreRefusedSayingWhy) {
    const WrittenList &w = GetParam();
    ScratchDir dir;
    // The copy lets the program run in the scratch folder with a bare file name, so the messages
    // expected below hold no path that depends on the machine.
    std::filesystem::copy_file(std::filesystem::path(LIST_FIXTURES) / w.file, dir / w.file);
    std::vector<std::string> args{"import"};
    args.insert(args.end(), w.options.begin(), w.options.end());
    args.insert(args.end(), {w.file, "t.d"});
    const interop::RunResult r = run_words(dir.path(), args);
    if (w.refusal.empty()) {
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "added 4 words to t.d (0 already there)\n");
        EXPECT_EQ(read_records(dir / "t.d"), fixture_words);
    } else {
        EXPECT_EQ(r.status, 1);
        // The whole of standard error is compared, so an extra or missing message fails the case
        // too.
        EXPECT_EQ(r.err, w.refusal);
        EXPECT_FALSE(std::filesystem::exists(dir / "t.d"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ListsOtherProgramsWrote,
    testing::ValuesIn(std::vector<WrittenList>{
        {"r_write_csv.csv", {}, ""},
        {"r_write_csv2.csv", {}, ""},
        {"r_write_table.tsv", {},
         R"(words: r_write_table.tsv:2: more than two cells: "\"1\"\t\"été\"\t\"summer\""
words: r_write_table.tsv:3: more than two cells: "\"2\"\t\"laufen\"\t\"to run, to walk\""
words: r_write_table.tsv:4: text after a closing quote (a quote inside a quoted cell is doubled): "\"3\"\t\"Zitat\"\t\"say \\\"hi\\\"\""
words: r_write_table.tsv:5: more than two cells: "\"4\"\t\"la maison\"\t\"the house; home\""
words: r_write_table.tsv: every line has more than two cells: name the word's and the meaning's columns with --columns W,M (and --header to skip a first line of column names)
words: r_write_table.tsv: 4 bad lines; nothing imported into t.d
)"},
        {"r_write_table.tsv", {"--columns", "2,3"},
         R"(words: r_write_table.tsv:4: text after a closing quote (a quote inside a quoted cell is doubled): "\"3\"\t\"Zitat\"\t\"say \\\"hi\\\"\""
words: r_write_table.tsv: 1 bad line; nothing imported into t.d
)"},
        {"pandas_to_csv.csv", {}, ""},
        {"pandas_to_csv_tab.tsv", {}, ""},
        {"pandas_terms.csv", {"--columns=2,3", "--header"}, ""},
        {"csvkit_csvformat_tabs.tsv", {}, ""},
        {"csvkit_csvformat_semicolon.csv", {}, ""},
        {"libreoffice_dbf.csv", {}, ""},
        {"libreoffice_dbf_semicolon.csv", {}, ""},
        {"sheetjs_csv.csv", {}, ""},
        {"sheetjs_semicolon.csv", {}, ""},
        {"sheetjs_tab.txt", {}, ""},
        {"flashcards_notes.txt", {}, ""},
        {"flashcards_semicolon.txt", {}, ""},
        {"term_definition.txt", {"--no-header"}, ""},  // nothing said of its first line
        {"pandas_utf16.csv", {}, ""},
        {"libreoffice_utf16.csv", {}, ""},
        {"r_write_csv_utf16le.csv", {},
         "words: r_write_csv_utf16le.csv:1: UTF-16LE without a byte-order mark: name it with --encoding UTF-16LE\n"
         "words: r_write_csv_utf16le.csv: nothing imported into t.d\n"},
        {"r_write_csv_utf16le.csv", {"--encoding", "UTF-16LE"}, ""},
        {"pandas_cp1252.csv", {},
         "words: pandas_cp1252.csv:2: not UTF-8 (byte 0xE9): name the list's encoding, for example --encoding cp1252\n"
         "words: pandas_cp1252.csv: nothing imported into t.d\n"},
        {"pandas_cp1252.csv", {"--encoding", "cp1252"}, ""},
        {"libreoffice_cp1252.csv", {"--encoding=windows-1252"}, ""},
        // KWordQuiz's "Title:" and "Author:" lines give the separator, and its cells are never quoted:
        {"libkeduvocdocument_kwordquiz_tab.csv", {}, ""},
        {"libkeduvocdocument_kwordquiz.csv", {},
         "words: libkeduvocdocument_kwordquiz.csv:4: more than two cells: \"laufen,to run, to walk\"\n"
         "words: libkeduvocdocument_kwordquiz.csv: 1 bad line; nothing imported into t.d\n"},
    }),
    [](const testing::TestParamInfo<WrittenList> &w) {
        // Test names must be unique in the suite and made of letters, digits and underscores. The
        // options are joined on because some files appear more than once: r_write_table.tsv with
        // --columns 2,3 becomes r_write_table_tsv___columns_2_3.
        std::string name = w.param.file;
        for (const std::string &o : w.param.options) name += "_" + o;
        // The cast matters for bytes above 0x7F: isalnum is undefined for negative values other
        // than EOF.
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(Import, ListWithoutAClearSeparatorIsRefusedUntilTheOptionNamesIt) {
    ScratchDir dir;
    // Each line has one semicolon and one comma, so either separator gives exactly two cells
    // everywhere and the content cannot decide between them.
    write_list(dir.path(), "l.csv", "laufen;to run, to walk\nhaus;house, home\n");
    const interop::RunResult unclear = run_words(dir.path(), {"import", "l.csv", "t.d"});
    EXPECT_EQ(unclear.status, 1);
    EXPECT_EQ(unclear.err, "words: l.csv: the separator is unclear: \",\" and \";\" both split every line; name it with "
                           "--separator\nwords: l.csv: nothing imported into t.d\n");
    // The separator can be given by name, and the capital S shows that the name's case does not
    // matter.
    const interop::RunResult named = run_words(dir.path(), {"import", "--separator", "Semicolon", "l.csv", "t.d"});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(read_records(dir / "t.d"), (Records{{"LAUFEN", "TO RUN, TO WALK"}, {"HAUS", "HOUSE, HOME"}}));

    write_list(dir.path(), "mixed.txt", "a;b\nc,d\ne,f\n");
    const interop::RunResult none = run_words(dir.path(), {"import", "mixed.txt", "t.d"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "words: mixed.txt: no separator splits every line (tab, \",\", \";\", \"|\" or \" :: \"); the bad lines as "
                        "\",\" splits them follow; name the separator with --separator\n"
                        "words: mixed.txt:1: no meaning: \"a;b\"\n"
                        "words: mixed.txt: 1 bad line; nothing imported into t.d\n");
}

// A list split at a separator the name does not make a candidate is refused
// naming it; read with it, its first line, no header the table's fields
// name, is said to be taken as a word, unless --header says it is one.
TEST(Import, AnotherSeparatorThatSplitsEveryLineIsNamedAndTheFirstLineSaid) {
    ScratchDir dir;
    write_list(dir.path(), "de.txt", "German = English\nHaus = house\nBaum = tree\n");
    const interop::RunResult refused = run_words(dir.path(), {"import", "de.txt", "t.d"});
    EXPECT_EQ(refused.status, 1);
    // Only the first message is compared; the bad lines that follow it depend on the tab split and
    // are not the subject here.
    EXPECT_EQ(lines_of(refused.err).front(),
              "words: de.txt: no separator splits every line (tab, \",\", \";\", \"|\" or \" :: \"), but \"=\" does: import with "
              "--separator '='; the bad lines as tab splits them follow");
    EXPECT_FALSE(std::filesystem::exists(dir / "t.d"));

    // The spaces around "=" do not end up in the cells: the first pair is stored as GERMAN and
    // ENGLISH.
    const interop::RunResult as_word = run_words(dir.path(), {"import", "--separator", "=", "de.txt", "t.d"});
    ASSERT_EQ(as_word.status, 0) << as_word.err;
    EXPECT_EQ(as_word.out, "added 3 words to t.d (0 already there)\n"
                           "the first line was taken as a word: GERMAN = ENGLISH (--header if it names the columns)\n");
    // --quiet drops the note about the first line but keeps the count. All three pairs are already
    // there from the run before.
    const interop::RunResult quiet = run_words(dir.path(), {"import", "--quiet", "--separator", "=", "de.txt", "t.d"});
    EXPECT_EQ(quiet.out, "added 0 words to t.d (3 already there)\n");

    // Goes into a fresh table, h.d, because t.d already holds GERMAN = ENGLISH from the run
    // without --header.
    const interop::RunResult header = run_words(dir.path(), {"import", "--header", "--separator", "=", "de.txt", "h.d"});
    EXPECT_EQ(header.out, "added 2 words to h.d (0 already there)\n");
    EXPECT_EQ(read_records(dir / "h.d"), (Records{{"HAUS", "HOUSE"}, {"BAUM", "TREE"}}));

    // A header the table's fields name is skipped without a word.
    write_list(dir.path(), "named.tsv", "word\tmeaning\nHaus\thouse\n");
    EXPECT_EQ(run_words(dir.path(), {"import", "named.tsv", "n.d"}).out, "added 1 word to n.d (0 already there)\n");

    // One that splits a line into more cells than a row may have is not named.
    write_list(dir.path(), "dash.txt", "laufen - to run\nwell-known - bekannt\n");
    // "-" splits the first line into two cells but "well-known - bekannt" into three, so it must
    // not be offered as the separator.
    const interop::RunResult dash = run_words(dir.path(), {"import", "dash.txt", "t.d"});
    EXPECT_EQ(dash.status, 1);
    EXPECT_EQ(dash.err.find("does: import with"), std::string::npos) << dash.err;
}

// Each option is tried on the first line that would be read the other way without it:
// "Wort,Bedeutung" does not match the field names and would go in as a word, while "word,meaning"
// does match and would be skipped.
TEST(Import, HeaderOptionsSayWhatTheFirstLineIs) {
    ScratchDir dir;
    write_list(dir.path(), "de.csv", "Wort,Bedeutung\nHaus,house\n");
    ASSERT_EQ(run_words(dir.path(), {"import", "--header", "de.csv", "t.d"}).status, 0);
    EXPECT_EQ(read_records(dir / "t.d"), (Records{{"HAUS", "HOUSE"}}));
    write_list(dir.path(), "named.csv", "word,meaning\n");
    ASSERT_EQ(run_words(dir.path(), {"import", "--no-header", "named.csv", "t.d"}).status, 0);
    // Both imports go into the same table, so WORD = MEANING comes after the word from the first
    // list.
    EXPECT_EQ(read_records(dir / "t.d"), (Records{{"HAUS", "HOUSE"}, {"WORD", "MEANING"}}));
}

TEST(Import, FromStandardInputIntoTheDefaultTable) {
    ScratchDir dir;
    ASSERT_EQ(run_words(dir.path(), {"new"}).status, 0);
    // "-" stands for standard input, which run_words feeds from its third argument. Messages then
    // say "(standard input)" where a file name would be.
    const interop::RunResult r = run_words(dir.path(), {"import", "-"}, "sun\tsoleil\nmoon\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "words: (standard input):2: no meaning: \"moon\"\n"
                     "words: (standard input): 1 bad line; nothing imported into data.d\n");
    // "added 1" and not "already there" shows that the good first line of the refused list above
    // was not kept.
    const interop::RunResult good = run_words(dir.path(), {"import", "-"}, "sun\tsoleil\n");
    EXPECT_EQ(good.out, "added 1 word to data.d (0 already there)\n" "the first line was taken as a word: SUN = SOLEIL (--header if it names the columns)\n");
    EXPECT_EQ(read_records(dir / "data.d"), (Records{{"SUN", "SOLEIL"}}));
}

// Mode 0604 is one that neither a umask of 022 (0644) nor a private temporary file (0600) would
// give, so a table replaced by a new file passes only if the old mode is carried over.
TEST(Import, KeepsTheTablesPermissions) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", word_table({}));
    std::filesystem::permissions(dir / "t.d", std::filesystem::perms(0604));
    write_list(dir.path(), "l.tsv", "a\tb\n");
    ASSERT_EQ(run_words(dir.path(), {"import", "l.tsv", "t.d"}).status, 0);
    EXPECT_EQ(std::filesystem::status(dir / "t.d").permissions(), std::filesystem::perms(0604));
}

TEST(Import, ThroughASymbolicLinkReplacesTheTableAndKeepsTheLink) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "tables");
    testing_tables::write_table(dir / "tables" / "t.d", word_table({}));
    // The link's target is relative to the folder that holds the link, not to the folder the
    // program runs in; here the two are the same.
    std::filesystem::create_symlink("tables/t.d", dir / "data.d");
    write_list(dir.path(), "l.tsv", "a\tb\n");
    ASSERT_EQ(run_words(dir.path(), {"import", "l.tsv"}).status, 0);
    // Renaming a new file onto data.d itself would turn the link into a plain file and leave
    // tables/t.d as it was. The two checks together rule that out.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "data.d"));
    EXPECT_EQ(read_records(dir / "tables" / "t.d"), (Records{{"A", "B"}}));
}

// The bytes up to the first record, the record count (bytes 4-7) left out.
std::string header_without_count(const std::string &bytes, size_t data_off) {
    // Needs data_off to be at least 8. For 97 it returns 4 + 89 bytes. Bytes 1 to 3 hold a dBASE
    // table's date of last update and are part of the comparison, so the import must leave that
    // date alone too.
    return bytes.substr(0, 4) + bytes.substr(8, data_off - 8);
}

size_t data_offset(const std::string &bytes) {
    // The offset is stored low byte first in bytes 8 and 9: 0x61 0x00 is 97, 0xC1 0x01 is 449.
    // Without the casts to unsigned char, a byte of 0x80 or more would be negative where char is
    // signed and spoil the sum.
    return static_cast<unsigned char>(bytes[8]) | static_cast<size_t>(static_cast<unsigned char>(bytes[9])) << 8;
}

// Imports two words into `table`, a table another tool wrote: the new words
// go into the first two fields, the other fields blank; header, descriptors,
// old records and end mark stay as they were.
void expect_import_keeps_layout(const std::filesystem::path &table) {
    SCOPED_TRACE(table.filename().string());
    const std::string before = read_file(table);
    const Records old_records = read_records(table);
    const std::filesystem::path folder = table.parent_path();
    // The list goes into the table's own folder because the program runs there and is given bare
    // file names. The second pair has accented letters, to test the table's encoding.
    write_list(folder, "l.tsv", "neu\tnew\n\xc3\xa9t\xc3\xa9\tsummer\n");
    const interop::RunResult r = run_words(folder, {"import", "l.tsv", table.filename()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string after = read_file(table);
    const size_t data_off = data_offset(before);
    EXPECT_EQ(header_without_count(after, data_off), header_without_count(before, data_off));
    // 0x1A is the end mark that some tools write after the last record. New records have to go in
    // front of it, so it is left out of the range of old records compared below.
    const bool marked = before.back() == '\x1a';
    const size_t records_end = before.size() - (marked ? 1 : 0);
    // Compares the old records byte for byte, deletion flags and padding included; the comparison
    // of the parsed records further down would not see every such change.
    EXPECT_EQ(after.substr(data_off, records_end - data_off), before.substr(data_off, records_end - data_off));
    // Works both ways: a mark that was there must still be last, and a table without one must not
    // gain one.
    EXPECT_EQ(after.back() == '\x1a', marked);
    const Records records = read_records(table);
    ASSERT_EQ(records.size(), old_records.size() + 2);
    EXPECT_EQ(Records(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(old_records.size())), old_records);
    // The new words in the table's encoding (the language-driver byte of
    // most tools' tables names a code page): as export reads them back.
    const std::string empty_cells(records[0].size() - 2, '\t');
    // A table with four fields gives two empty cells after each new word, so the line reads NEU,
    // NEW and two tabs. records[0] exists even for a table that was empty, because two words have
    // just been added.
    const interop::RunResult exported = run_words(folder, {"export", table.filename()});
    EXPECT_TRUE(exported.out.ends_with("NEU\tNEW" + empty_cells + "\n\xc3\x89T\xc3\x89\tSUMMER" + empty_cells + "\n"))
        << exported.out;
}

// Tables shapelib, GDAL and XBase.pm wrote earlier (with and without the
// end mark, empty, with fields of 254 and 300 bytes).
TEST(Import, IntoTheFixturesOtherToolsWroteKeepsTheirLayout) {
    for (const char *fixture : {"empty2c_shapelib.dbf", "vocab10_shapelib.dbf", "vocab10_noeof_gdal.dbf", "wide_perl.dbf"}) {
        // A new folder for each fixture, so that the l.tsv and the table of one round cannot
        // affect the next.
        ScratchDir dir;
        std::filesystem::copy_file(std::filesystem::path(FIXTURES_DIR) / fixture, dir / fixture);
        expect_import_keeps_layout(dir / fixture);
    }
}

// Tables each writing tool makes now: empty and with words, with the end
// mark and without where the tool lets one choose, and with a number and a
// date after the two character fields.
class IntoToolTable : public testing::TestWithParam<const interop::Writer *> {};

TEST_P(IntoToolTable, KeepsTheirLayout) {
    const interop::Writer &writer = *GetParam();
    REQUIRE_PEER(*writer.peer);
    const std::vector<interop::Column> words{{"WORD", 'C', 24}, {"MEANING", 'C', 24}};
    std::vector<interop::TableJob> jobs;
    // Makes up to six jobs, three shapes of table with and without the end mark, and keeps those
    // that can_write accepts for this tool. The suffix keeps the names of the two variants apart.
    for (bool mark : {true, false}) {
        const std::string suffix = mark ? "_marked" : "_unmarked";
        for (const interop::TableJob &job :
             {interop::TableJob{"empty" + suffix, words, {}, mark},
              interop::TableJob{"words" + suffix, words, {{{"apple", "pomme"}}, {{"tree", "arbre"}}}, mark},
              interop::TableJob{"mixed" + suffix,
                                {{"WORD", 'C', 20}, {"MEANING", 'C', 30}, {"QTY", 'N', 5}, {"SEEN", 'D', 8}},
                                {{{"cat", "chat", "3", "20261222"}}},
                                mark}})
            if (interop::can_write(writer, job)) jobs.push_back(job);
    }
    // Each table is written into a folder of its own, where the check then puts its list and
    // imports.
    for (const interop::TableJob &job : jobs) {
        ScratchDir dir;
        writer.write({job}, dir.path());
        expect_import_keeps_layout(interop::table_path(job, dir.path()));
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, IntoToolTable, testing::ValuesIn(interop::every_writer()), interop::writer_name);

TEST(Import, RefusesATableWhoseFirstTwoFieldsAreNotCharacterFields) {
    for (const char *fixture : {"mixed_pydbf.dbf", "logical_libshp.dbf", "memo_pydbf.dbf"}) {
        SCOPED_TRACE(fixture);
        ScratchDir dir;
        // Every fixture is copied under the same name, t.dbf, so that one expected message serves
        // them all.
        std::filesystem::copy_file(std::filesystem::path(FIXTURES_DIR) / fixture, dir / "t.dbf");
        const std::string before = read_file(dir / "t.dbf");
        write_list(dir.path(), "l.tsv", "a\tb\n");
        const interop::RunResult r = run_words(dir.path(), {"import", "l.tsv", "t.dbf"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "words: t.dbf: not a word table: its first two fields must be character (\"C\") fields\n");
        EXPECT_EQ(read_file(dir / "t.dbf"), before);
    }
}

TEST(Import, RefusesATableTheLibraryWouldNotWrite) {
    ScratchDir dir;
    testing_tables::TableSpec spec = word_table({{"A", "B"}});
    // The fields give a record of 1 + 24 + 24 = 49 bytes while the header claims 60. The import
    // must refuse the table and not pick one of the two widths for its new record.
    spec.stored_width = 60;
    testing_tables::write_table(dir / "t.d", spec);
    const std::string before = read_file(dir / "t.d");
    write_list(dir.path(), "l.tsv", "c\td\n");
    const interop::RunResult r = run_words(dir.path(), {"import", "l.tsv", "t.d"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "words: t.d: the header stores a record width of 60 bytes, its fields make 49: other tools "
                     "place its records by the stored width, so the library does not write it\n");
    EXPECT_EQ(read_file(dir / "t.d"), before);
}

// Covers both sides of the import: a list that does not exist, and a file that is there but is no
// table. The second must keep its bytes, since the user may have named it by mistake.
TEST(Import, NamesAListOrTableItCannotOpen) {
    ScratchDir dir;
    const interop::RunResult no_list = run_words(dir.path(), {"import", "missing.tsv"});
    EXPECT_EQ(no_list.status, 1);
    EXPECT_EQ(no_list.err, "words: missing.tsv: cannot read: No such file or directory\n");
    testing_tables::write_file(dir / "junk.d", "not a table");
    write_list(dir.path(), "l.tsv", "a\tb\n");
    const interop::RunResult junk = run_words(dir.path(), {"import", "l.tsv", "junk.d"});
    EXPECT_EQ(junk.status, 1);
    // Checks only the start of the message; the reason after the colon is left open.
    EXPECT_TRUE(junk.err.starts_with("words: junk.d: cannot open as a table: ")) << junk.err;
    EXPECT_EQ(read_file(dir / "junk.d"), "not a table");
}

}  // namespace

namespace {

// Builds one line for each number from `from` up to but not including `to`: (0, 2, "w", "\tm")
// gives "w0\tm\nw1\tm\n". The result is empty when `from` is not below `to`.
std::string lines_numbered(int from, int to, const std::string &prefix, const std::string &rest) {
    std::string lines;
    for (int i = from; i < to; ++i) lines += prefix + std::to_string(i) + rest + "\n";
    return lines;
}

// A refusal names the first 100 bad lines, counts the rest, and says that
// --cut would take the texts that are too long; --all-errors names them all.
TEST(Import, ARefusalNamesAHundredBadLinesAndCountsTheRest) {
    ScratchDir dir;
    write_list(dir.path(), "l.tsv",
               lines_numbered(0, 3, "word", "\tmeaning far too long for its field") + lines_numbered(0, 150, "lonely", "") +
                   "sun\tsoleil\n");
    ASSERT_EQ(run_words(dir.path(), {"new", "t.d"}).status, 0);
    const interop::RunResult r = run_words(dir.path(), {"import", "l.tsv", "t.d"});
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> lines = lines_of(r.err);
    // 100 named lines and three closing ones: the count of the rest, the hint about --cut and the
    // total.
    ASSERT_EQ(lines.size(), 103u) << r.err;
    EXPECT_EQ(lines[0], "words: l.tsv:1: meaning longer than 24 bytes: \"meaning far too long for its field\"");
    EXPECT_EQ(lines[99], "words: l.tsv:100: no meaning: \"lonely96\"");
    EXPECT_EQ(lines[100], "words: l.tsv: 53 more bad lines (--all-errors names every one)");
    EXPECT_EQ(lines[101], "words: l.tsv: 3 texts longer than their fields: --cut would cut them");
    EXPECT_EQ(lines[102], "words: l.tsv: 153 bad lines; nothing imported into t.d");

    const interop::RunResult all = run_words(dir.path(), {"import", "--all-errors", "l.tsv", "t.d"});
    const std::vector<std::string> every = lines_of(all.err);
    // With --all-errors, 153 named lines and two closing ones; the message that counts the rest
    // drops out.
    ASSERT_EQ(every.size(), 155u) << all.err;
    EXPECT_EQ(every[152], "words: l.tsv:153: no meaning: \"lonely149\"");
    EXPECT_EQ(every[154], "words: l.tsv: 153 bad lines; nothing imported into t.d");
    // The good last line, "sun", must not have gone in on either run.
    EXPECT_EQ(read_records(dir / "t.d"), Records{});
}

// --skip-bad takes the good lines all at once and names the bad ones;
// --quiet keeps the warnings back and the last line counts them.
TEST(Import, SkipBadTakesTheGoodLinesAndQuietCountsWhatItDoesNotSay) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", word_table({{"W0", "M0"}, {"W1", "M1"}}));
    write_list(dir.path(), "l.tsv",
               lines_numbered(0, 1100, "w", "\tmeaning number " + std::string(20, 'x')) + "lonely\n" +
                   lines_numbered(1100, 1203, "w", "\tm") + "alone\nw0\tm0\nw1\tm1\nagain alone\n");
    const interop::RunResult quiet = run_words(dir.path(), {"import", "--cut", "--skip-bad", "--quiet", "l.tsv", "t.d"});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, "added 1,203 words to t.d (2 already there, 1,100 cut, 3 bad lines skipped)\n");
    const Records records = read_records(dir / "t.d");
    ASSERT_EQ(records.size(), 1205u);
    // The first new record follows the two old ones. W0 goes in again because its meaning differs
    // from M0: the first 24 bytes are "MEANING NUMBER " and nine X.
    EXPECT_EQ(records[2], (std::vector<std::string>{"W0", "MEANING NUMBER XXXXXXXXX"}));
    EXPECT_EQ(records.back(), (std::vector<std::string>{"W1202", "M"}));

    testing_tables::write_table(dir / "u.d", word_table({}));
    const interop::RunResult said = run_words(dir.path(), {"import", "--cut", "--skip-bad", "l.tsv", "u.d"});
    ASSERT_EQ(said.status, 0) << said.err;
    const std::vector<std::string> lines = lines_of(said.err);
    ASSERT_EQ(lines.size(), 104u) << said.err;
    EXPECT_EQ(lines[0], "words: l.tsv:1101: no meaning: \"lonely\"");
    EXPECT_EQ(lines[2], "words: l.tsv:1208: no meaning: \"again alone\"");
    EXPECT_EQ(lines[3], "words: l.tsv:1: meaning longer than 24 bytes, cut to \"MEANING NUMBER XXXXXXXXX\": \"meaning number "
                        "xxxxxxxxxxxxxxxxxxxx\"");
    EXPECT_EQ(lines[103], "words: l.tsv: 1,000 more texts cut (--all-errors names every one)");
    EXPECT_EQ(said.out, "added 1,205 words to u.d (0 already there, 1,100 cut, 3 bad lines skipped)\n"
                        "the first line was taken as a word: W0 = MEANING NUMBER XXXXXXXXX (--header if it names the columns)\n");

    // A list whose separator cannot be told is refused all the same.
    write_list(dir.path(), "unclear.csv", "laufen;to run, to walk\n");
    EXPECT_EQ(run_words(dir.path(), {"import", "--skip-bad", "unclear.csv", "u.d"}).status, 1);
}

// A cut that ends in a space is trimmed again, so that the word compares
// with the one the table holds and with the same word earlier in the list.
TEST(Import, ACutLeavesNoTrailingSpace) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", word_table({{"ABCDEFGHIJKLMNOPQRSTUVW", "X"}}));
    write_list(dir.path(), "l.tsv", "abcdefghijklmnopqrstuvw yz\tx\nabcdefghijklmnopqrstuvw\tx\nbcdefghijklmnopqrstuvwx y\tz\n"
                                    "bcdefghijklmnopqrstuvwx\tz\n");
    const interop::RunResult r = run_words(dir.path(), {"import", "--cut", "--quiet", "l.tsv", "t.d"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "added 1 word to t.d (3 already there, 2 cut)\n");
    EXPECT_EQ(read_records(dir / "t.d"), (Records{{"ABCDEFGHIJKLMNOPQRSTUVW", "X"}, {"BCDEFGHIJKLMNOPQRSTUVWX", "Z"}}));
}

}  // namespace
