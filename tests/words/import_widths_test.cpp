// Imports of words as people keep them: a new table's fields as wide as the
// list's longest texts, the list's own case with --keep-case, a list that
// holds each pair both ways, comment lines, --skip-bad left with nothing,
// and a dictionary in the layout of Debian's trans-de-en (" :: " between
// its sides, found by the list itself): a small fixture, and the real
// dictionary where its package is installed.
#include "peers.h"
#include "table_file.h"
#include "words_run.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <fstream>

using namespace words_run;
using testing_tables::ScratchDir;
using Records = std::vector<std::vector<std::string>>;

namespace {

// The widths of a table's fields as `words info` shows them ("WORD C 40").
std::string fields_shown(const std::filesystem::path &dir, const std::string &table) {
    const interop::RunResult info = run_words(dir, {"info", table});
    std::string fields;
    for (size_t at = info.out.find("\n  "); at != std::string::npos; at = info.out.find("\n  ", at + 1))
        fields += info.out.substr(at + 3, info.out.find('\n', at + 1) - at - 3) + ";";
    return fields;
}

TEST(ImportWidths, ANewTableGetsFieldsForTheLongestTextsAndSaysSo) {
    ScratchDir dir;
    const std::string word(40, 'w'), meaning = "a meaning of " + std::string(60, 'm');
    write_list(dir.path(), "l.tsv", "short\tkurz\n" + word + "\t" + meaning + "\n");
    // --quiet: the note on the first line taken as a word is not what this is about.
    const interop::RunResult r = run_words(dir.path(), {"import", "--quiet", "l.tsv", "t.d"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "added 2 words to t.d (0 already there)\nmade t.d with fields of 40 and 73 bytes, as its longest texts need\n");
    EXPECT_EQ(fields_shown(dir.path(), "t.d"), "WORD C 40;MEANING C 73;");

    // Short texts get the default's 24 bytes, and nothing more is said.
    write_list(dir.path(), "s.tsv", "a\tb\n");
    EXPECT_EQ(run_words(dir.path(), {"import", "--quiet", "s.tsv", "s.d"}).out, "added 1 word to s.d (0 already there)\n");
    EXPECT_EQ(fields_shown(dir.path(), "s.d"), "WORD C 24;MEANING C 24;");

    // An existing table keeps its fields: a longer text is refused naming --cut.
    write_list(dir.path(), "m.tsv", std::string(41, 'x') + "\ty\n");
    const interop::RunResult longer = run_words(dir.path(), {"import", "m.tsv", "t.d"});
    EXPECT_EQ(longer.status, 1);
    EXPECT_NE(longer.err.find("word longer than 40 bytes"), std::string::npos) << longer.err;
    EXPECT_NE(longer.err.find("--cut would cut"), std::string::npos) << longer.err;
}

TEST(ImportWidths, NewTakesTheWidthsAskedFor) {
    ScratchDir dir;
    const interop::RunResult r = run_words(dir.path(), {"new", "--widths", "40,120", "t.d"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "made t.d: an empty word table (fields of 40 and 120 bytes) in UTF-8 (language-driver byte 0x00)\n");
    EXPECT_EQ(fields_shown(dir.path(), "t.d"), "WORD C 40;MEANING C 120;");
    ASSERT_EQ(run_words(dir.path(), {"new", "--width=254", "--starter", "u.d"}).status, 0);
    EXPECT_EQ(fields_shown(dir.path(), "u.d"), "WORD C 254;MEANING C 254;");
    for (const char *bad : {"23", "255", "x", ""}) {
        const interop::RunResult refused = run_words(dir.path(), {"new", "--width", bad, "v.d"});
        EXPECT_EQ(refused.status, 2) << bad;
        EXPECT_NE(refused.err.find("--width takes a number of bytes from 24 to 254"), std::string::npos) << refused.err;
    }
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"t.d", "u.d"}));
}

// --keep-case stores the list's case; duplicates are found ignoring case
// either way, against the table (STRASSE holds Straße) and inside the list.
TEST(ImportWidths, KeepCaseStoresTheListsCaseAndStillFindsDuplicatesIgnoringIt) {
    ScratchDir dir;
    testing_tables::write_table(dir / "t.d", testing_tables::TableSpec{{{"WORD", 'C', 24}, {"MEANING", 'C', 24}},
                                                                       {testing_tables::record({24, 24}, {"STRASSE", "STREET"})}, true});
    write_list(dir.path(), "l.tsv", "Straße\tstreet\nGröße\tsize\nGRÖSSE\tSIZE\nÉtat\tstate\n");
    const interop::RunResult r = run_words(dir.path(), {"import", "--keep-case", "--quiet", "l.tsv", "t.d"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "added 2 words to t.d (2 already there)\n");
    EXPECT_EQ(read_records(dir / "t.d"), (Records{{"STRASSE", "STREET"}, {"Größe", "size"}, {"État", "state"}}));

    const interop::RunResult upper = run_words(dir.path(), {"import", "l.tsv", "u.d"});
    ASSERT_EQ(upper.status, 0) << upper.err;
    EXPECT_EQ(read_records(dir / "u.d"), (Records{{"STRAßE", "STREET"}, {"GRÖßE", "SIZE"}, {"ÉTAT", "STATE"}}));
}

struct ListCase {
    const char *name;
    std::string list_name;
    std::string list;
    int status;
    std::string out;
    Records records;
};

class ImportedList : public testing::TestWithParam<ListCase> {};

TEST_P(ImportedList, GoesInAsItsLayoutSays) {
    const ListCase &c = GetParam();
    ScratchDir dir;
    write_list(dir.path(), c.list_name, c.list);
    const interop::RunResult r = run_words(dir.path(), {"import", "--skip-bad", "--quiet", c.list_name, "t.d"});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    if (c.status == 0) {
        EXPECT_EQ(read_records(dir / "t.d"), c.records);
    } else {
        EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{c.list_name}));
    }
}

const ListCase lists[] = {
    {"every_pair_both_ways_is_taken_once", "l.tsv", "dog\tHund\nHund\tdog\ncat\tKatze\nKatze\tcat\n", 0,
     "added 2 words to t.d (0 already there, 2 pairs given both ways taken once)\n", {{"DOG", "HUND"}, {"CAT", "KATZE"}}},
    {"one_pair_one_way_keeps_them_all", "l.tsv", "dog\tHund\nHund\tdog\ncat\tKatze\n", 0, "added 3 words to t.d (0 already there)\n",
     {{"DOG", "HUND"}, {"HUND", "DOG"}, {"CAT", "KATZE"}}},
    {"comment_lines_of_a_tab_list_are_counted", "l.tsv", "a\tb\n# a note\tof mine\nc\td\n#another\n", 0,
     "added 2 words to t.d (0 already there, 2 comment lines (# from line 2) skipped)\n", {{"A", "B"}, {"C", "D"}}},
    {"a_hash_in_a_csv_list_is_a_word", "l.csv", "#1,first\nc,d\n", 0, "added 2 words to t.d (0 already there)\n", {{"#1", "FIRST"}, {"C", "D"}}},
    {"a_dictionary_line_found_by_its_separator", "de-en", "# Version :: 1\nHaus {n} | Häuser {pl} :: house | houses\n\"Faust\" :: Faust\n", 0,
     "added 2 words to t.d (0 already there, 1 comment line (# from line 1) skipped)\n",
     {{"HAUS {N} | HÄUSER {PL}", "HOUSE | HOUSES"}, {"\"FAUST\"", "FAUST"}}},
    {"skip_bad_left_with_nothing_imports_nothing", "l.tsv", "lonely\nalone\n", 1, "", {}},
};

INSTANTIATE_TEST_SUITE_P(Lists, ImportedList, testing::ValuesIn(lists),
                         [](const testing::TestParamInfo<ListCase> &each) { return std::string(each.param.name); });

TEST(ImportWidths, SkipBadThatImportsNothingSaysSo) {
    ScratchDir dir;
    write_list(dir.path(), "l.tsv", "lonely\n");
    const interop::RunResult r = run_words(dir.path(), {"import", "--skip-bad", "l.tsv", "t.d"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "words: l.tsv:1: no meaning: \"lonely\"\nwords: l.tsv: 1 bad line; nothing imported into t.d\n");
}

const std::filesystem::path dictionary_fixture = std::filesystem::path(LIST_FIXTURES) / "dictionary_de_en";

// The fixture's comment header is counted, each side goes in whole (its "|"
// and ";" and quotes as text), and the side longer than 254 bytes is
// refused naming --cut, or cut with it. Naming the separator gives the same.
TEST(Dictionary, ASmallOneGoesInWholeItsLongSideRefusedOrCut) {
    ScratchDir dir;
    std::filesystem::copy_file(dictionary_fixture, dir / "de-en");
    const interop::RunResult refused = run_words(dir.path(), {"import", "de-en", "t.d"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("de-en:8: word longer than 254 bytes: \"Wortform0 {f}; Nebenform0 {f} | "), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("words: de-en: 1 text longer than its field: --cut would cut them\n"), std::string::npos) << refused.err;

    for (const std::vector<std::string> &options : {std::vector<std::string>{}, {"--separator", " :: "}}) {
        std::vector<std::string> args{"import", "--skip-bad", "--quiet"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"de-en", "s.d"});
        std::filesystem::remove(dir / "s.d");
        const interop::RunResult r = run_words(dir.path(), args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "added 4 words to s.d (0 already there, 3 comment lines (# from line 1) skipped, 1 bad line skipped)\n"
                         "made s.d with fields of 37 and 30 bytes, as its longest texts need\n");
        EXPECT_EQ(read_records(dir / "s.d"), (Records{{"ABEND {M} | ABENDE {PL}", "EVENING | EVENINGS"},
                                                      {"GRÖßE {F}; UMFANG {M} [MATH.]", "SIZE; EXTENT"},
                                                      {"\"DIE ZAUBERFLÖTE\" (WERKTITEL) [MUS.]", "\"THE MAGIC FLUTE\" (WORK TITLE)"},
                                                      {"LAUFEN {VI} | LAUFEND | GELAUFEN", "TO RUN | RUNNING | RUN"}}));
    }
    const interop::RunResult cut = run_words(dir.path(), {"import", "--cut", "--quiet", "de-en", "c.d"});
    ASSERT_EQ(cut.status, 0) << cut.err;
    EXPECT_EQ(cut.out, "added 5 words to c.d (0 already there, 1 cut, 3 comment lines (# from line 1) skipped)\n"
                       "made c.d with fields of 253 and 107 bytes, as its longest texts need\n");
}

// Debian's trans-de-en: every entry whose two sides fit 254 bytes goes in,
// none refused for length; the others are refused naming --cut. The test
// counts the entries and the long ones itself, from the file.
TEST(Dictionary, TheRealOneGoesInButItsOverlongEntries) {
    const std::filesystem::path real = "/usr/share/trans/de-en";
    REQUIRE_PACKAGE_FILE(real, "trans-de-en");
    std::ifstream in(real);
    int64_t entries = 0, overlong = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        ++entries;
        const size_t at = line.find(" :: ");
        ASSERT_NE(at, std::string::npos) << line;
        const auto trimmed_size = [](std::string_view side) {
            const size_t first = side.find_first_not_of(' '), last = side.find_last_not_of(' ');
            return first == std::string_view::npos ? 0 : last + 1 - first;
        };
        if (trimmed_size(std::string_view(line).substr(0, at)) > 254 || trimmed_size(std::string_view(line).substr(at + 4)) > 254)
            ++overlong;
    }
    ScratchDir dir;
    const auto start = std::chrono::steady_clock::now();
    const interop::RunResult r = run_words(dir.path(), {"import", "--skip-bad", "--quiet", real.string(), "t.d"});
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.status, 0) << r.err;
    std::cout << real.string() << ": " << entries << " entries, " << overlong << " with a side over 254 bytes; " << r.out
              << "in " << seconds << " s\n";
    // The number just before `what` in the summary ("7,760 bad lines skipped").
    const auto number_before = [&](const std::string &what) {
        const size_t at = r.out.find(what);
        if (at == std::string::npos) return int64_t{0};
        std::string digits;
        for (size_t from = r.out.rfind(' ', at - 1) + 1; from < at; ++from)
            if (std::isdigit(static_cast<unsigned char>(r.out[from]))) digits += r.out[from];
        return static_cast<int64_t>(std::stoll(digits));
    };
    const int64_t added = number_before(" words to "), already = number_before(" already there"),
                  bad = number_before(" bad lines skipped");
    EXPECT_GE(added + already, entries * 95 / 100);
    EXPECT_EQ(added + already + bad, entries);
    EXPECT_GE(bad, overlong);
    EXPECT_LE(bad, overlong + 10);  // besides the long ones, only a few lines holding control characters

    const interop::RunResult named = run_words(dir.path(), {"import", real.string(), "u.d"});
    EXPECT_EQ(named.status, 1);
    EXPECT_NE(named.err.find("longer than their fields: --cut would cut them"), std::string::npos);
}

}  // namespace
