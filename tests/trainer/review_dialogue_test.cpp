// Review mode's test in-process, on the scripted console and a fixed clock
// (TRAINER_TODAY): which words are asked and in what order, which choices
// they get and how the generator's values place them, the reverse
// direction, fewer than five choices, and the log's records after the
// answers, read back through the review log's calls.
#include "dialogue_fixture.h"
#include "test_support/logged_answers.h"

#include "clock.h"
#include "log.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace dialogue_fixture;
using namespace logged_answers;
using namespace testing_tables;
using namespace trainer_texts;
using review::Direction;
using scripted_console::randoms_left;
using scripted_console::script_randoms;

namespace {

constexpr review::Day today = 20812;     // 2026-12-25
constexpr int32_t ten_o_clock = 36000;  // the second of the day TRAINER_TODAY gives
constexpr Direction W = Direction::word_to_meaning;
constexpr Direction M = Direction::meaning_to_word;

const std::string log_name = "data.log.d";

// Five choices in the slots right, then the wrong ones as drawn, shown in
// the order the generator value 910 gives: 4, 3, 2, 1, 0.
std::vector<std::string> shown_by_910(const std::vector<std::string> &slots) {
    return {slots.rbegin(), slots.rend()};
}

std::string nothing_due(const std::string &next) {
    return "\t\t\tNothing is due today: the next word is due on " + next + ".\n<PAUSE 1500>";
}

// Every wrong choice drawn at the first candidate left (value 0), then the
// order 910: the values of one question of five choices.
const std::vector<int16_t> first_candidates = {0, 0, 0, 0, 910};

std::vector<int16_t> repeated(const std::vector<int16_t> &values, int times) {
    std::vector<int16_t> all;
    for (int k = 0; k < times; ++k) all.insert(all.end(), values.begin(), values.end());
    return all;
}

class ReviewDialogue : public Dialogue {
protected:
    void SetUp() override {
        Dialogue::SetUp();
        setenv(review::clock_variable, "2026-12-25T10:00:00", 1);
    }
    void TearDown() override {
        unsetenv(review::clock_variable);
        Dialogue::TearDown();
    }

    static void write_log(const std::vector<Kept> &answers) {
        auto log = review::ReviewLog::open_or_create(log_name, 24, 24);
        ASSERT_NE(log, nullptr);
        append_all(*log, answers);
    }

    static std::vector<Kept> logged() {
        auto log = review::ReviewLog::open_to_read(log_name);
        EXPECT_NE(log, nullptr) << "no log";
        return log == nullptr ? std::vector<Kept>{} : read_all(*log);
    }

    std::string review(const std::string &input) { return run_program(input, TestKind::review); }
    std::string reverse(const std::string &input) { return run_program(input, TestKind::review_reverse); }
};

const Words six_words = {{"APPLE", "FRUIT"}, {"DOG", "ANIMAL"}, {"SUN", "STAR"},
                         {"ROSE", "FLOWER"}, {"OAK", "TREE"},   {"CAR", "VEHICLE"}};

// The recall of each due word today: SUN 0.668 (right 30 days ago), APPLE
// 0.766 (wrong yesterday), DOG 0.910 (right two days ago). ROSE (right
// yesterday) is not due; OAK, asked the other way only, and CAR are new.
// Once each is answered, nothing is due until tomorrow.
TEST_F(ReviewDialogue, AsksTheDueWordsByLowestRecallThenTheNewOnesAndLogsEachAnswer) {
    write(word_table(six_words));
    const std::vector<Kept> before = {{"SUN", "STAR", today - 30, 0, W, true},   {"DOG", "ANIMAL", today - 2, 0, W, true},
                                      {"APPLE", "FRUIT", today - 1, 0, W, false}, {"ROSE", "FLOWER", today - 1, 0, W, true},
                                      {"OAK", "TREE", today - 5, 0, M, true}};
    write_log(before);
    script_randoms(repeated(first_candidates, 5));
    const std::string output = review("2\n10\n4\n0\n4\n4\n3\n2\n4\n");
    EXPECT_EQ(output, "<SEED>" + menu + count_prompt +
                          question("SUN", shown_by_910({"STAR", "FRUIT", "ANIMAL", "FLOWER", "TREE"})) + wait_line +
                          question("APPLE", shown_by_910({"FRUIT", "ANIMAL", "STAR", "FLOWER", "TREE"})) +
                          wrong("FRUIT") + wait_line +
                          question("DOG", shown_by_910({"ANIMAL", "FRUIT", "STAR", "FLOWER", "TREE"})) + wait_line +
                          question("OAK", shown_by_910({"TREE", "FRUIT", "ANIMAL", "STAR", "FLOWER"})) + wait_line +
                          question("CAR", shown_by_910({"VEHICLE", "FRUIT", "ANIMAL", "STAR", "FLOWER"})) +
                          wrong("VEHICLE") + wait_line + score(3, 5) + menu + nothing_due("2026-12-26") + menu + sign_off);
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(randoms_left(), 0u);
    std::vector<Kept> after = before;
    for (const auto &[word, meaning, right] : {std::tuple{"SUN", "STAR", true}, {"APPLE", "FRUIT", false},
                                                {"DOG", "ANIMAL", true}, {"OAK", "TREE", true}, {"CAR", "VEHICLE", false}})
        after.push_back({word, meaning, today, ten_o_clock, W, right});
    EXPECT_EQ(logged(), after);
}

// The wrong choices leave out the right meaning (SHORE, and shore of
// another word), every meaning of the asked word (BANK is held twice) and
// a second copy of one (fruit beside FRUIT). Each is drawn among the
// candidates left, at place r * left div 32768. A word held twice is asked
// once a test; the next test asks its other meaning.
TEST_F(ReviewDialogue, WrongChoicesAllDifferAndNoneIsRightForTheAskedWord) {
    write(word_table({{"BANK", "SHORE"}, {"bank", "money house"}, {"RIVER", "shore"}, {"APPLE", "FRUIT"},
                      {"PEAR", "fruit"}, {"SUN", "STAR"}, {"MOON", "SATELLITE"}, {"DOG", "ANIMAL"}}));
    // BANK: of FRUIT, STAR, SATELLITE, ANIMAL, the last (32767 of 4), then
    // the first of three, the second of two, the one left. RIVER: 24160 is
    // no order; 24217 gives 0, 4, 1, 2, 3.
    script_randoms({32767, 0, 16384, 0, 910, 0, 0, 0, 0, 24160, 24217, 0, 0, 0, 0, 910});
    const std::string output = review("2\n2\n0\n0\n2\n1\n4\n4\n");
    EXPECT_EQ(output, "<SEED>" + menu + count_prompt +
                          question("BANK", shown_by_910({"SHORE", "ANIMAL", "FRUIT", "SATELLITE", "STAR"})) +
                          wrong("SHORE") + wait_line +
                          question("RIVER", {"shore", "SATELLITE", "money house", "FRUIT", "STAR"}) + wait_line + score(1, 2) +
                          menu + count_prompt +
                          question("bank", shown_by_910({"money house", "FRUIT", "STAR", "SATELLITE", "ANIMAL"})) +
                          wait_line + score(1, 1) + menu + sign_off);
    EXPECT_EQ(randoms_left(), 0u);
    EXPECT_EQ(logged(), (std::vector<Kept>{{"BANK", "SHORE", today, ten_o_clock, W, false},
                                           {"RIVER", "shore", today, ten_o_clock, W, true},
                                           {"bank", "money house", today, ten_o_clock, W, true}}));
}

// In reverse the meaning is asked and the words are the choices: none of a
// record with the same meaning (CAT for animal), each word once (dog and
// DOG). Fewer than five choices get a prompt naming them, and the right one
// stands at place r * count div 32768 of the value drawn after the wrong ones.
TEST_F(ReviewDialogue, ReverseAsksTheMeaningsAmongTheirChoicesOfWords) {
    write(word_table({{"DOG", "ANIMAL"}, {"CAT", "animal"}, {"SUN", "STAR"}, {"dog", "PET"}, {"OAK", "TREE"}}));
    script_randoms({0, 0, 32767,            // ANIMAL: SUN, OAK; DOG last of three
                    0, 0, 0, 0,             // STAR: DOG, CAT, OAK; SUN first
                    0, 0, 0, 16384,         // PET: CAT, SUN, OAK; dog third of four
                    0, 0, 0, 8192});        // TREE: DOG, CAT, SUN; OAK second
    const std::string output = reverse("2\n10\n3\n2\n1\n3\n1\n4\n");
    EXPECT_EQ(output, "<SEED>" + menu + count_prompt + question("ANIMAL", {"SUN", "OAK", "DOG"}) +
                          "\t\t\tEnter Answer 0,1,2 : " + wait_line + question("STAR", {"SUN", "DOG", "CAT", "OAK"}) +
                          wrong("SUN") + wait_line + question("PET", {"CAT", "SUN", "dog", "OAK"}) + wrong("DOG") + wait_line +
                          question("TREE", {"DOG", "OAK", "CAT", "SUN"}) + wait_line + score(2, 4) + menu + sign_off);
    EXPECT_EQ(randoms_left(), 0u);
    EXPECT_EQ(logged(), (std::vector<Kept>{{"DOG", "ANIMAL", today, ten_o_clock, M, true},
                                           {"SUN", "STAR", today, ten_o_clock, M, false},
                                           {"dog", "PET", today, ten_o_clock, M, false},
                                           {"OAK", "TREE", today, ten_o_clock, M, true}}));
}

// One word: one choice, and a count beyond the words asks those there are.
TEST_F(ReviewDialogue, AOneWordTableAsksItWithItsOneChoice) {
    write(word_table({{"SUN", "STAR"}}));
    script_randoms({20000});  // the order of one choice
    EXPECT_EQ(review("2\n3\n1\n0\n4\n"), "<SEED>" + menu + count_prompt + question("SUN", {"STAR"}) +
                                             "\t\t\tEnter Answer 0 : " + wait_line + score(1, 1) + menu + sign_off);
    EXPECT_EQ(logged(), (std::vector<Kept>{{"SUN", "STAR", today, ten_o_clock, W, true}}));
}

TEST_F(ReviewDialogue, ACountOfZeroOrLessAsksNothingAndScoresAsTheTestOfRandomWords) {
    for (const int count : {0, -3}) {
        SCOPED_TRACE(count);
        write(word_table({{"SUN", "STAR"}}));
        EXPECT_EQ(review("2\n" + std::to_string(count) + "\n4\n"),
                  "<SEED>" + menu + count_prompt + score(count, count) + menu + sign_off);
        EXPECT_TRUE(logged().empty());
        close_demo();
    }
}

TEST_F(ReviewDialogue, AnEmptyTableSaysHowToAddAWord) {
    write(word_table({}));
    EXPECT_EQ(review("2\n4\n"), "<SEED>" + menu + no_words + menu + sign_off);
    EXPECT_TRUE(logged().empty());
}

// A word entered in review mode is new at the next test, while the others
// wait for their day.
TEST_F(ReviewDialogue, AWordEnteredMeanwhileIsAskedAtTheNextTest) {
    write(word_table({{"APPLE", "FRUIT"}, {"DOG", "ANIMAL"}}));
    write_log({{"APPLE", "FRUIT", today - 1, 0, W, true}, {"DOG", "ANIMAL", today - 1, 0, W, true}});
    script_randoms({0, 0, 0});
    EXPECT_EQ(review("2\n1\nkiwi\ngreen fruit\n2\n5\n0\n4\n"),
              "<SEED>" + menu + nothing_due("2026-12-26") + menu + word_prompts + menu + count_prompt +
                  question("KIWI", {"GREEN FRUIT", "FRUIT", "ANIMAL"}) + wait_line + score(1, 1) + menu + sign_off);
    EXPECT_EQ(logged().back(), (Kept{"KIWI", "GREEN FRUIT", today, ten_o_clock, W, true}));
}

// A log made here has the table's widths; one made narrower by another
// tool keeps texts cut (at a whole character, the spaces the cut leaves
// dropped), and the words still find their answers in it at the next start.
TEST_F(ReviewDialogue, TheLogKeepsTheTablesWidthsAndANarrowerLogStillMatchesItsWords) {
    const std::vector<FieldSpec> fields = {{"WORD", 'C', 30}, {"MEANING", 'C', 10}};
    write({.fields = fields, .records = {record({30, 10}, {"ELEPHANT", "ICE CREAM"})}});
    script_randoms({0});
    review("2\n1\n0\n4\n");
    DBF made{};
    ASSERT_EQ(db_open(log_name.c_str(), &made), &made);
    DBF_FIELD_INFO word{}, meaning{};
    ASSERT_EQ(db_field(&made, 0, &word), 0);
    ASSERT_EQ(db_field(&made, 1, &meaning), 0);
    EXPECT_EQ(word.width, 30);
    EXPECT_EQ(meaning.width, 10);
    ASSERT_EQ(db_close(&made), 0);
    close_demo();

    std::filesystem::remove(log_name);
    DBF narrow{};
    const DBF_FIELD narrow_fields[] = {{"WORD", 'C', 5, 0},  {"MEANING", 'C', 4, 0},   {"DATE", 'D', 8, 0},
                                       {"TIME", 'N', 5, 0}, {"DIRECTION", 'C', 1, 0}, {"RIGHT", 'L', 1, 0}};
    ASSERT_EQ(db_create(log_name.c_str(), narrow_fields, 6, &narrow), &narrow);
    ASSERT_EQ(db_close(&narrow), 0);
    script_randoms({0});
    review("2\n1\n0\n4\n");
    close_demo();
    EXPECT_EQ(logged(), (std::vector<Kept>{{"ELEPH", "ICE", today, ten_o_clock, W, true}}));
    EXPECT_EQ(review("2\n4\n"), "<SEED>" + menu + nothing_due("2026-12-27") + menu + sign_off);
}

// A table in cp850 (its language-driver byte 0x02): ÉTÉ is été in upper
// case only as Unicode sees it, so it is the same word, whose meaning is no
// wrong choice for it and which is asked once; the log keeps the texts in the
// table's bytes, so that they match the table's records.
TEST_F(ReviewDialogue, ACp850TableIsGroupedAsUnicodeAndLoggedInItsBytes) {
    write(word_table({{"\x82t\x82", "saison"}, {"\x90T\x90", "summer"}, {"MER", "sea"}}), 0x02);
    script_randoms({0, 0,      // été: its one wrong choice, the right one first
                    0, 0, 0});  // MER: two wrong ones, the right one first
    const std::string output = review("2\n9\n0\n2\n4\n");
    EXPECT_EQ(output, "<SEED>" + menu + count_prompt +
                          question("\xC3\xA9t\xC3\xA9", {"saison", "sea"}, pad24_characters) + wait_line +
                          question("MER", {"sea", "saison", "summer"}, pad24_characters) + wrong("SEA") + wait_line +
                          score(1, 2) + menu + sign_off);
    EXPECT_EQ(randoms_left(), 0u);
    EXPECT_EQ(logged(), (std::vector<Kept>{{"\x82t\x82", "saison", today, ten_o_clock, W, true},
                                           {"MER", "sea", today, ten_o_clock, W, false}}));
}

// STRAßE is STRASSE ignoring case by full case folding: one word, asked
// once, whose other meaning is no wrong choice for it.
TEST_F(ReviewDialogue, WordsTheSameByFullCaseFoldingAreOneWord) {
    write(word_table({{"STRASSE", "street"}, {"stra\xC3\x9F" "e", "road"}, {"MER", "sea"}}));
    script_randoms({0, 0,      // STRASSE: its one wrong choice, the right one first
                    0, 0, 0});  // MER: two wrong ones, the right one first
    const std::string output = review("2\n9\n0\n2\n4\n");
    EXPECT_EQ(output, "<SEED>" + menu + count_prompt + question("STRASSE", {"street", "sea"}, pad24_characters) +
                          wait_line + question("MER", {"sea", "street", "road"}, pad24_characters) + wrong("SEA") +
                          wait_line + score(1, 2) + menu + sign_off);
    EXPECT_EQ(randoms_left(), 0u);
}

struct BadLogCase {
    const char *name;
    std::string bytes;
    std::string why;
    friend void PrintTo(const BadLogCase &c, std::ostream *os) { *os << c.name; }
};

class BadLog : public ReviewDialogue, public testing::WithParamInterface<BadLogCase> {};

// A log that cannot be used stops review mode before the menu, with status
// 1, and stays as it was.
TEST_P(BadLog, StopsReviewModeBeforeTheMenu) {
    write(word_table({{"SUN", "STAR"}}));
    write_file(dir() / log_name, GetParam().bytes);
    EXPECT_EQ(review("2\n1\n0\n4\n"), "\n\t\t\tReview mode stops: data.log.d: " + GetParam().why + "\n");
    EXPECT_EQ(status_, EXIT_FAILURE);
    EXPECT_EQ(read_file(dir() / log_name), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Logs, BadLog,
    testing::Values(BadLogCase{"NotATable", "not a table",
                               "not a dBASE III table (the file ends inside its 32-byte header)"},
                    BadLogCase{"AWordTable", table_bytes(word_table({{"SUN", "STAR"}})),
                               "not a review log (no field DATE, no field TIME, no field DIRECTION, no field RIGHT)"}),
    [](const testing::TestParamInfo<BadLogCase> &c) { return std::string(c.param.name); });

}  // namespace
