// The program's face: help, version, usage errors and their status, `new`,
// the progress line that only a terminal gets, and a table that the trainer
// has open, which no command may replace under it.
#include "console_program.h"
#include "table_file.h"
#include "words_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace words_run;
using testing_tables::read_file;
using testing_tables::ScratchDir;

namespace {

// The search is for parts of the text, so the help may be reworded or reordered freely, but a
// command or option that is renamed or dropped from it fails by name.
TEST(Program, HelpVersionAndHelpForACommand) {
    ScratchDir dir;
    const interop::RunResult help = run_words(dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char *command : {"words new", "words import", "words export", "words check", "words info", "words stats",
                                "words remove", "words fix", "words convert", "words help"})
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    const interop::RunResult version = run_words(dir.path(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "words " PROJECT_VERSION_TEXT "\n");
    const interop::RunResult import_help = run_words(dir.path(), {"help", "import"});
    EXPECT_EQ(import_help.status, 0);
    EXPECT_TRUE(import_help.out.starts_with("usage: words import [OPTION]... LIST [TABLE]\n")) << import_help.out;
    for (const char *option : {"--separator C", "--columns W,M", "--header", "--no-header", "--cut", "--encoding NAME",
                               "--table-encoding NAME", "--skip-bad", "--quiet", "--all-errors"})
        EXPECT_NE(import_help.out.find(option), std::string::npos) << option;
}

TEST(Program, UsageErrorsExitWithTwoAndTouchNothing) {
    // Each row is one argument list, and the first runs `words` with none. Among the rest are a
    // conflict (--csv with --tsv), a value missing at the end, a separator of two characters, a
    // column 0 where counting starts at 1, one column named twice, a value given to a plain
    // switch, and --starter, which `new` takes but `check` does not.
    const std::vector<std::vector<std::string>> wrong{
        {}, {"frobnicate"}, {"import"}, {"import", "--bogus", "l.tsv"}, {"import", "--csv", "--tsv", "l.tsv"},
        {"import", "--separator", ";", "--csv", "l.tsv"}, {"import", "--separator=ab", "l.tsv"},
        {"import", "--separator", "\"", "l.tsv"}, {"import", "l.tsv", "--separator"}, {"import", "--columns", "2", "l.tsv"},
        {"import", "--columns=0,1", "l.tsv"}, {"import", "--columns", "2,2", "l.tsv"}, {"import", "--cut=yes", "l.tsv"},
        {"import", "--header", "--no-header", "l.tsv"}, {"export", "--separator", ";"},
        {"new", "a.d", "b.d"}, {"export", "--cut"}, {"help"}, {"help", "nothing"}, {"check", "--starter"}};
    for (const auto &args : wrong) {
        // A fresh folder for each row, so that the emptiness check below speaks of this call
        // alone. No l.tsv is ever written: the refusal has to come from the arguments, not from a
        // list that fails to open.
        ScratchDir dir;
        const interop::RunResult r = run_words(dir.path(), args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_TRUE(r.err.starts_with("words: ")) << r.err;
        EXPECT_NE(r.err.find("try 'words --help'"), std::string::npos) << r.err;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << testing::PrintToString(args);
    }
}

// Every command on a table that is not there says how to make one, as the
// trainer does, and makes nothing.
TEST(Program, ACommandOnAMissingTableSaysHowToMakeOne) {
    // None of these names a table, so each falls back to data.d, the name the message must show.
    // `import` is not in the list because it makes a missing table itself, as the pairs test
    // further down relies on.
    const std::vector<std::vector<std::string>> commands{
        {"stats"}, {"export"}, {"check"}, {"check", "--repair"}, {"info"}, {"remove", "sun"},
        {"fix", "sun", "--word", "moon"}, {"convert", "--to", "cp850"}};
    for (const auto &args : commands) {
        ScratchDir dir;
        const interop::RunResult r = run_words(dir.path(), args);
        EXPECT_EQ(r.status, 1) << testing::PrintToString(args);
        EXPECT_EQ(r.err, "words: data.d: No such file or directory (make one with: words new --starter)\n")
            << testing::PrintToString(args);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << testing::PrintToString(args);
    }
    // Another table is named in the command, quoted for the shell.
    ScratchDir dir;
    // Inside single quotes a shell cannot escape a quote, so the name is closed, given an escaped
    // quote and opened again: 'my words'\''.d' pastes back as my words'.d. The first half of the
    // message shows the name as it is.
    const interop::RunResult named = run_words(dir.path(), {"stats", "my words'.d"});
    EXPECT_EQ(named.err, "words: my words'.d: No such file or directory (make one with: words new --starter 'my words'\\''.d')\n");
}

TEST(New, StarterTableHoldsTheListsWordsAndNewRefusesATableThatExists) {
    ScratchDir dir;
    const interop::RunResult made = run_words(dir.path(), {"new", "--starter"});
    ASSERT_EQ(made.status, 0) << made.err;
    std::vector<std::vector<std::string>> expected;
    std::ifstream list(WORD_LIST);
    std::string word, meaning, line;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Takes the first two fields split by white space and ignores the rest of the line, so a
        // starter word or meaning with a space in it would be cut here and the comparison below
        // would fail.
        std::istringstream(line) >> word >> meaning;
        expected.push_back({word, meaning});
    }
    EXPECT_EQ(read_records(dir / "data.d"), expected);
    EXPECT_EQ(made.out, "made data.d: a word table of the " + std::to_string(expected.size()) +
                            " starter words in UTF-8 (language-driver byte 0x00)\n");

    // The bytes are compared, not the records, so even a rewrite that kept every word but touched
    // the header would show.
    const std::string before = read_file(dir / "data.d");
    const interop::RunResult again = run_words(dir.path(), {"new"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "words: data.d: exists already; nothing changed\n");
    EXPECT_EQ(read_file(dir / "data.d"), before);

    ASSERT_EQ(run_words(dir.path(), {"new", "empty.d"}).status, 0);
    EXPECT_TRUE(read_records(dir / "empty.d").empty());
    EXPECT_EQ(run_words(dir.path(), {"check", "empty.d"}).out, "empty.d: no problems found\n");
}

TEST(Import, ShowsProgressOnATerminalForLongListsOnly) {
    ScratchDir dir;
    // The list must be longer than 65536 lines for the progress text expected below to appear; the
    // 1000 lines of the short list stay far under that.
    write_list(dir.path(), "big.tsv", numbered_list(150000));
    const auto on_terminal = start_words(dir.path(), console_program::Console::terminal, {"import", "big.tsv", "t.d"});
    // The leading carriage return puts the cursor back at the start of the line, so each progress
    // text is written over the one before.
    EXPECT_TRUE(on_terminal->expect("\rwords: big.tsv into t.d: line 65536 of 150000"));
    EXPECT_TRUE(on_terminal->expect("words written 150000 of 150000"));
    EXPECT_TRUE(on_terminal->expect("added 150,000 words to t.d (0 already there)"));
    EXPECT_EQ(on_terminal->exit_status(), 0);

    // The same long list again, so the only thing that differs from the run above is that the
    // output is no terminal.
    const interop::RunResult on_pipes = run_words(dir.path(), {"import", "big.tsv", "u.d"});
    EXPECT_EQ(on_pipes.status, 0);
    EXPECT_EQ(on_pipes.err, "");
    write_list(dir.path(), "short.tsv", numbered_list(1000));
    const auto short_list = start_words(dir.path(), console_program::Console::terminal, {"import", "short.tsv", "v.d"});
    // The exit status comes first, so that the search for a progress line that must be absent is
    // made only once the command has ended.
    EXPECT_EQ(short_list->exit_status(), 0);
    EXPECT_NE(short_list->output().find("added 1,000 words to v.d (0 already there)"), std::string::npos);
    EXPECT_EQ(short_list->output().find("words:"), std::string::npos) << short_list->output();
}

// A new table in a code page says so in its language-driver byte, or,
// where the code page has none, in a .cpg file; one left there names the
// encoding of a table made without the option.
TEST(New, SaysWhatItMadeAndMarksItsEncoding) {
    ScratchDir dir;
    const interop::RunResult empty = run_words(dir.path(), {"new", "e.d"});
    EXPECT_EQ(empty.out, "made e.d: an empty word table in UTF-8 (language-driver byte 0x00)\n");
    const interop::RunResult cp = run_words(dir.path(), {"new", "--encoding", "windows-1252", "c.d"});
    EXPECT_EQ(cp.out, "made c.d: an empty word table in cp1252 (language-driver byte 0x03)\n");
    // Offset 29 of the file, counted from 0, is the language-driver byte that the message has just
    // given as 0x03.
    EXPECT_EQ(read_file(dir / "c.d")[29], '\x03');
    const interop::RunResult latin = run_words(dir.path(), {"new", "--encoding", "latin1", "l.d"});
    EXPECT_EQ(latin.out, "made l.d: an empty word table in ISO-8859-1 (language-driver byte 0x00, l.cpg \"88591\")\n");
    EXPECT_EQ(read_file(dir / "l.cpg"), "88591");
    // This has to be there before `new` runs. It is matched by the table's stem, k, and must come
    // through unchanged, its newline included, whereas the l.cpg that `new` writes itself has
    // none.
    testing_tables::write_file(dir / "k.cpg", "KOI8-R\n");
    const interop::RunResult left = run_words(dir.path(), {"new", "k.d"});
    EXPECT_EQ(left.out, "made k.d: an empty word table in KOI8-R (language-driver byte 0x00)\n");
    EXPECT_EQ(read_file(dir / "k.cpg"), "KOI8-R\n");
    EXPECT_TRUE(run_words(dir.path(), {"info", "k.d"}).out.ends_with("\nencoding KOI8-R (k.cpg)\n"));
    // Only l.d and k.d have a .cpg beside them: UTF-8 and cp1252 need none. The full listing also
    // shows that no temporary file stays behind.
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"c.d", "e.d", "k.cpg", "k.d", "l.cpg", "l.d"}));
}

// A command that replaces the table, run while the trainer has it open.
struct ReplacingCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores, or GoogleTest rejects it.
    const char *name;
    testing_tables::TableSpec table;
    // The arguments must really change the table above: the test ends by requiring different bytes
    // once the trainer has gone.
    std::vector<std::string> args;
    // GoogleTest finds this through the argument's type and prints the name; without it, a failure
    // would show the raw bytes of the struct.
    friend void PrintTo(const ReplacingCase &c, std::ostream *os) { *os << c.name; }
};

class WhileTheTrainerRuns : public testing::TestWithParam<ReplacingCase> {};

// The trainer would go on writing its words into the file replaced: the
// command waits for it (WORDS_LOCK_WAIT seconds, 1.5 here), says so after a
// second, then refuses until the trainer has quit.
TEST_P(WhileTheTrainerRuns, ACommandThatReplacesTheTableWaitsThenRefusesAndChangesNothing) {
    const ReplacingCase &c = GetParam();
    ScratchDir dir;
    testing_tables::write_table(dir / "data.d", c.table);
    write_list(dir.path(), "l.tsv", "sun\tsoleil\n");
    const std::string before = read_file(dir / "data.d");
    // Set in the test's own environment, from which the programs it starts inherit it.
    ASSERT_EQ(setenv("WORDS_LOCK_WAIT", "1.5", 1), 0);
    {
        console_program::ConsoleProgram trainer(dir.path(), console_program::Console::pipes);
        // The prompt shows that the trainer is up before the command starts; without this wait the
        // command could get to the table first and succeed.
        ASSERT_TRUE(trainer.expect("Choose Option : "));
        const auto start = std::chrono::steady_clock::now();
        const interop::RunResult refused = run_words(dir.path(), c.args);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, "words: data.d is locked by another program; waiting...\n"
                               "words: data.d: open in another program (the trainer?): close it and try again\n");
        // The lower bound proves that the whole 1.5 seconds were waited out; the upper one is
        // loose, to leave room for a slow machine.
        EXPECT_GE(waited, std::chrono::milliseconds(1500));
        EXPECT_LT(waited, std::chrono::seconds(10));
        EXPECT_EQ(read_file(dir / "data.d"), before);
        // A refused command must also clear away whatever it had prepared beside the table.
        EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"data.d", "l.tsv"}));
        trainer.type("4\n");
        EXPECT_EQ(trainer.exit_status(), 0);
    }
    // The same arguments now succeed without waiting, which shows that the open trainer alone was
    // the reason for the refusal.
    const interop::RunResult after = run_words(dir.path(), c.args);
    unsetenv("WORDS_LOCK_WAIT");
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.err.find("waiting"), std::string::npos) << after.err;
    EXPECT_NE(read_file(dir / "data.d"), before);
}

// One record in two character columns of 24 bytes each. The words are in capitals, the form in
// which the commands store them: a list's sun is read back as SUN.
testing_tables::TableSpec apple() {
    return {{{"WORD", 'C', 24}, {"MEANING", 'C', 24}}, {testing_tables::record({24, 24}, {"APPLE", "POMME"})}, true};
}

// A trainer that quits while the command waits lets it go on: the command
// said it was waiting, then makes its change.
TEST(WhileTheTrainerRuns, ACommandWaitingForTheTableGoesOnOnceTheTrainerQuits) {
    ScratchDir dir;
    testing_tables::write_table(dir / "data.d", apple());
    write_list(dir.path(), "l.tsv", "sun\tsoleil\n");
    console_program::ConsoleProgram trainer(dir.path(), console_program::Console::pipes);
    ASSERT_TRUE(trainer.expect("Choose Option : "));
    // Set after the trainer has started and removed once the import has, so that only the import
    // gets it. A minute is long enough that the import should not give up before the trainer
    // quits.
    ASSERT_EQ(setenv("WORDS_LOCK_WAIT", "60", 1), 0);
    const auto import = start_words(dir.path(), console_program::Console::pipes, {"import", "l.tsv"});
    unsetenv("WORDS_LOCK_WAIT");
    // The trainer may be told to quit only after this line is seen; otherwise it could be gone
    // before the import met the lock, and no waiting would be tested.
    ASSERT_TRUE(import->expect("words: data.d is locked by another program; waiting...\n"));
    trainer.type("4\n");
    EXPECT_EQ(trainer.exit_status(), 0);
    EXPECT_EQ(import->exit_status(), 0) << import->output();
    // The waiting line was used up by the expect above, so what is left must be the report and
    // nothing else.
    EXPECT_EQ(import->rest(), "added 1 word to data.d (0 already there)\n"
                              "the first line was taken as a word: SUN = SOLEIL (--header if it names the columns)\n");
    EXPECT_EQ(read_records(dir / "data.d"), (std::vector<std::vector<std::string>>{{"APPLE", "POMME"}, {"SUN", "SOLEIL"}}));
}

// A waiting time that is no number of seconds stops a replacing command
// before it changes anything.
TEST(WordsLockWait, ThatIsNoNumberOfSecondsStopsTheCommand) {
    for (const char *given : {"soon", "-1", "1e9", ""}) {
        SCOPED_TRACE(given);
        ScratchDir dir;
        testing_tables::write_table(dir / "data.d", apple());
        write_list(dir.path(), "l.tsv", "sun\tsoleil\n");
        const std::string before = read_file(dir / "data.d");
        // No trainer runs here: the setting is checked even when there is nothing to wait for. The
        // limit of 86400 seconds is one day.
        ASSERT_EQ(setenv("WORDS_LOCK_WAIT", given, 1), 0);
        const interop::RunResult r = run_words(dir.path(), {"import", "l.tsv"});
        unsetenv("WORDS_LOCK_WAIT");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "words: WORDS_LOCK_WAIT=\"" + std::string(given) + "\": not a number of seconds from 0 to 86400\n");
        EXPECT_EQ(read_file(dir / "data.d"), before);
    }
}

// Two replacing commands started together: the one that finds the other
// holding the table waits for it rather than refusing, in every pair, and
// both changes are kept: pair k imports W<k> and fixes the meaning of the
// word pair k - 1 imported.
TEST(TwoCommandsAtOnce, WaitForEachOtherAndKeepBothChanges) {
    // Which command reaches the table first is a matter of timing, so the race is run many times.
    constexpr int pairs = 40;
    ScratchDir dir;
    write_list(dir.path(), "0.tsv", "W0\tM0\n");
    ASSERT_EQ(run_words(dir.path(), {"import", "0.tsv", "t.d"}).status, 0);
    std::vector<std::vector<std::string>> expected{{"W0", "M0"}};
    for (int k = 1; k <= pairs; ++k) {
        SCOPED_TRACE("pair " + std::to_string(k));
        // For k = 1, 1.tsv brings in W1 = M1 while the other command turns W0 = M0 into W0 = F0.
        const std::string list = std::to_string(k) + ".tsv", before = std::to_string(k - 1);
        write_list(dir.path(), list, "W" + std::to_string(k) + "\tM" + std::to_string(k) + "\n");
        const auto import = start_words(dir.path(), console_program::Console::pipes, {"import", list, "t.d"});
        const auto fix = start_words(dir.path(), console_program::Console::pipes,
                                     {"fix", "--table", "t.d", "W" + before, "M" + before, "--meaning", "F" + before});
        // Both commands must have ended before the next pair starts, since its fix looks for the
        // word this import adds.
        EXPECT_EQ(import->exit_status(), 0) << import->output();
        EXPECT_EQ(fix->exit_status(), 0) << fix->output();
        // The last record is still word k - 1 here, so its meaning is changed before the new word
        // is appended. After k = 2 the list is W0 F0, W1 F1, W2 M2.
        expected.back()[1] = "F" + before;
        expected.push_back({"W" + std::to_string(k), "M" + std::to_string(k)});
    }
    // Had either command written back a copy read before the other's change, a word or an F
    // meaning would be missing here. W40 keeps M40, as no later pair fixes it.
    EXPECT_EQ(read_records(dir / "t.d"), expected);
}

// A list whose words are all there changes nothing, so it needs no
// replacement: it is taken while the trainer runs.
TEST(Import, AListOfWordsAllThereIsTakenWhileTheTrainerRunsAndChangesNothing) {
    ScratchDir dir;
    testing_tables::write_table(dir / "data.d", apple());
    // In small letters on purpose: the word still counts as already there, because it is compared
    // in the capitals the table holds.
    write_list(dir.path(), "l.tsv", "apple\tpomme\n");
    const std::string before = read_file(dir / "data.d");
    console_program::ConsoleProgram trainer(dir.path(), console_program::Console::pipes);
    ASSERT_TRUE(trainer.expect("Choose Option : "));
    const interop::RunResult r = run_words(dir.path(), {"import", "l.tsv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "added 0 words to data.d (1 already there)\n" "the first line was taken as a word: APPLE = POMME (--header if it names the columns)\n");
    EXPECT_EQ(read_file(dir / "data.d"), before);
    trainer.type("4\n");
    EXPECT_EQ(trainer.exit_status(), 0);
}

// A count of 3 over a single record gives `check --repair` something to mend; with apple() as it
// stands it would have no change to make.
testing_tables::TableSpec counting_more_than_it_holds() {
    testing_tables::TableSpec spec = apple();
    spec.count = 3;
    return spec;
}

// Fix names both word and meaning to pick its record. The function at the end takes each test's
// last name part from the case, giving names such as Commands/WhileTheTrainerRuns and then the
// test's name with /Import.
INSTANTIATE_TEST_SUITE_P(Commands, WhileTheTrainerRuns,
                         testing::Values(ReplacingCase{"Import", counting_more_than_it_holds(), {"import", "l.tsv"}},
                                         ReplacingCase{"Repair", counting_more_than_it_holds(), {"check", "--repair"}},
                                         ReplacingCase{"Remove", apple(), {"remove", "apple"}},
                                         ReplacingCase{"Fix", apple(), {"fix", "apple", "pomme", "--word", "apples"}},
                                         ReplacingCase{"Convert", counting_more_than_it_holds(), {"convert", "--to", "cp1252"}}),
                         [](const auto &param) { return std::string(param.param.name); });

}  // namespace
