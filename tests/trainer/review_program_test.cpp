// The real trainer in review mode, on a fixed clock (TRAINER_TODAY) with its
// own generator: on a pseudo-terminal, each answer in the log (read through
// the library) before the next question shows, and the whole log read by a
// third-party tool; in reverse on pipes; killed between and during answers;
// on a full disk; in a folder it may not write. Also the plain trainer, which
// writes no log.
#include "console_program.h"
#include "peers.h"
#include "readers.h"
#include "review/review_seed.h"
#include "table_file.h"
#include "test_support/logged_answers.h"
#include "test_support/other_users.h"
#include "test_support/small_disk.h"
#include "trainer_texts.h"

#include "clock.h"
#include "log.h"
#include "settings.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using namespace console_program;
using namespace logged_answers;
using namespace testing_tables;
using namespace trainer_texts;
using review::Direction;

namespace {

constexpr review::Day today = 20812;     // 2026-12-25
constexpr int32_t ten_o_clock = 36000;  // the second of the day TRAINER_TODAY gives
constexpr uid_t nobody = 65534;
const std::string clear = "\x1b[2J\x1b[H";
const std::string menu = menu_screen(clear);

// A question as the screen showed it: the text asked, the choices by position.
struct Shown {
    std::string asked;
    std::vector<std::string> choices;
};

// The question screens in `output`, each from its clear of the screen to its answer prompt.
std::vector<Shown> questions_in(const std::string &output) {
    const std::string start = clear + "\n\n\t\t\t", line_end = " \n\t\t\t", prompt = "\n\n\t\t\tEnter Answer";
    const auto trimmed = [](std::string text) { return text.erase(text.find_last_not_of(' ') + 1); };
    std::vector<Shown> found;
    for (size_t at = output.find(start); at != std::string::npos; at = output.find(start, at + 1)) {
        size_t next = at + start.size();
        const size_t asked_end = output.find('\n', next);
        if (asked_end == std::string::npos || output.compare(asked_end, 5, "\n\n\t\t\t") != 0) continue;
        Shown shown{trimmed(output.substr(next, asked_end - next)), {}};
        next = asked_end + 5;
        while (next + 3 < output.size() && output[next] >= '0' && output[next] <= '9' && output.compare(next + 1, 2, "] ") == 0) {
            const size_t text_end = output.find(line_end, next + 3);
            if (text_end == std::string::npos) break;
            shown.choices.push_back(trimmed(output.substr(next + 3, text_end - next - 3)));
            next = text_end + line_end.size();
        }
        if (output.compare(next, prompt.size(), prompt) == 0) found.push_back(shown);
    }
    return found;
}

// The position of `text` among the choices shown.
int position_of(const Shown &shown, const std::string &text) {
    const auto at = std::find(shown.choices.begin(), shown.choices.end(), text);
    EXPECT_NE(at, shown.choices.end()) << text << " is not among the choices of " << shown.asked;
    return static_cast<int>(at - shown.choices.begin());
}

// Puts TRAINER_TODAY in the started program's environment, and its standard
// error into `errors` when given.
std::function<void()> on_christmas_morning(const std::filesystem::path &errors = {}, bool as_nobody = false) {
    return [errors, as_nobody] {
        if (setenv(review::clock_variable, "2026-12-25T10:00:00", 1) != 0) _exit(126);
        if (!errors.empty()) {
            const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(126);
        }
        if (as_nobody && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(126);
    };
}

std::vector<Kept> logged(const std::filesystem::path &log_path) {
    auto log = review::ReviewLog::open_to_read(log_path.string());
    EXPECT_NE(log, nullptr) << "no log at " << log_path;
    return log == nullptr ? std::vector<Kept>{} : read_all(*log);
}

// Types `keys` at a trainer that may stop before it reads any (review mode
// refusing its log at the start): its input is then closed, which is no
// failure here; what it said and left is what the test checks.
void type_unless_stopped(ConsoleProgram &trainer, const std::string &keys) {
    try {
        trainer.type(keys);
    } catch (const std::runtime_error &) {
        // It ended before the keys were written.
    }
}

const Words four_words = {{"APPLE", "FRUIT"}, {"DOG", "ANIMAL"}, {"SUN", "STAR"}, {"ROSE", "FLOWER"}};

// Every answer is in the log once its "Wait..." or its "Press Enter to go
// on" shows, before the next question; a third-party reader sees the same
// records. A correction waits for Enter. All four words are new, so each is
// asked again after the three others: a right pick of a word never asked
// is no proof of knowing it.
TEST(ReviewOnTerminal, EachAnswerIsLoggedBeforeTheNextQuestion) {
    ScratchDir dir;
    write_table(dir / "data.d", word_table(four_words));
    ConsoleProgram trainer(dir.path(), Console::terminal, {.before_exec = on_christmas_morning(), .arguments = {"--review"}});
    ASSERT_TRUE(trainer.expect(menu));
    trainer.type("2\r");
    ASSERT_TRUE(trainer.expect("0 words due today, 4 new words\n"));
    ASSERT_TRUE(trainer.expect("How many words : "));
    trainer.type("9\r");
    std::vector<Kept> expected;
    for (size_t k = 0; k < 2 * four_words.size(); ++k) {
        const size_t from = trainer.output().size();
        ASSERT_TRUE(trainer.expect("Enter Answer 0,1,2,3 : "));
        const std::vector<Shown> shown = questions_in(trainer.output().substr(from));
        ASSERT_EQ(shown.size(), 1u) << trainer.output().substr(from);
        const auto &[word, meaning] = four_words[k % four_words.size()];  // all new: asked in table order, then again
        EXPECT_EQ(shown[0].asked, word);
        const bool again = k >= four_words.size(), right = again || k % 2 == 0;
        const int answer = (position_of(shown[0], meaning) + (right ? 0 : 1)) % 4;
        trainer.type(std::to_string(answer) + "\r");
        ASSERT_TRUE(trainer.expect(right ? "Wait...  " : "The correct answer is : " + pad24(meaning) + "\n\t\t\tPress Enter to go on "));
        expected.push_back({word, meaning, today, ten_o_clock, Direction::word_to_meaning, right, again ? 3 : 1, 4});
        EXPECT_EQ(logged(dir / "data.log.d"), expected) << "after answer " << k + 1;
        if (right) continue;
        EXPECT_TRUE(trainer.waits_for_input()) << "the correction waits for Enter";
        trainer.type("\r");
    }
    ASSERT_TRUE(trainer.expect("Your overall score is 6 out of 8"));
    ASSERT_TRUE(trainer.expect(menu));
    trainer.type("4\r");
    EXPECT_EQ(trainer.exit_status(), 0);

    const auto &readers = interop::readers();
    const auto dbfread = std::find_if(readers.begin(), readers.end(), [](const auto &r) { return r.name == "dbfread"; });
    ASSERT_NE(dbfread, readers.end());
    REQUIRE_PEER(*dbfread->peer);
    std::filesystem::copy_file(dir / "data.log.d", dir / "log.dbf");  // the tool finds tables by ".dbf"
    const std::vector<interop::Rows> read = dbfread->read({dir / "log.dbf"});
    ASSERT_EQ(read.size(), 1u);
    expect_read_as(read[0], expected);
}

// The trainer started in typed review mode on a pseudo-terminal, on a
// table of `words` in `dir`, and asked for every one of them.
void start_typed_review(const ScratchDir &dir, const Words &words, std::unique_ptr<ConsoleProgram> &trainer) {
    write_table(dir / "data.d", word_table(words));
    trainer = std::make_unique<ConsoleProgram>(dir.path(), Console::terminal,
                                               Launch{.before_exec = on_christmas_morning(), .arguments = {"--review", "--typed"}});
    ASSERT_TRUE(trainer->expect(menu));
    trainer->type("2\r");
    ASSERT_TRUE(trainer->expect("How many words : "));
    trainer->type(std::to_string(words.size()) + "\r");
}

// Typed answers on a terminal in UTF-8: été typed for ÉTÉ stored, thé typed
// with a combining accent (NFD) for THÉ stored composed, both right; an
// empty line is "I don't know", shown the answer and asked again.
TEST(ReviewOnTerminal, TypedAnswersInUtf8) {
    ScratchDir dir;
    std::unique_ptr<ConsoleProgram> started;
    ASSERT_NO_FATAL_FAILURE(start_typed_review(dir, {{"SUMMER", "\xC3\x89T\xC3\x89"}, {"TEA", "TH\xC3\x89"}, {"SEA", "MER"}}, started));
    ConsoleProgram &trainer = *started;
    for (const std::string typed : {"\xC3\xA9t\xC3\xA9", "the\xCC\x81"}) {
        ASSERT_TRUE(trainer.expect("(Enter alone: I don't know) : "));
        trainer.type(typed + "\r");
        ASSERT_TRUE(trainer.expect("Wait...  "));
    }
    ASSERT_TRUE(trainer.expect("(Enter alone: I don't know) : "));
    trainer.type("\r");
    ASSERT_TRUE(trainer.expect("The correct answer is : " + pad24("MER") + "\n\t\t\tPress Enter to go on "));
    trainer.type("\r");
    ASSERT_TRUE(trainer.expect("SEA"));
    ASSERT_TRUE(trainer.expect("(Enter alone: I don't know) : "));
    trainer.type("mer\r");
    ASSERT_TRUE(trainer.expect("Your overall score is 3 out of 4"));
    ASSERT_TRUE(trainer.expect(menu));
    trainer.type("4\r");
    EXPECT_EQ(trainer.exit_status(), 0);
    const auto W = Direction::word_to_meaning;
    EXPECT_EQ(logged(dir / "data.log.d"), (std::vector<Kept>{{"SUMMER", "\xC3\x89T\xC3\x89", today, ten_o_clock, W, true, 3, 0},
                                                            {"TEA", "TH\xC3\x89", today, ten_o_clock, W, true, 3, 0},
                                                            {"SEA", "MER", today, ten_o_clock, W, false, 1, 0},
                                                            {"SEA", "MER", today, ten_o_clock, W, true, 3, 0}}));
}

// A table imported with --keep-case keeps its case, and so do the answers
// shown for a wrong and an almost right typed answer: as stored, ß and all.
TEST(ReviewOnTerminal, TheRightAnswerShowsAsTheTableStoresIt) {
    ScratchDir dir;
    std::unique_ptr<ConsoleProgram> started;
    ASSERT_NO_FATAL_FAILURE(start_typed_review(dir, {{"size", "Größe"}, {"road", "Straße"}}, started));
    ConsoleProgram &trainer = *started;
    ASSERT_TRUE(trainer.expect("(Enter alone: I don't know) : "));
    trainer.type("\r");
    ASSERT_TRUE(trainer.expect("Sorry the answer is wrong \n The correct answer is : " + pad24("Größe") + "\n"));
    trainer.type("\r");
    ASSERT_TRUE(trainer.expect("(Enter alone: I don't know) : "));
    trainer.type("strase\r");
    ASSERT_TRUE(trainer.expect("Almost right: mind the marks and letters \n The correct answer is : " + pad24("Straße") + "\n"));
    trainer.type("\r");
    ASSERT_TRUE(trainer.expect("(Enter alone: I don't know) : "));
    trainer.type("\x04");
    EXPECT_EQ(trainer.exit_status(), 0);
}

// Typed ahead on pipes, in reverse: the meanings asked, the words offered,
// each answer judged as the screen showed it and logged that way. Each word
// is new, so it is asked again; an empty line after each answer is the
// Enter a correction waits for, and the next prompt passes over it.
TEST(ReviewOnPipes, ReverseLogsEachAnswerAsJudged) {
    ScratchDir dir;
    const Words words = {{"DOG", "ANIMAL"}, {"SUN", "STAR"}, {"OAK", "TREE"}};
    write_table(dir / "data.d", word_table(words));
    ConsoleProgram trainer(dir.path(), Console::pipes,
                           {.before_exec = on_christmas_morning(), .arguments = {"--review", "--reverse"}});
    std::string input = "2\n5\n";
    for (int k = 0; k < 6; ++k) input += "0\n\n";
    trainer.type(input + "4\n");
    EXPECT_EQ(trainer.exit_status(), 0);
    const std::vector<Shown> shown = questions_in(trainer.output());
    ASSERT_EQ(shown.size(), 6u) << trainer.output();
    std::vector<Kept> expected;
    int right_answers = 0;
    for (size_t k = 0; k < shown.size(); ++k) {
        const auto &[word, meaning] = words[k % words.size()];
        const Shown &question = shown[k];
        EXPECT_EQ(question.asked, meaning);
        EXPECT_EQ(question.choices.size(), 3u);
        const bool right = question.choices[0] == word;
        right_answers += right;
        expected.push_back({word, meaning, today, ten_o_clock, Direction::meaning_to_word, right, right && k >= 3 ? 3 : 1, 3});
    }
    EXPECT_NE(trainer.output().find("Your overall score is " + std::to_string(right_answers) + " out of 6"), std::string::npos);
    EXPECT_EQ(logged(dir / "data.log.d"), expected);
}

// An answer dated after today (given while the clock was ahead) is taken
// as given today, and standard error says so once in a session, however
// often the test is started.
TEST(ReviewOnPipes, SaysOnceThatAnswersDatedAfterTodayAreTakenAsToday) {
    ScratchDir dir;
    write_table(dir / "data.d", word_table({{"DOG", "ANIMAL"}, {"SUN", "STAR"}}));
    {
        auto log = review::ReviewLog::open_or_create((dir / "data.log.d").string(), 24, 24);
        ASSERT_NE(log, nullptr);
        append_all(*log, {{"DOG", "ANIMAL", today + 30, 10, Direction::word_to_meaning, false}});
    }
    const std::filesystem::path errors = dir / "errors";
    ConsoleProgram trainer(dir.path(), Console::pipes, {.before_exec = on_christmas_morning(errors), .arguments = {"--review"}});
    trainer.type("2\n0\n2\n0\n4\n");  // two tests that ask no word
    EXPECT_EQ(trainer.exit_status(), 0) << trainer.output();
    EXPECT_EQ(testing_tables::read_file(errors),
              "trainer: data.log.d: 1 answer dated after today (the latest 2027-01-24), taken as given today\n");
}

// Two review sessions on one table answering at once, typed ahead on pipes,
// one asking words and one meanings so that their answers differ: every
// answer of each is in the shared log, in its session's order, and the log's
// count says so.
TEST(ReviewTwoSessions, AnsweringAtOnceLogEveryAnswer) {
    Words words;
    for (int k = 0; k < 6; ++k) words.push_back({"WORD " + std::to_string(k), "MEANING " + std::to_string(k)});
    // Each word is new, so asked twice; an empty line after each answer is
    // the Enter a correction waits for.
    std::string keys = "2\n6\n";
    for (size_t k = 0; k < 2 * words.size(); ++k) keys += "0\n\n";
    keys += "4\n";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ScratchDir dir;
        write_table(dir / "data.d", word_table(words));
        const std::vector<std::string> ways[] = {{"--review"}, {"--review", "--reverse"}};
        std::vector<std::unique_ptr<ConsoleProgram>> sessions;
        for (const auto &arguments : ways)
            sessions.push_back(std::make_unique<ConsoleProgram>(
                dir.path(), Console::pipes, Launch{.before_exec = on_christmas_morning(), .arguments = arguments}));
        for (const auto &session : sessions) session->type(keys);
        std::vector<Kept> expected[2];
        for (size_t s = 0; s < sessions.size(); ++s) {
            ASSERT_EQ(sessions[s]->exit_status(), 0) << sessions[s]->output();
            const Direction direction = s == 0 ? Direction::word_to_meaning : Direction::meaning_to_word;
            std::set<std::string> asked;
            for (const Shown &question : questions_in(sessions[s]->output())) {
                const auto pair = std::find_if(words.begin(), words.end(), [&](const auto &w) {
                    return (direction == Direction::word_to_meaning ? w.first : w.second) == question.asked;
                });
                ASSERT_NE(pair, words.end()) << question.asked;
                const std::string &answer = direction == Direction::word_to_meaning ? pair->second : pair->first;
                const bool right = question.choices[0] == answer, again = !asked.insert(question.asked).second;
                expected[s].push_back({pair->first, pair->second, today, ten_o_clock, direction, right, right && again ? 3 : 1});
            }
            EXPECT_EQ(expected[s].size(), 2 * words.size()) << "every word asked twice, the log read before the other's answers";
        }
        std::vector<Kept> by_direction[2];
        for (const Kept &answer : logged(dir / "data.log.d"))
            by_direction[answer.direction == Direction::word_to_meaning ? 0 : 1].push_back(answer);
        EXPECT_EQ(by_direction[0], expected[0]);
        EXPECT_EQ(by_direction[1], expected[1]);
    }
}

// Killed with SIGKILL at a seeded moment: while a question waits for its
// answer (every answer before it logged), or just after an answer is typed
// (that one logged or not, whole). The next start takes the log and goes on.
TEST(ReviewKilled, KeepsEveryCompletedAnswer) {
    const uint64_t seed = review_seed();
    std::cout << "seed " << seed << " (REVIEW_SEED=" << seed << " draws the same kills)\n";
    std::mt19937_64 random(seed);
    Words words;
    for (int k = 0; k < 8; ++k) words.push_back({"WORD " + std::to_string(k), "MEANING " + std::to_string(k)});
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + " of seed " + std::to_string(seed));
        ScratchDir dir;
        write_table(dir / "data.d", word_table(words));
        const int answered = std::uniform_int_distribution<int>(0, 3)(random);
        const bool during_an_answer = random() % 2 == 0;
        std::vector<Kept> expected;
        {
            ConsoleProgram trainer(dir.path(), Console::terminal, {.before_exec = on_christmas_morning(), .arguments = {"--review"}});
            ASSERT_TRUE(trainer.expect(menu));
            trainer.type("2\r8\r");
            for (int k = 0;; ++k) {
                const size_t from = trainer.output().size();
                ASSERT_TRUE(trainer.expect("Enter Answer 0,1,2,3,4 : "));
                const std::vector<Shown> shown = questions_in(trainer.output().substr(from));
                ASSERT_EQ(shown.size(), 1u);
                const auto &[word, meaning] = words[static_cast<size_t>(k)];
                const bool right = random() % 2 == 0;
                const std::string answer = std::to_string((position_of(shown[0], meaning) + (right ? 0 : 2)) % 5);
                if (k == answered && !during_an_answer) break;
                trainer.type(answer + "\r");
                if (k == answered) {
                    usleep(std::uniform_int_distribution<useconds_t>(0, 2000)(random));
                    expected.push_back({word, meaning, today, ten_o_clock, Direction::word_to_meaning, right, 1});
                    break;
                }
                ASSERT_TRUE(trainer.expect(right ? "Wait...  " : "Press Enter to go on "));
                if (!right) trainer.type("\r");
                expected.push_back({word, meaning, today, ten_o_clock, Direction::word_to_meaning, right, 1});
            }
            trainer.kill_now();
        }
        std::vector<Kept> kept = logged(dir / "data.log.d");
        if (during_an_answer && kept.size() + 1 == expected.size()) expected.pop_back();  // killed before its append
        EXPECT_EQ(kept, expected);

        ConsoleProgram again(dir.path(), Console::pipes, {.before_exec = on_christmas_morning(), .arguments = {"--review"}});
        again.type("4\n");
        EXPECT_EQ(again.exit_status(), 0) << again.output();
    }
}

// The answers that fit are logged; the one that does not stops review mode
// with the reason on the screen and on standard error, status 1, and the
// log keeps every record before it. The log's last page of the tmpfs is
// left room for two answers.
TEST(ReviewFullDisk, StopsReviewModeAndKeepsTheEarlierAnswers) {
    ScratchDir dir;
    SmallDisk disk(dir / "disk", "64k");
    REQUIRE_SMALL_DISK(disk);
    const std::filesystem::path folder = dir / "disk";
    Words words;
    for (int k = 0; k < 6; ++k) words.push_back({"WORD " + std::to_string(k), "MEANING " + std::to_string(k)});
    write_table(folder / "data.d", word_table(words));
    std::vector<Kept> earlier;  // answers of words no longer in the table
    {
        auto log = review::ReviewLog::open_or_create((folder / "data.log.d").string(), 24, 24);
        ASSERT_NE(log, nullptr);
        constexpr uintmax_t page = 4096, record = 64;
        while (std::filesystem::file_size(folder / "data.log.d") % page + 3 * record <= page) {
            earlier.push_back({"GONE " + std::to_string(earlier.size()), "X", today - 1, 0, Direction::word_to_meaning, true});
            log->append(answer_of(earlier.back()));
        }
    }
    {
        const int filler = open((folder / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(filler, 0);
        const std::string block(4096, 'x');
        while (write(filler, block.data(), block.size()) > 0) {
        }
        close(filler);
    }
    ConsoleProgram trainer(folder, Console::pipes,
                           {.before_exec = on_christmas_morning(dir / "errors"), .arguments = {"--review"}});
    std::string input = "2\n6\n";
    for (int k = 0; k < 6; ++k) input += "0\n\n";  // an answer, and the Enter a correction waits for
    trainer.type(input + "4\n");
    EXPECT_EQ(trainer.exit_status(), EXIT_FAILURE);
    const std::string why = "data.log.d: cannot record the answer: No space left on device";
    const std::string output = trainer.output();
    EXPECT_TRUE(output.ends_with("\n\t\t\tReview mode stops: " + why + "\n")) << output;
    EXPECT_EQ(read_file(dir / "errors"), "trainer: " + why + "\n");

    const std::vector<Shown> shown = questions_in(output);
    ASSERT_GE(shown.size(), 2u) << "the log had room for two answers";
    std::vector<Kept> expected = earlier;
    for (size_t k = 0; k + 1 < shown.size(); ++k) {  // the last one shown is the answer that did not fit
        const auto &[word, meaning] = words[k];
        expected.push_back({word, meaning, today, ten_o_clock, Direction::word_to_meaning, shown[k].choices[0] == meaning, 1});
    }
    EXPECT_EQ(logged(folder / "data.log.d"), expected);
}

struct ReadOnlyCase {
    const char *name;
    bool with_log;
    friend void PrintTo(const ReadOnlyCase &c, std::ostream *os) { *os << c.name; }
};

class ReviewReadOnlyFolder : public testing::TestWithParam<ReadOnlyCase> {};

// A folder its user may not write gets no log, and a log there that may not
// be written is not taken: review mode stops before the menu, with status 1,
// and the files stay as they were. Run as user nobody when this is root.
TEST_P(ReviewReadOnlyFolder, StopsReviewModeBeforeTheMenu) {
    ScratchDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    const std::filesystem::path folder = dir / "words";
    std::filesystem::create_directory(folder);
    write_table(folder / "data.d", word_table(four_words));
    std::string log_before;
    if (GetParam().with_log) {
        auto log = review::ReviewLog::open_or_create((folder / "data.log.d").string(), 24, 24);
        ASSERT_NE(log, nullptr);
        append_all(*log, {{"SUN", "STAR", today - 3, 0, Direction::word_to_meaning, true}});
        log->close();
        log_before = read_file(folder / "data.log.d");
        std::filesystem::permissions(folder / "data.log.d", std::filesystem::perms(0444));
    }
    std::filesystem::permissions(folder, std::filesystem::perms(0555));
    ConsoleProgram trainer(folder, Console::pipes,
                           {.program = test_support::runnable_by_others(TRAINER_PROGRAM),
                            .before_exec = on_christmas_morning(dir / "errors", geteuid() == 0),
                            .arguments = {"--review"}});
    type_unless_stopped(trainer, "2\n1\n0\n4\n");
    const int status = trainer.exit_status();
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_EQ(status, EXIT_FAILURE);
    const std::string why = "data.log.d: cannot open or make it: Permission denied";
    EXPECT_EQ(trainer.output(), "\n\t\t\tReview mode stops: " + why + "\n");
    EXPECT_EQ(read_file(dir / "errors"), "trainer: " + why + "\n");
    if (GetParam().with_log)
        EXPECT_EQ(read_file(folder / "data.log.d"), log_before);
    else
        EXPECT_FALSE(std::filesystem::exists(folder / "data.log.d"));
}

INSTANTIATE_TEST_SUITE_P(Folders, ReviewReadOnlyFolder,
                         testing::Values(ReadOnlyCase{"WithoutALog", false}, ReadOnlyCase{"WithAReadOnlyLog", true}),
                         [](const testing::TestParamInfo<ReadOnlyCase> &c) { return std::string(c.param.name); });

// Review mode of user nobody on its table in a sticky folder anyone may
// write, as /tmp is: a log, .cpg or settings file that root put there, or
// that others may write, is refused by name, the log getting no answer;
// nobody's own are used.
struct SharedCase {
    const char *name;
    const char *file;  // data.log.d, data.cpg or data.settings.d
    uid_t owner;
    mode_t mode;
    std::string refusal;  // empty: the file is used
};

class ReviewSharedFolder : public testing::TestWithParam<SharedCase> {};

TEST_P(ReviewSharedFolder, TakesOnlyTheOwnersFiles) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the trainer as user nobody beside root's files";
    }
    const SharedCase &c = GetParam();
    ScratchDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    const std::filesystem::path folder = dir / "shared";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
    write_table(folder / "data.d", word_table({{"SUN", "STAR"}}));
    ASSERT_EQ(chown((folder / "data.d").c_str(), nobody, nobody), 0);
    const std::string file = c.file;
    if (file == "data.log.d") {
        auto log = review::ReviewLog::open_or_create((folder / file).string(), 24, 24);
        ASSERT_NE(log, nullptr);
        append_all(*log, {{"SUN", "STAR", today - 3, 0, Direction::word_to_meaning, true}});
        log->close();
    } else if (file == "data.cpg") {
        write_file(folder / file, "1252");
    } else {
        review::Settings settings;
        settings.retention = 0.8;
        review::write_settings((folder / file).string(), settings);
    }
    ASSERT_EQ(chown((folder / file).c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(chmod((folder / file).c_str(), c.mode), 0);
    const std::string before = read_file(folder / file);
    ConsoleProgram trainer(folder, Console::pipes,
                           {.program = test_support::runnable_by_others(TRAINER_PROGRAM),
                            .before_exec = on_christmas_morning(dir / "errors", true),
                            .arguments = {"--review"}});
    type_unless_stopped(trainer, "2\n1\n0\n\n0\n\n4\n");
    const int status = trainer.exit_status();
    // The answers in the log, read here by root as the table's owner's; 0
    // without one, or with one refused.
    const auto answers_logged = [&] {
        try {
            auto log = review::ReviewLog::open_to_read((folder / "data.log.d").string(),
                                                       wordtable::side_file_owners((folder / "data.d").string()));
            return log == nullptr ? size_t{0} : read_all(*log).size();
        } catch (const review::ReviewError &) {
            return size_t{0};
        }
    };
    if (!c.refusal.empty()) {
        EXPECT_EQ(status, EXIT_FAILURE);
        const std::string why = file + ": " + c.refusal;
        // The .cpg is refused at the start, the others when review mode begins.
        EXPECT_EQ(trainer.output(), file == "data.cpg" ? "" : "\n\t\t\tReview mode stops: " + why + "\n");
        EXPECT_EQ(read_file(dir / "errors"), "trainer: " + why + "\n");
        EXPECT_EQ(read_file(folder / file), before);
        EXPECT_EQ(answers_logged(), 0u);  // no answer taken anywhere (a refused log: its bytes as before)
        return;
    }
    EXPECT_EQ(status, 0) << read_file(dir / "errors");
    // The answer logged before and one more, or, the word new, its two answers.
    EXPECT_EQ(answers_logged(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ReviewSharedFolder,
    testing::Values(SharedCase{"RootsWorldWritableLog", "data.log.d", 0, 0666, "belongs to another user (uid 0), not used"},
                    SharedCase{"RootsCpg", "data.cpg", 0, 0644, "belongs to another user (uid 0), not used"},
                    SharedCase{"RootsSettings", "data.settings.d", 0, 0644, "belongs to another user (uid 0), not used"},
                    SharedCase{"OwnWorldWritableLog", "data.log.d", nobody, 0666,
                               "other users may write it (permissions 0666), not used"},
                    SharedCase{"OwnGroupWritableSettings", "data.settings.d", nobody, 0664,
                               "other users may write it (permissions 0664), not used"},
                    SharedCase{"OwnLog", "data.log.d", nobody, 0644, ""},
                    SharedCase{"OwnCpg", "data.cpg", nobody, 0644, ""},
                    SharedCase{"OwnSettings", "data.settings.d", nobody, 0644, ""}),
    [](const testing::TestParamInfo<SharedCase> &param) { return std::string(param.param.name); });

// A log record another tool left without a date counts for nothing, and
// the start says so on standard error: DOG is new, SUN not yet due.
TEST(ReviewOnPipes, ALogRecordThatHoldsNoAnswerIsLeftOutWithAWarning) {
    ScratchDir dir;
    write_table(dir / "data.d", word_table({{"SUN", "STAR"}, {"DOG", "ANIMAL"}}));
    const std::vector<int> widths = {24, 24, 8, 5, 1, 1};
    write_table(dir / "data.log.d", {.fields = {{"WORD", 'C', 24}, {"MEANING", 'C', 24}, {"DATE", 'D', 8}, {"TIME", 'N', 5},
                                                {"DIRECTION", 'C', 1}, {"RIGHT", 'L', 1}},
                                     .records = {record(widths, {"SUN", "STAR", "20261224", "    0", "W", "T"}),
                                                 record(widths, {"DOG", "ANIMAL", "2026XX24", "    0", "W", "T"})}});
    ConsoleProgram trainer(dir.path(), Console::pipes,
                           {.before_exec = on_christmas_morning(dir / "errors"), .arguments = {"--review"}});
    trainer.type("2\n5\n0\n\n0\n\n4\n");  // DOG, new, is asked again
    EXPECT_EQ(trainer.exit_status(), 0);
    EXPECT_EQ(read_file(dir / "errors"),
              "trainer: data.log.d: a log of the older layout, without GRADE, CHOICES and AHEAD: its answers keep right "
              "or wrong only\n"
              "trainer: data.log.d: record 2 holds no answer and is left out (DATE \"2026XX24\" is not a date); 1 in all\n");
    const std::vector<Shown> shown = questions_in(trainer.output());
    ASSERT_EQ(shown.size(), 2u) << trainer.output();
    EXPECT_EQ(shown[0].asked, "DOG");
    auto log = review::ReviewLog::open_to_read((dir / "data.log.d").string());
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->count(), 4) << "the record left out stays, and the answers are added";
    // A log of the older layout: it keeps it, and the answer reads as RIGHT says.
    const std::vector<Kept> read = read_all(*log);
    ASSERT_EQ(read.size(), 3u);
    for (size_t k = 0; k < 2; ++k)
        EXPECT_EQ(read[k + 1], (Kept{"DOG", "ANIMAL", today, ten_o_clock, Direction::word_to_meaning,
                                     shown[k].choices[0] == "ANIMAL"}));
}

// The settings beside the table set the model: SUN, right yesterday, is
// due today at a desired retention of 0.97 (its first stability of 2.3 days
// then gives an interval of one day), not at the default 0.9. A settings
// file that holds a bad value stops review mode, naming the file and the key.
TEST(ReviewOnPipes, SchedulesWithTheSettingsBesideTheTable) {
    ScratchDir dir;
    write_table(dir / "data.d", word_table({{"SUN", "STAR"}, {"DOG", "ANIMAL"}}));
    {
        auto log = review::ReviewLog::open_or_create((dir / "data.log.d").string(), 24, 24);
        ASSERT_NE(log, nullptr);
        append_all(*log, {{"SUN", "STAR", today - 1, 0, Direction::word_to_meaning, true}});
    }
    review::write_settings((dir / "data.settings.d").string(), {std::nullopt, 0.97, std::nullopt});
    ConsoleProgram trainer(dir.path(), Console::pipes, {.before_exec = on_christmas_morning(), .arguments = {"--review"}});
    // DOG, new, is asked again, and so is SUN when answered wrong; each
    // answer is followed by the Enter a correction waits for.
    trainer.type("2\n5\n0\n\n0\n\n0\n\n0\n\n4\n");
    EXPECT_EQ(trainer.exit_status(), 0);
    const std::vector<Shown> shown = questions_in(trainer.output());
    ASSERT_GE(shown.size(), 3u) << trainer.output();
    EXPECT_EQ(shown[0].asked, "SUN");
    EXPECT_EQ(shown[1].asked, "DOG");

    write_table(dir / "data.settings.d", {{{"KEY", 'C', 20}, {"VALUE", 'C', 254}}, {record({20, 254}, {"RETENTION", "2"})}});
    ConsoleProgram refused(dir.path(), Console::pipes,
                           {.before_exec = on_christmas_morning(dir / "errors"), .arguments = {"--review"}});
    refused.end_input();
    EXPECT_EQ(refused.exit_status(), 1);
    const std::string why = "data.settings.d: record 1: RETENTION: \"2\" is not from 0.70 to 0.97";
    EXPECT_EQ(refused.output(), "\n\t\t\tReview mode stops: " + why + "\n");
    EXPECT_EQ(read_file(dir / "errors"), "trainer: " + why + "\n");
}

// Without --review the trainer is as it always was: the test of random
// words, and no log beside the table.
TEST(PlainTrainer, WritesNoLog) {
    ScratchDir dir;
    write_table(dir / "data.d", word_table(four_words));
    const std::string before = read_file(dir / "data.d");
    ConsoleProgram trainer(dir.path(), Console::pipes, {.before_exec = on_christmas_morning()});
    trainer.type("2\n2\n0\n0\n4\n");
    EXPECT_EQ(trainer.exit_status(), 0);
    EXPECT_NE(trainer.output().find("Your overall score is"), std::string::npos);
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) files.push_back(entry.path().filename());
    EXPECT_EQ(files, std::vector<std::string>{"data.d"});
    EXPECT_EQ(read_file(dir / "data.d"), before);
}

}  // namespace
