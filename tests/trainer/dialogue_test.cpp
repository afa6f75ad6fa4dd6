// The trainer's dialogue in-process: standard input comes from a script file,
// standard output is captured, and the scripted console records clears,
// pauses and key waits as markers and hands out scripted generator values.
// Tables are real files written by the tests.
#include "dialogue_fixture.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace dialogue_fixture;
using namespace testing_tables;
using namespace trainer_texts;
using scripted_console::randoms_left;
using scripted_console::script_randoms;

namespace {

// --- The menu and the program's lifecycle ---------------------------------

TEST_F(Dialogue, MissingTableGivesOnlyTheMessage) {
    EXPECT_EQ(run_program("4\n"), "Can't Open Database file \n");
    EXPECT_EQ(status_, EXIT_FAILURE);
}

TEST_F(Dialogue, QuitSeedsOnceShowsTheSignOffAndLeavesTheFile) {
    write(word_table({{"APPLE", "FRUIT"}}));
    const std::string before = table();
    EXPECT_EQ(run_program("4\n"), "<SEED>" + menu + sign_off);
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(table(), before);
}

TEST_F(Dialogue, EmptyLinesAtTheMenuAreSkipped) {
    write(word_table({}));
    EXPECT_EQ(run_program("\n\n  \t\n4\n"), "<SEED>" + menu + sign_off);
}

// Each line picks no option: the menu comes again, and nothing else happens.
TEST_F(Dialogue, InputThatPicksNoOptionRedrawsTheMenu) {
    write(word_table({{"APPLE", "FRUIT"}}));
    const std::string before = table();
    // 65540 and -65535 are 4 and 1 once cut to 16 bits; "x 1" must go as a whole line.
    for (const char *line : {"0", "5", "-1", "260", "65540", "-65535", "99999999999999999999", "abc", "+", "-", "x 1"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(run_program(std::string(line) + "\n4\n"), "<SEED>" + menu + menu + sign_off);
        EXPECT_EQ(table(), before);
        close_demo();
    }
}

// The end of input at any prompt ends the program as choice 4, with nothing
// half-entered stored.
TEST_F(Dialogue, EndOfInputAtAnyPromptEndsAsQuitting) {
    write(word_table({{"APPLE", "FRUIT"}}));
    const std::string before = table();
    const std::string apple_question = question("APPLE", {"FRUIT", "FRUIT", "FRUIT", "FRUIT", "FRUIT"});
    const struct {
        const char *input;
        std::string shown;
    } cases[] = {
        {"", menu},
        {"   \n", menu},
        {"1\n", menu + word_prompts.substr(0, word_prompts.find("\n\t\t\tEnter Meaning"))},
        {"1 apple", menu + word_prompts.substr(0, word_prompts.find("\n\t\t\tEnter Meaning"))},
        {"1\napple", menu + word_prompts},
        {"2\n", menu + count_prompt},
        {"2\n1\n", menu + count_prompt + apple_question},
        {"2\n1\njunk\n", menu + count_prompt + apple_question + answer_prompt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        script_randoms({0, 0, 0, 0, 0, 910});
        EXPECT_EQ(run_program(c.input), "<SEED>" + c.shown + sign_off);
        EXPECT_EQ(table(), before);
        close_demo();
    }
}

// --- Word entry -------------------------------------------------------------

TEST_F(Dialogue, WordEntryAppendsTheWordAndMeaningInUpperCase) {
    write(word_table({{"APPLE", "FRUIT"}}));
    EXPECT_EQ(run_program("1\nlower-Case1\nm3aning%s\n4\n"), "<SEED>" + menu + word_prompts + menu + sign_off);
    EXPECT_EQ(table(), table_bytes(word_table({{"APPLE", "FRUIT"}, {"LOWER-CASE1", "M3ANING%S"}})));
}

// A word and a meaning are whole lines: phrases keep their inner spaces, and
// nothing of one line is taken at the next prompt, the menu's included.
TEST_F(Dialogue, WordEntryTakesWholeLinesAsPhrases) {
    write(word_table({}));
    EXPECT_EQ(run_program("1\n  ice  cream \t\n\n to run\r\n1 apple\nsun\nnumber 2\n4\n"),
              "<SEED>" + menu + word_prompts + menu + word_prompts + menu + sign_off);
    EXPECT_EQ(table(), table_bytes(word_table({{"ICE  CREAM", "TO RUN"}, {"SUN", "NUMBER 2"}})));
}

TEST_F(Dialogue, WordEntryUpperCasesAccentedLettersWhateverTheLocale) {
    write(word_table({}));
    run_program("1\ngr\xC3\xBCn\ncaf\xC3\xA9 stra\xC3\x9F" "e \xC3\xA6\xC3\xB8\xC3\xA5\n4\n");
    EXPECT_EQ(table(), table_bytes(word_table({{"GR\xC3\x9CN", "CAF\xC3\x89 STRA\xC3\x9F" "E \xC3\x86\xC3\x98\xC3\x85"}})));
}

// é typed as e + U+0301 is stored as the one character, as é typed so is;
// so is a Hangul syllable typed as its letters (ᄀ + ᅡ: 가).
TEST_F(Dialogue, WordEntryStoresNormalFormC) {
    write(word_table({}));
    run_program("1\ne\xCC\x81t\xC3\xA9\n\xE1\x84\x80\xE1\x85\xA1\n4\n");
    EXPECT_EQ(table(), table_bytes(word_table({{"\xC3\x89T\xC3\x89", "\xEA\xB0\x80"}})));
}

// A character of 2, 3 and 4 bytes typed so that it meets the end of a 5-byte
// word field and of the 24-byte meaning field at each of its bytes: where it
// would be cut, it is left out whole. Latin-1 text is cut byte for byte.
TEST_F(Dialogue, WordEntryCutsAtAWholeCharacter) {
    struct Cut {
        std::string character;  // as typed
        std::string upper;      // as stored
    };
    const Cut characters[] = {{"\xC3\xBC", "\xC3\x9C"},                      // ü, Ü
                              {"\xE2\x82\xAC", "\xE2\x82\xAC"},              // €
                              {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"}};     // Deseret ew, EW
    const std::vector<int> widths{5, 24};
    for (const Cut &c : characters) {
        for (size_t before = 0; before <= c.character.size(); ++before) {
            SCOPED_TRACE(testing::Message() << c.character.size() << "-byte character, " << before
                                            << " bytes of it within the field");
            std::vector<std::string> typed, stored;
            for (const int width : widths) {
                const std::string start(static_cast<size_t>(width) - before, 'a');
                typed.push_back(start + c.character + "b");
                const bool fits = before == c.character.size();
                stored.push_back(std::string(start.size(), 'A') + (fits ? c.upper : ""));
            }
            write({.fields = {{"WORD", 'C', 5}, {"MEANING", 'C', 24}}});
            open_demo();
            run(typed[0] + "\n" + typed[1] + "\n", addrec);
            EXPECT_EQ(table(), table_bytes({.fields = {{"WORD", 'C', 5}, {"MEANING", 'C', 24}},
                                            .records = {record(widths, stored)}}));
            close_demo();
        }
    }
    write({.fields = {{"WORD", 'C', 5}, {"MEANING", 'C', 24}}});
    open_demo();
    run("grr\xFC\xFC\xFC\nx\n", addrec);
    EXPECT_EQ(table(), table_bytes({.fields = {{"WORD", 'C', 5}, {"MEANING", 'C', 24}},
                                    .records = {record(widths, {"GRR\xFC\xFC", "X"})}}));
}

TEST_F(Dialogue, WordEntryOnAnEmptyTableMakesRecordOneAndKeepsTheEndMark) {
    write(word_table({}, true));
    run_program("1\n  pear\n\n fruit 4\n");
    EXPECT_EQ(table(), table_bytes(word_table({{"PEAR", "FRUIT 4"}}, true)));
}

// A word or meaning longer than 24 keeps its first 24; the rest of that line
// is never taken as the next prompt's input.
TEST_F(Dialogue, OverlongWordsKeepTheirFirst24Characters) {
    write(word_table({}));
    const std::string output = run_program("1\nabcdefghijklmnopqrstuvwxyz0123\nABCDEFGHIJKLMNOPQRSTUVWXYZ 4\n4\n");
    EXPECT_EQ(output, "<SEED>" + menu + word_prompts + menu + sign_off);
    EXPECT_EQ(table(), table_bytes(word_table({{"ABCDEFGHIJKLMNOPQRSTUVWX", "ABCDEFGHIJKLMNOPQRSTUVWX"}})));
}

TEST_F(Dialogue, FailedAppendSaysSoAndStoresNothing) {
    write(word_table({{"APPLE", "FRUIT"}}));
    const std::string before = table();
    open_demo();
    // The table's descriptor now refuses writes, as a read-only medium would.
    const int read_only = open("data.d", O_RDONLY);
    ASSERT_GE(read_only, 0);
    ASSERT_GE(dup2(read_only, demo.handle), 0);
    close(read_only);
    EXPECT_EQ(run("pear\nfruit\n", addrec), word_prompts + "Cannot Add. Sorry!<PAUSE 1000>");
    EXPECT_EQ(db_lastrec(&demo), 1);
    EXPECT_EQ(table(), before);
}

// --- The test -------------------------------------------------------------

// Record r of three: 0 draws 1, 11000 draws 2, 32767 draws 3. 910 gives the
// order 4,3,2,1,0; 24160 is rejected; 24217 gives 0,4,1,2,3.
TEST_F(Dialogue, TestDrawsFiveRecordsThenTheOrderAndJudgesByText) {
    write(word_table({{"APPLE", "FRUIT"}, {"DOG", "animal"}, {"SUN", "STAR"}}));
    open_demo();
    script_randoms({0, 11000, 32767, 0, 11000, 0, 910,               // APPLE; its own record drawn again
                    11000, 32767, 0, 0, 32767, 24160, 24217});      // DOG
    const std::string output = run("2\n1\n3\n", test);
    EXPECT_EQ(output, count_prompt +
                          question("APPLE", {"animal", "FRUIT", "STAR", "animal", "FRUIT"}) + wait_line +
                          question("DOG", {"animal", "STAR", "STAR", "FRUIT", "FRUIT"}) + wrong("animal") + wait_line +
                          score(1, 2));
    EXPECT_EQ(randoms_left(), 0u);
}

// The meanings are compared ignoring case, accented letters included: a
// choice CAFÉ is right for a stored café.
TEST_F(Dialogue, TestJudgesAccentedMeaningsIgnoringCase) {
    write(word_table({{"COFFEE", "caf\xC3\xA9"}, {"COFFEE", "CAF\xC3\x89"}}));
    open_demo();
    script_randoms({0, 32767, 32767, 32767, 32767, 910});  // record 1, then record 2 four times
    const std::string upper = "CAF\xC3\x89", lower = "caf\xC3\xA9";
    EXPECT_EQ(run("1\n0\n", test), count_prompt + question("COFFEE", {upper, upper, upper, upper, lower}) + wait_line + score(1, 1));
}

// A word stored twice with two meanings, the two the same ignoring case (by
// full case folding: STRAßE is STRASSE): the other record's meaning is a
// right answer too; another word's is not.
struct SameWordCase {
    const char *name;
    std::string word, other_spelling;
    friend void PrintTo(const SameWordCase &c, std::ostream *os) { *os << c.name; }
};

class SameWord : public Dialogue, public testing::WithParamInterface<SameWordCase> {};

TEST_P(SameWord, TestCountsTheMeaningOfAnotherRecordOfTheSameWordRight) {
    const SameWordCase &c = GetParam();
    write(word_table({{c.word, "SHORE"}, {"DOG", "ANIMAL"}, {c.other_spelling, "money house"}}));
    open_demo();
    const std::vector<int16_t> draws{0, 32767, 11000, 11000, 11000, 910};  // the word; its other record, DOG three times; order 4,3,2,1,0
    std::vector<int16_t> both = draws;
    both.insert(both.end(), draws.begin(), draws.end());
    script_randoms(both);
    const std::string shown = question(c.word, {"ANIMAL", "ANIMAL", "ANIMAL", "money house", "SHORE"});
    EXPECT_EQ(run("2\n3\n0\n", test), count_prompt + shown + wait_line + shown + wrong("SHORE") + wait_line + score(1, 2));
    EXPECT_EQ(randoms_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Spellings, SameWord,
                         testing::Values(SameWordCase{"OtherCase", "BANK", "bank"},
                                         SameWordCase{"FullCaseFolding", "STRASSE", "stra\xC3\x9F" "e"}),
                         [](const testing::TestParamInfo<SameWordCase> &c) { return std::string(c.param.name); });

// A choice keeps at most 24 bytes of a wider field of another tool's table,
// cut before the character that would not fit whole.
TEST_F(Dialogue, ChoicesOfAWideFieldAreCutAtAWholeCharacter) {
    const std::string meaning = std::string(23, 'a') + "\xC3\xBC" + "xyz";
    write({.fields = {{"WORD", 'C', 3}, {"MEANING", 'C', 30}}, .records = {record({3, 30}, {"SUN", meaning})}});
    open_demo();
    script_randoms({0, 0, 0, 0, 0, 910});
    const std::string output = run("1\n0\n", test);
    EXPECT_NE(output.find("\t\t\t0] " + std::string(23, 'a') + " \n"), std::string::npos) << output;
    EXPECT_EQ(output.find('\xC3'), std::string::npos) << output;
}

TEST_F(Dialogue, NoQuestionsForACountOfZeroOrLess) {
    write(word_table({{"APPLE", "FRUIT"}}));
    open_demo();
    EXPECT_EQ(run("0\n", test), count_prompt + score(0, 0));
    EXPECT_EQ(run("-3\n", test), count_prompt + score(-3, -3));
}

TEST_F(Dialogue, EveryAnswerIsRightOnAOneRecordTable) {
    write(word_table({{"SUN", "star"}}));
    open_demo();
    std::vector<int16_t> draws;
    for (int k = 0; k < 5; ++k) draws.insert(draws.end(), {32767, 1, 2, 3, 4, 910});
    script_randoms(draws);
    const std::string shown = question("SUN", {"star", "star", "star", "star", "star"}) + wait_line;
    EXPECT_EQ(run("5\n0\n1\n2\n3\n4\n", test), count_prompt + shown + shown + shown + shown + shown + score(5, 5));
}

// Anything but a number in range shows the same prompt again.
TEST_F(Dialogue, NumberPromptsAskAgainAfterOtherInput) {
    write(word_table({{"SUN", "STAR"}}));
    open_demo();
    script_randoms({0, 0, 0, 0, 0, 910});
    const std::string output = run("many\n70000\n1\n5\n-1\nx 3\n99999999999\n0\n", test);
    EXPECT_EQ(output, count_prompt + count_prompt + count_prompt +
                          question("SUN", {"STAR", "STAR", "STAR", "STAR", "STAR"}) + answer_prompt + answer_prompt +
                          answer_prompt + answer_prompt + wait_line + score(1, 1));
}

TEST_F(Dialogue, TestOnAnEmptyTableSaysHowToAddAWord) {
    write(word_table({}));
    EXPECT_EQ(run_program("2\n4\n"), "<SEED>" + menu + no_words + menu + sign_off);
}

// Which record a generator value draws: the question's word is its number.
// Up to 32767 records the formula is the 32-bit one; beyond, the whole table.
TEST_F(Dialogue, DrawsSpreadOverTheWholeTable) {
    const struct {
        int32_t count;
        int16_t r;
        int32_t drawn;
    } cases[] = {
        {1, 32767, 1},         {3, 10922, 1},         {3, 10923, 2},       {3, 32767, 3},
        {32767, 0, 1},         {32767, 2, 2},         {32767, 32767, 32767}, {40000, 16384, 20001},
        {40000, 32767, 39999}, {65537, 32767, 65535}, {65537, 1, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " records, r = " << c.r);
        TableSpec spec{.fields = {{"WORD", 'C', 6}, {"MEANING", 'C', 1}}};
        for (int32_t n = 1; n <= c.count; ++n) spec.records.push_back(record({6, 1}, {std::to_string(n), "M"}));
        write(spec);
        open_demo();
        script_randoms({c.r, 0, 0, 0, 0, 910});
        std::string drawn = std::to_string(c.drawn);
        drawn.resize(6, ' ');
        EXPECT_EQ(run("1\n0\n", test).find("<CLEAR>\n\n\t\t\t" + drawn + "\n"), count_prompt.size());
        close_demo();
    }
}

// --- The word list ----------------------------------------------------------

TEST_F(Dialogue, ListShowsEveryFieldOfEveryRecordWithTwoSpacesAfterEach) {
    const std::vector<int> widths{5, 6, 3};
    write({.fields = {{"WORD", 'C', 5}, {"MEANING", 'C', 6}, {"NOTE", 'C', 3}},
           .records = {record(widths, {"APPLE", "FRUIT", "50%"}), record(widths, {"OLD", "GONE", "%s"}, '*')}});
    open_demo();
    EXPECT_EQ(run("", BROWSE), list_heading_screen("<CLEAR>") +
                               "APPLE  FRUIT   50%  \n<PAUSE 300>"
                               "OLD    GONE    %s   \n<PAUSE 300>"
                               "Press a Key...<KEY WAIT>");
}

// Each field takes as many columns as it has bytes, whatever characters it
// holds: of several bytes, two columns wide, combining, or control
// characters shown as "?"; latin-1 bytes count one column each.
TEST_F(Dialogue, ListKeepsItsColumnsWhateverTheCharacters) {
    write(word_table({{"GR\xC3\x9CN", "GREEN"},
                      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "JAPANESE"},  // 日本語
                      {"CAFE\xCC\x81", "COFFEE"},                                // É as E and a combining acute
                      {"\xE2\x82\xAC", "EURO \xF0\x9F\x92\xB6"},                // €, and a wide banknote
                      {"CAF\xC9", "COFFEE"},                                      // latin-1
                      {"A\x1b[2JB", "M\xC2\x9BN"}}));                             // ESC, and the C1 character U+009B
    open_demo();
    const auto row = [](const std::string &word, size_t word_spaces, const std::string &meaning, size_t meaning_spaces) {
        return word + std::string(word_spaces, ' ') + "  " + meaning + std::string(meaning_spaces, ' ') + "  \n<PAUSE 300>";
    };
    EXPECT_EQ(run("", BROWSE), list_heading_screen("<CLEAR>") +
                               row("GR\xC3\x9CN", 20, "GREEN", 19) +
                               row("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 18, "JAPANESE", 16) +
                               row("CAFE\xCC\x81", 20, "COFFEE", 18) +
                               row("\xE2\x82\xAC", 23, "EURO \xF0\x9F\x92\xB6", 17) +
                               row("CAF\xC9", 20, "COFFEE", 18) +
                               row("A?[2JB", 18, "M?N", 21) +
                               "Press a Key...<KEY WAIT>");
}

TEST_F(Dialogue, ListOfAnEmptyTableIsTheHeadingAndTheWait) {
    write(word_table({}));
    open_demo();
    EXPECT_EQ(run("", BROWSE), list_heading_screen("<CLEAR>") + "Press a Key...<KEY WAIT>");
}

// Counted records whose place lies past offset 2^31 - 1 load as any other:
// the list goes on to the table's last record.
TEST_F(Dialogue, ListGoesOnPastTheLargest32BitOffset) {
    constexpr int record_width = 32767;  // the flag byte and one field of 254 + 256 * 127 bytes
    write({.fields = {{"WORD", 'C', 254, 127}}, .records = {}, .end_mark = true, .count = 70000});
    open_demo();
    ASSERT_GT(demo.head.data_off + int64_t{69999} * record_width, int64_t{INT32_MAX});
    const int64_t last_loadable = 70000;
    const std::string output = run("", BROWSE);
    const std::string row = std::string(255, ' ') + "  \n<PAUSE 300>";
    ASSERT_EQ(output.size(), list_heading_screen("<CLEAR>").size() + static_cast<size_t>(last_loadable) * row.size() +
                                 std::string("Press a Key...<KEY WAIT>").size());
    EXPECT_EQ(output.substr(output.size() - row.size() - 24), row + "Press a Key...<KEY WAIT>");
}

TEST_F(Dialogue, EachListingStartsAtRecordOneAndShowsANewWordLast) {
    write(word_table({{"APPLE", "FRUIT"}}));
    const std::string heading = list_heading_screen("<CLEAR>");
    const std::string apple = list_row("APPLE", "FRUIT") + "<PAUSE 300>";
    const std::string pear = list_row("PEAR", "FRUIT") + "<PAUSE 300>";
    const std::string key = "Press a Key...<KEY WAIT>";
    EXPECT_EQ(run_program("3\n3\n1\npear\nfruit\n3\n4\n"),
              "<SEED>" + menu + heading + apple + key + menu + heading + apple + key + menu + word_prompts + menu +
                  heading + apple + pear + key + menu + sign_off);
}

}  // namespace
