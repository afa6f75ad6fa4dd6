// Unicode in the real `words` program: texts stored in normal form C, so
// that é typed as one character or as e + U+0301 is one word; texts matched
// ignoring case by full case folding (STRAßE is STRASSE) in an import's
// duplicates and in remove and fix; and the named character references of
// HTML5 in a flash-card program's export, with their table made again from
// its source.
#include "peers.h"
#include "table_file.h"
#include "words_run.h"

#include <gtest/gtest.h>

using namespace words_run;
using testing_tables::read_file;
using testing_tables::ScratchDir;
using Records = std::vector<std::vector<std::string>>;

namespace {

const std::string composed = "\xC3\xA9t\xC3\xA9";      // été, two é of one character
const std::string decomposed = "e\xCC\x81te\xCC\x81";  // été, e + U+0301 twice
const std::string stored_ete = "\xC3\x89T\xC3\x89";    // ÉTÉ, composed
const std::string strasse_sharp = "stra\xC3\x9F" "e";  // straße

// What an import says of a list's first line taken as a word.
std::string first_line_note(const std::string &pair) {
    return "the first line was taken as a word: " + pair + " (--header if it names the columns)\n";
}

TEST(Unicode, ImportStoresNormalFormCSoBothSpellingsAreOneWord) {
    ScratchDir dir;
    write_list(dir.path(), "l.tsv", composed + "\tsummer\n" + decomposed + "\tSUMMER\n");
    const interop::RunResult r = run_words(dir.path(), {"import", "l.tsv", "t.d"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "added 1 word to t.d (1 already there)\n" + first_line_note(stored_ete + " = SUMMER"));
    EXPECT_EQ(read_records(dir / "t.d"), (Records{{stored_ete, "SUMMER"}}));

    // Decomposed into a table that holds it composed: there already.
    write_list(dir.path(), "again.tsv", decomposed + "\tsummer\n");
    EXPECT_EQ(run_words(dir.path(), {"import", "again.tsv", "t.d"}).out,
              "added 0 words to t.d (1 already there)\n" + first_line_note(stored_ete + " = SUMMER"));
}

// ß folds to ss: within the list, and against the records of a table
// (where the list's pair is not ASCII but the record is, and the other way).
TEST(Unicode, ImportFindsDuplicatesByFullCaseFolding) {
    ScratchDir dir;
    write_list(dir.path(), "l.tsv", strasse_sharp + "\tstreet\nSTRASSE\tStreet\n");
    const interop::RunResult r = run_words(dir.path(), {"import", "l.tsv", "t.d"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "added 1 word to t.d (1 already there)\n" + first_line_note("STRA\xC3\x9F" "E = STREET"));
    EXPECT_EQ(read_records(dir / "t.d"), (Records{{"STRA\xC3\x9F" "E", "STREET"}}));

    testing_tables::write_table(dir / "ascii.d", word_table({{"STRASSE", "STREET"}, {"FUSS", "FOOT"}}));
    write_list(dir.path(), "more.tsv", strasse_sharp + "\tstreet\nfu\xC3\x9F\tfoot\nma\xC3\x9F\tmeasure\n");
    const interop::RunResult into = run_words(dir.path(), {"import", "more.tsv", "ascii.d"});
    ASSERT_EQ(into.status, 0) << into.err;
    EXPECT_EQ(into.out, "added 1 word to ascii.d (2 already there)\n" + first_line_note("STRA\xC3\x9F" "E = STREET"));
    EXPECT_EQ(read_records(dir / "ascii.d"),
              (Records{{"STRASSE", "STREET"}, {"FUSS", "FOOT"}, {"MA\xC3\x9F", "MEASURE"}}));
}

TEST(Unicode, RemoveAndFixMatchByFullCaseFoldingAndNormalForm) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", word_table({{"STRASSE", "STREET"},
                                                        {"STRA\xC3\x9F" "E", "ROAD"},
                                                        {"e\xCC\x81t\xC3\xA9", "SUMMER"},
                                                        {"HOUSE", "MAISON"}}));
    const interop::RunResult removed = run_words(dir.path(), {"remove", "--table", "t.d", "Stra\xC3\x9F" "e", "road"});
    ASSERT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(removed.out, "removed 1 record from t.d\n");
    const interop::RunResult fixed =
        run_words(dir.path(), {"fix", "--table", "t.d", strasse_sharp, "street", "--meaning", "lane"});
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    // A record stored by another tool decomposed is matched by the composed text.
    ASSERT_EQ(run_words(dir.path(), {"fix", "--table", "t.d", composed, "summer", "--word", decomposed}).status, 0);
    EXPECT_EQ(read_records(dir / "t.d"),
              (Records{{"STRASSE", "LANE"}, {stored_ete, "SUMMER"}, {"HOUSE", "MAISON"}}));
    const interop::RunResult none = run_words(dir.path(), {"remove", "--table", "t.d", "STRASE"});
    EXPECT_EQ(none.status, 1);
}

// A flash-card program's export with HTML: named references of HTML5
// beyond the common few, numeric ones, decoded in one pass, then stored as
// word entry stores any text (a decomposed é composed).
TEST(Unicode, FlashCardExportDecodesEveryNamedReferenceOfHtml5) {
    ScratchDir dir;
    write_list(dir.path(), "cards.txt",
               "#separator:tab\n#html:true\n"
               "caf&eacute;\tcoffee &amp;eacute; &AMP;amp;\n"
               "&Aring;ngstr&ouml;m\t&frac12; &hellip; &NotEqualTilde;\n"
               "e&#x301;t&#233;\t&fjlig;ord &Eacute &EACUTE;\n");
    const interop::RunResult r = run_words(dir.path(), {"import", "cards.txt", "t.d"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_records(dir / "t.d"),
              (Records{{"CAF\xC3\x89", "COFFEE &EACUTE; &AMP;"},
                       {"\xC3\x85NGSTR\xC3\x96M", "\xC2\xBD \xE2\x80\xA6 \xE2\x89\x82\xCC\xB8"},
                       {stored_ete, "FJORD &EACUTE &EACUTE;"}}));
}

const interop::Peer python3{"Python 3", "python3", "python3", {"-c", "import html.entities"}};

// The checked-in table is what its script makes of Python's list.
TEST(Unicode, HtmlReferenceTableIsWhatItsScriptMakes) {
    REQUIRE_PEER(python3);
    const interop::RunResult made = interop::run({"python3", WORDS_SOURCES "/make_html_entities.py"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, read_file(WORDS_SOURCES "/html_entities.inc"));
}

}  // namespace
