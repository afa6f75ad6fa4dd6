// Review mode's test in-process, on the scripted console and a fixed clock
// (TRAINER_TODAY): which words are asked and in what order, which choices
// they get and how the generator's values place them, the reverse
// direction, fewer than five choices, and the log's records after the
// answers, read back through the review log's calls.
#include "dialogue_fixture.h"
#include "test_support/logged_answers.h"

#include "clock.h"
#include "log.h"
#include "settings.h"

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

// What a test may ask: "2 words due today, 1 new word".
std::string waiting(int due, int fresh) {
    return "\t\t\t" + std::to_string(due) + (due == 1 ? " word" : " words") + " due today, " + std::to_string(fresh) +
           (fresh == 1 ? " new word" : " new words") + "\n";
}

// Nothing due and nothing new: when the next words are due, and the offer
// to review them ahead of time.
std::string nothing_due(int words, const std::string &next) {
    return "\t\t\tNothing is due today; the next " + std::to_string(words) + (words == 1 ? " word is" : " words are") +
           " due on " + next + ".\n\t\t\tReview the words due soonest now, ahead of time (y/n) : ";
}

// Every wrong choice drawn at the first candidate left (value 0), then the
// order 910: the values of one question of five choices.
const std::vector<int16_t> first_candidates = {0, 0, 0, 0, 910};

std::vector<int16_t> repeated(const std::vector<int16_t> &values, int times) {
    std::vector<int16_t> all;
    for (int k = 0; k < times; ++k) all.insert(all.end(), values.begin(), values.end());
    return all;
}

// Each pair answered right ten days ago in `direction`: due today, all with
// one recall, so asked in table order, and a right pick taken for recall.
std::vector<Kept> known(const Words &words, Direction direction = W) {
    std::vector<Kept> answers;
    for (const auto &[word, meaning] : words) answers.push_back({word, meaning, today - 10, 0, direction, true});
    return answers;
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
// A correction waits for Enter. APPLE and CAR, answered wrong, and OAK,
// picked right but never asked before (a guess, as far as anyone knows),
// are asked again later in the test, after three others or at its end; so
// each is logged twice. Then nothing is due until tomorrow.
TEST_F(ReviewDialogue, AsksTheDueWordsByLowestRecallThenTheNewOnesAndLogsEachAnswer) {
    write(word_table(six_words));
    const std::vector<Kept> before = {{"SUN", "STAR", today - 30, 0, W, true},   {"DOG", "ANIMAL", today - 2, 0, W, true},
                                      {"APPLE", "FRUIT", today - 1, 0, W, false}, {"ROSE", "FLOWER", today - 1, 0, W, true},
                                      {"OAK", "TREE", today - 5, 0, M, true}};
    write_log(before);
    script_randoms(repeated(first_candidates, 8));
    const std::string output = review("2\n10\n4\n0\n\n4\n4\n3\n\n4\n4\n4\n2\nn\n4\n");
    const std::string apple = question("APPLE", shown_by_910({"FRUIT", "ANIMAL", "STAR", "FLOWER", "TREE"}));
    const std::string oak = question("OAK", shown_by_910({"TREE", "FRUIT", "ANIMAL", "STAR", "FLOWER"}));
    const std::string car = question("CAR", shown_by_910({"VEHICLE", "FRUIT", "ANIMAL", "STAR", "FLOWER"}));
    EXPECT_EQ(output, "<SEED>" + menu + waiting(3, 2) + count_prompt +
                          question("SUN", shown_by_910({"STAR", "FRUIT", "ANIMAL", "FLOWER", "TREE"})) + wait_line + apple +
                          wrong("FRUIT") + enter_wait +
                          question("DOG", shown_by_910({"ANIMAL", "FRUIT", "STAR", "FLOWER", "TREE"})) + wait_line + oak +
                          wait_line + car + wrong("VEHICLE") + enter_wait + apple + wait_line + oak + wait_line + car +
                          wait_line + score(6, 8) + menu + nothing_due(4, "2026-12-26") + menu + sign_off);
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(randoms_left(), 0u);
    std::vector<Kept> after = before;
    for (const auto &[word, meaning, right, grade] :
         {std::tuple{"SUN", "STAR", true, 3}, {"APPLE", "FRUIT", false, 1}, {"DOG", "ANIMAL", true, 3}, {"OAK", "TREE", true, 1},
          {"CAR", "VEHICLE", false, 1}, {"APPLE", "FRUIT", true, 3}, {"OAK", "TREE", true, 3}, {"CAR", "VEHICLE", true, 3}})
        after.push_back({word, meaning, today, ten_o_clock, W, right, grade});
    EXPECT_EQ(logged(), after);
}

// Nothing due and no new word: the words due soonest may be reviewed ahead
// of time, soonest first, and are logged so. A yes or no is asked again
// after anything else.
TEST_F(ReviewDialogue, NothingDueOffersAReviewAheadOfTime) {
    write(word_table({{"APPLE", "FRUIT"}, {"DOG", "ANIMAL"}, {"SUN", "STAR"}}));
    // SUN (right yesterday) and APPLE (wrong this morning) are due tomorrow,
    // SUN's recall the lower; DOG (right this morning) the day after.
    write_log({{"SUN", "STAR", today - 1, 0, W, true}, {"APPLE", "FRUIT", today, 0, W, false}, {"DOG", "ANIMAL", today, 0, W, true}});
    script_randoms({0, 0, 0, 0, 0, 0});
    const std::string output = review("2\nmaybe\ny\n2\n0\n0\n4\n");
    EXPECT_EQ(output, "<SEED>" + menu + nothing_due(2, "2026-12-26") +
                          "\t\t\tReview the words due soonest now, ahead of time (y/n) : " + "\t\t\t3 words ahead of time\n" +
                          count_prompt + question("SUN", {"STAR", "FRUIT", "ANIMAL"}) + wait_line +
                          question("APPLE", {"FRUIT", "ANIMAL", "STAR"}) + wait_line + score(2, 2) + menu + sign_off);
    const std::vector<Kept> log = logged();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[3], (Kept{"SUN", "STAR", today, ten_o_clock, W, true, 3, 3, true}));
    EXPECT_EQ(log[4], (Kept{"APPLE", "FRUIT", today, ten_o_clock, W, true, 3, 3, true}));
}

// The wrong choices leave out the right meaning (SHORE, and shore of
// another word), every meaning of the asked word (BANK is held twice) and
// a second copy of one (fruit beside FRUIT). Each is drawn among the
// candidates left, at place r * left div 32768. A word held twice is asked
// once a test; the next test asks its other meaning.
TEST_F(ReviewDialogue, WrongChoicesAllDifferAndNoneIsRightForTheAskedWord) {
    const Words words = {{"BANK", "SHORE"}, {"bank", "money house"}, {"RIVER", "shore"}, {"APPLE", "FRUIT"},
                         {"PEAR", "fruit"},  {"SUN", "STAR"},         {"MOON", "SATELLITE"}, {"DOG", "ANIMAL"}};
    write(word_table(words));
    const std::vector<Kept> before = known(words);
    write_log(before);
    // BANK: of FRUIT, STAR, SATELLITE, ANIMAL, the last (32767 of 4), then
    // the first of three, the second of two, the one left. RIVER: 24160 is
    // no order; 24217 gives 0, 4, 1, 2, 3. BANK again, answered wrong.
    script_randoms({32767, 0, 16384, 0, 910, 0, 0, 0, 0, 24160, 24217, 0, 0, 0, 0, 910, 0, 0, 0, 0, 910});
    const std::string output = review("2\n2\n0\n\n0\n4\n2\n1\n4\n4\n");
    EXPECT_EQ(output, "<SEED>" + menu + waiting(7, 0) + count_prompt +
                          question("BANK", shown_by_910({"SHORE", "ANIMAL", "FRUIT", "SATELLITE", "STAR"})) +
                          wrong("SHORE") + enter_wait +
                          question("RIVER", {"shore", "SATELLITE", "money house", "FRUIT", "STAR"}) + wait_line +
                          question("BANK", shown_by_910({"SHORE", "FRUIT", "STAR", "SATELLITE", "ANIMAL"})) + wait_line +
                          score(2, 3) + menu + waiting(6, 0) + count_prompt +
                          question("bank", shown_by_910({"money house", "FRUIT", "STAR", "SATELLITE", "ANIMAL"})) +
                          wait_line + score(1, 1) + menu + sign_off);
    EXPECT_EQ(randoms_left(), 0u);
    std::vector<Kept> after = before;
    after.insert(after.end(), {{"BANK", "SHORE", today, ten_o_clock, W, false},
                               {"RIVER", "shore", today, ten_o_clock, W, true},
                               {"BANK", "SHORE", today, ten_o_clock, W, true},
                               {"bank", "money house", today, ten_o_clock, W, true}});
    EXPECT_EQ(logged(), after);
}

// In reverse the meaning is asked and the words are the choices: none of a
// record with the same meaning (CAT for animal), each word once (dog and
// DOG). Fewer than five choices get a prompt naming them, and the right one
// stands at place r * count div 32768 of the value drawn after the wrong ones.
TEST_F(ReviewDialogue, ReverseAsksTheMeaningsAmongTheirChoicesOfWords) {
    const Words words = {{"DOG", "ANIMAL"}, {"CAT", "animal"}, {"SUN", "STAR"}, {"dog", "PET"}, {"OAK", "TREE"}};
    write(word_table(words));
    const std::vector<Kept> before = known(words, M);
    write_log(before);
    script_randoms({0, 0, 32767,            // ANIMAL: SUN, OAK; DOG last of three
                    0, 0, 0, 0,             // STAR: DOG, CAT, OAK; SUN first
                    0, 0, 0, 16384,         // PET: CAT, SUN, OAK; dog third of four
                    0, 0, 0, 8192,          // TREE: DOG, CAT, SUN; OAK second
                    0, 0, 0, 0,             // STAR again; SUN first
                    0, 0, 0, 0});           // PET again; dog first
    const std::string output = reverse("2\n10\n3\n2\n1\n\n3\n\n1\n0\n0\n4\n");
    EXPECT_EQ(output, "<SEED>" + menu + waiting(4, 0) + count_prompt + question("ANIMAL", {"SUN", "OAK", "DOG"}) +
                          "\t\t\tEnter Answer 0,1,2 : " + wait_line + question("STAR", {"SUN", "DOG", "CAT", "OAK"}) +
                          wrong("SUN") + enter_wait + question("PET", {"CAT", "SUN", "dog", "OAK"}) + wrong("dog") + enter_wait +
                          question("TREE", {"DOG", "OAK", "CAT", "SUN"}) + wait_line +
                          question("STAR", {"SUN", "DOG", "CAT", "OAK"}) + wait_line +
                          question("PET", {"dog", "CAT", "SUN", "OAK"}) + wait_line + score(4, 6) + menu + sign_off);
    EXPECT_EQ(randoms_left(), 0u);
    std::vector<Kept> after = before;
    after.insert(after.end(), {{"DOG", "ANIMAL", today, ten_o_clock, M, true, 0, 3},
                               {"SUN", "STAR", today, ten_o_clock, M, false, 0, 4},
                               {"dog", "PET", today, ten_o_clock, M, false, 0, 4},
                               {"OAK", "TREE", today, ten_o_clock, M, true, 0, 4},
                               {"SUN", "STAR", today, ten_o_clock, M, true, 0, 4},
                               {"dog", "PET", today, ten_o_clock, M, true, 0, 4}});
    EXPECT_EQ(logged(), after);
}

// One word: one choice, and a count beyond the words asks those there are.
TEST_F(ReviewDialogue, AOneWordTableAsksItWithItsOneChoice) {
    write(word_table({{"SUN", "STAR"}}));
    script_randoms({20000});  // the order of one choice
    write_log(known({{"SUN", "STAR"}}));
    EXPECT_EQ(review("2\n3\n1\n0\n4\n"), "<SEED>" + menu + waiting(1, 0) + count_prompt + question("SUN", {"STAR"}) +
                                             "\t\t\tEnter Answer 0 : " + wait_line + score(1, 1) + menu + sign_off);
    EXPECT_EQ(logged().back(), (Kept{"SUN", "STAR", today, ten_o_clock, W, true, 3, 1}));
}

// Unlike the test of random words, no score screen and no wait.
TEST_F(ReviewDialogue, ACountOfZeroOrLessGoesBackToTheMenu) {
    for (const int count : {0, -3}) {
        SCOPED_TRACE(count);
        write(word_table({{"SUN", "STAR"}}));
        EXPECT_EQ(review("2\n" + std::to_string(count) + "\n4\n"),
                  "<SEED>" + menu + waiting(0, 1) + count_prompt + menu + sign_off);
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
    script_randoms({0, 0, 0, 0, 0, 0});
    const std::string kiwi = question("KIWI", {"GREEN FRUIT", "FRUIT", "ANIMAL"});
    EXPECT_EQ(review("2\nn\n1\nkiwi\ngreen fruit\n2\n5\n0\n0\n4\n"),
              "<SEED>" + menu + nothing_due(2, "2026-12-26") + menu + word_prompts + menu + waiting(0, 1) + count_prompt +
                  kiwi + wait_line + kiwi + wait_line + score(2, 2) + menu + sign_off);
    EXPECT_EQ(logged().back(), (Kept{"KIWI", "GREEN FRUIT", today, ten_o_clock, W, true, 3, 3}));
}

std::string as_is(std::string text) { return text; }

// Fields wider than 24 bytes: review mode shows the question, the choices
// and the right answer whole (a short text filled to the screens' 24
// columns), and its word entry keeps texts up to the field's width, where
// the menu's word entry keeps 24 bytes.
TEST_F(ReviewDialogue, WideFieldsAreShownAndEnteredWhole) {
    const std::string word = "A WORD LONGER THAN TWENTY-FOUR BYTES", meaning = "ITS MEANING, LONGER STILL THAN THAT ONE";
    write({.fields = {{"WORD", 'C', 60}, {"MEANING", 'C', 60}},
           .records = {record({60, 60}, {word, meaning}), record({60, 60}, {"SUN", "STAR"})}});
    // The right choice drawn to place 1 of 2; the answer 0 is wrong, and the
    // word is asked again, its right choice drawn to place 0.
    script_randoms({0, 20000, 0, 0});
    EXPECT_EQ(review("2\n1\n0\n\n0\n4\n"), "<SEED>" + menu + waiting(0, 2) + count_prompt +
                                                 question(word, {pad24("STAR"), meaning}, as_is) + wrong(meaning, as_is) +
                                                 enter_wait + question(word, {meaning, pad24("STAR")}, as_is) + wait_line +
                                                 score(1, 2) + menu + sign_off);
    close_demo();

    const std::string typed(70, 'w'), stored_short = "SHORT" + std::string(55, ' ');
    review("1\n" + typed + "\nshort\n4\n");
    close_demo();
    EXPECT_NE(table().find(" " + std::string(60, 'W') + stored_short), std::string::npos);
    run_program("1\n" + typed + "\nshort\n4\n");
    EXPECT_NE(table().find(" " + std::string(24, 'W') + std::string(36, ' ') + stored_short), std::string::npos);
}

// A log made here has the table's widths; one made narrower by another
// tool keeps texts cut (at a whole character, the spaces the cut leaves
// dropped), and the words still find their answers in it at the next start.
TEST_F(ReviewDialogue, TheLogKeepsTheTablesWidthsAndANarrowerLogStillMatchesItsWords) {
    const std::vector<FieldSpec> fields = {{"WORD", 'C', 30}, {"MEANING", 'C', 10}};
    write({.fields = fields, .records = {record({30, 10}, {"ELEPHANT", "ICE CREAM"})}});
    script_randoms({0, 0});
    review("2\n1\n0\n0\n4\n");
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
    script_randoms({0, 0});  // ELEPHANT, new, and again
    review("2\n1\n0\n0\n4\n");
    close_demo();
    const Kept elephant{"ELEPH", "ICE", today, ten_o_clock, W, true};
    EXPECT_EQ(logged(), (std::vector<Kept>{elephant, elephant})) << "a log without GRADE reads both as Good";
    EXPECT_EQ(review("2\nn\n4\n"), "<SEED>" + menu + nothing_due(1, "2026-12-27") + menu + sign_off);
}

// A table in cp850 (its language-driver byte 0x02): ÉTÉ is été in upper
// case only as Unicode sees it, so it is the same word, whose meaning is no
// wrong choice for it and which is asked once; the log keeps the texts in the
// table's bytes, so that they match the table's records.
TEST_F(ReviewDialogue, ACp850TableIsGroupedAsUnicodeAndLoggedInItsBytes) {
    const Words words = {{"\x82t\x82", "saison"}, {"\x90T\x90", "summer"}, {"MER", "sea"}};
    write(word_table(words), 0x02);
    const std::vector<Kept> before = known(words);
    write_log(before);
    script_randoms({0, 0,       // été: its one wrong choice, the right one first
                    0, 0, 0,    // MER: two wrong ones, the right one first
                    0, 0, 0});  // MER again
    const std::string output = review("2\n9\n0\n2\n\n0\n4\n");
    const std::string mer = question("MER", {"sea", "saison", "summer"}, pad24_characters);
    EXPECT_EQ(output, "<SEED>" + menu + waiting(2, 0) + count_prompt +
                          question("\xC3\xA9t\xC3\xA9", {"saison", "sea"}, pad24_characters) + wait_line + mer +
                          wrong("sea") + enter_wait + mer + wait_line + score(2, 3) + menu + sign_off);
    EXPECT_EQ(randoms_left(), 0u);
    std::vector<Kept> after = before;
    after.insert(after.end(), {{"\x82t\x82", "saison", today, ten_o_clock, W, true, 0, 2},
                               {"MER", "sea", today, ten_o_clock, W, false, 0, 3},
                               {"MER", "sea", today, ten_o_clock, W, true, 0, 3}});
    EXPECT_EQ(logged(), after);
}

std::string typed_question(const std::string &asked, const char *what = "meaning") {
    return "<CLEAR>\n\n\t\t\t" + pad24(asked) + "\n\n\t\t\tType its " + what + " (Enter alone: I don't know) : ";
}

std::string almost(const std::string &right) {
    return "\nAlmost right: mind the marks and letters \n The correct answer is : " + pad24(right) + "\n";
}

// Typed answers, held to word entry's storing rule (upper case, spaces
// trimmed; e and U+0301 typed for the É stored): equal is right (Good);
// a mark or a letter off is almost (Hard), the answer shown; anything else,
// or nothing, is wrong (Again), shown too and asked again. A right typed
// answer is no guess, so a new word answered so is not asked again.
TEST_F(ReviewDialogue, TypedAnswersAreRightAlmostOrWrong) {
    write(word_table({{"HOUSE", "MAISON"}, {"SUMMER", "\xC3\x89T\xC3\x89"}, {"DOG", "CHIEN"}, {"CAT", "CHAT"},
                      {"SEA", "MER"}, {"TEA", "TH\xC3\x89"}}));
    const std::string output = run_program("2\n9\n  maison \nete\n\nchen\n\n\n\noc\xC3\xA9" "an\n\nthe\xCC\x81\nchat\nmer\n4\n",
                                           TestKind::review, {.typed = true});
    EXPECT_EQ(output, "<SEED>" + menu + waiting(0, 6) + count_prompt + typed_question("HOUSE") + wait_line +
                          typed_question("SUMMER") + almost("\xC3\x89T\xC3\x89") + enter_wait + typed_question("DOG") +
                          almost("CHIEN") + enter_wait + typed_question("CAT") + wrong("CHAT") + enter_wait +
                          typed_question("SEA") + wrong("MER") + enter_wait + typed_question("TEA") + wait_line +
                          typed_question("CAT") + wait_line + typed_question("SEA") + wait_line + score(6, 8) + menu + sign_off);
    EXPECT_EQ(randoms_left(), 0u) << "a typed question draws nothing";
    std::vector<Kept> expected;
    for (const auto &[word, meaning, right, grade] :
         {std::tuple{"HOUSE", "MAISON", true, 3}, {"SUMMER", "\xC3\x89T\xC3\x89", true, 2}, {"DOG", "CHIEN", true, 2},
          {"CAT", "CHAT", false, 1}, {"SEA", "MER", false, 1}, {"TEA", "TH\xC3\x89", true, 3}, {"CAT", "CHAT", true, 3},
          {"SEA", "MER", true, 3}})
        expected.push_back({word, meaning, today, ten_o_clock, W, right, grade, 0});
    EXPECT_EQ(logged(), expected);
}

// In reverse the word is typed for the meaning shown.
TEST_F(ReviewDialogue, ReverseTypedAsksForTheWord) {
    write(word_table({{"HOUSE", "MAISON"}}));
    EXPECT_EQ(run_program("2\n1\nhouse\n4\n", TestKind::review_reverse, {.typed = true}),
              "<SEED>" + menu + waiting(0, 1) + count_prompt + typed_question("MAISON", "word") + wait_line + score(1, 1) +
                  menu + sign_off);
}

// Seven choices: six drawn, the right one placed by one more value.
TEST_F(ReviewDialogue, ChoicesSetsHowManyAreShown) {
    const Words words = {{"A1", "M1"}, {"A2", "M2"}, {"A3", "M3"}, {"A4", "M4"},
                         {"A5", "M5"}, {"A6", "M6"}, {"A7", "M7"}, {"A8", "M8"}};
    write(word_table(words));
    write_log(known(words));
    script_randoms({0, 0, 0, 0, 0, 0, 16384});  // M2 ... M7, the right one at 7 * 16384 div 32768 = 3
    EXPECT_EQ(run_program("2\n1\n3\n4\n", TestKind::review, {.choices = 7}),
              "<SEED>" + menu + waiting(8, 0) + count_prompt + question("A1", {"M2", "M3", "M4", "M1", "M5", "M6", "M7"}) +
                  wait_line + score(1, 1) + menu + sign_off);
    EXPECT_EQ(logged().back(), (Kept{"A1", "M1", today, ten_o_clock, W, true, 3, 7}));
}

// Two new words a day: the first test brings in one, the second the other,
// the third none; words asked on other days do not count.
TEST_F(ReviewDialogue, NewWordsADayCountAcrossTheTestsOfTheDay) {
    write(word_table({{"OLD", "ANCIENT"}, {"HOUSE", "MAISON"}, {"DOG", "CHIEN"}, {"CAT", "CHAT"}}));
    write_log({{"OLD", "ANCIENT", today - 1, 0, W, true}});  // due tomorrow
    const ReviewOptions two_a_day{.typed = true, .new_per_day = 2};
    EXPECT_EQ(run_program("2\n1\nmaison\n2\n5\nchien\n2\nn\n4\n", TestKind::review, two_a_day),
              "<SEED>" + menu + waiting(0, 2) + count_prompt + typed_question("HOUSE") + wait_line + score(1, 1) + menu +
                  waiting(0, 1) + count_prompt + typed_question("DOG") + wait_line + score(1, 1) + menu +
                  "\t\t\tThe new words of today are done (2 a day).\n" + nothing_due(1, "2026-12-26") + menu + sign_off);
    close_demo();
    EXPECT_EQ(run_program("2\nn\n4\n", TestKind::review, two_a_day),
              "<SEED>" + menu + "\t\t\tThe new words of today are done (2 a day).\n" + nothing_due(1, "2026-12-26") + menu +
                  sign_off)
        << "a new start counts them again from the log";
}

// The settings file's limit holds where no option is given; --new wins over it.
TEST_F(ReviewDialogue, TheSettingsFileGivesTheLimitOfNewWordsUnlessTheOptionDoes) {
    write(word_table({{"HOUSE", "MAISON"}, {"DOG", "CHIEN"}, {"CAT", "CHAT"}}));
    review::write_settings("data.settings.d", {1, std::nullopt, std::nullopt});
    EXPECT_EQ(run_program("2\n0\n4\n", TestKind::review), "<SEED>" + menu + waiting(0, 1) + count_prompt + menu + sign_off);
    close_demo();
    EXPECT_EQ(run_program("2\n0\n4\n", TestKind::review, {.new_per_day = 3}),
              "<SEED>" + menu + waiting(0, 3) + count_prompt + menu + sign_off);
}

// A higher desired retention brings a word back sooner: SUN, right
// yesterday (S 2.31), is due tomorrow at 0.90 and today at 0.97.
TEST_F(ReviewDialogue, RetentionMovesTheDueDates) {
    write(word_table({{"SUN", "STAR"}, {"DOG", "ANIMAL"}}));
    write_log({{"SUN", "STAR", today - 1, 0, W, true}, {"DOG", "ANIMAL", today - 1, 0, W, true}});
    EXPECT_EQ(run_program("2\nn\n4\n", TestKind::review), "<SEED>" + menu + nothing_due(2, "2026-12-26") + menu + sign_off);
    close_demo();
    EXPECT_EQ(run_program("2\n0\n4\n", TestKind::review, {.retention = 0.97}),
              "<SEED>" + menu + waiting(2, 0) + count_prompt + menu + sign_off);
}

// STRAßE is STRASSE ignoring case by full case folding: one word, asked
// once, whose other meaning is no wrong choice for it.
TEST_F(ReviewDialogue, WordsTheSameByFullCaseFoldingAreOneWord) {
    const Words words = {{"STRASSE", "street"}, {"stra\xC3\x9F" "e", "road"}, {"MER", "sea"}};
    write(word_table(words));
    write_log(known(words));
    script_randoms({0, 0,       // STRASSE: its one wrong choice, the right one first
                    0, 0, 0,    // MER: two wrong ones, the right one first
                    0, 0, 0});  // MER again
    const std::string output = review("2\n9\n0\n2\n\n0\n4\n");
    const std::string mer = question("MER", {"sea", "street", "road"}, pad24_characters);
    EXPECT_EQ(output, "<SEED>" + menu + waiting(2, 0) + count_prompt +
                          question("STRASSE", {"street", "sea"}, pad24_characters) + wait_line + mer + wrong("sea") +
                          enter_wait + mer + wait_line + score(2, 3) + menu + sign_off);
    EXPECT_EQ(randoms_left(), 0u);
}

// What the review layer cannot do stops review mode before the menu, said
// as review mode says a log it cannot use: a clock that tells no date, a
// settings file that is no settings table (left as it was).
TEST_F(ReviewDialogue, AClockOrSettingsItCannotReadStopReviewModeBeforeTheMenu) {
    write(word_table({{"SUN", "STAR"}}));
    setenv(review::clock_variable, "Christmas", 1);
    EXPECT_EQ(review("2\n1\n0\n4\n"), "\n\t\t\tReview mode stops: clock: cannot tell today's date: Invalid argument\n");
    EXPECT_EQ(status_, EXIT_FAILURE);
    close_demo();  // the program leaves its table open; the second run opens it again

    setenv(review::clock_variable, "2026-12-25T10:00:00", 1);
    write_file(dir() / "data.settings.d", table_bytes(word_table({{"SUN", "STAR"}})));
    EXPECT_EQ(review("2\n1\n0\n4\n"),
              "\n\t\t\tReview mode stops: data.settings.d: not a settings table (no character field KEY)\n");
    EXPECT_EQ(status_, EXIT_FAILURE);
    EXPECT_EQ(read_file(dir() / "data.settings.d"), table_bytes(word_table({{"SUN", "STAR"}})));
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
