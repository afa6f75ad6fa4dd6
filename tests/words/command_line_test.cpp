// The command line: a row's options parsed in both forms of a value, the
// usage errors of the parser, and every command's usage from the real
// program, by `help COMMAND` and by COMMAND --help.
#include "command_line.h"
#include "messages.h"
#include "table_file.h"
#include "words_run.h"

#include <gtest/gtest.h>

using words::Arguments;
using words::Command;
using words::Option;

namespace {

// A command of the shape later ones take: flags and options with values.
int run_nothing(const Arguments &) { return 0; }
// An entry with a name alone is a flag; a second string makes the option take a value, and is the
// name that the error about an absent value shows.
constexpr Option sample_options[] = {{"--csv"}, {"--separator", "SEP"}, {"--to", "NAME"}};
// The 2 is the most operands the command takes: "l.txt t.d" passes, "a b c" is too many arguments.
const words::Usage sample_usage{sample_options, 2, "words sample", ""};
const Command sample{"sample", run_nothing, &sample_usage};

// An option that was not given is an empty optional, which differs from one given with an empty
// value: --to= must yield "", not nothing.
struct ParseCase {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::string> operands;
    std::optional<std::string> separator;
    std::optional<std::string> to;
    bool csv;
};

// An option that takes a value takes the next argument whatever it looks like, so in "--to --csv"
// the flag is not set and --to holds "--csv". After "--" everything is an operand, even the names
// of known options.
const ParseCase parse_cases[] = {
    {"ValueAsNextArgument", {"--separator", ";", "l.txt"}, {"l.txt"}, ";", {}, false},
    {"ValueAfterEquals", {"--separator=;", "l.txt", "t.d"}, {"l.txt", "t.d"}, ";", {}, false},
    {"EmptyValueAfterEquals", {"--to=", "l.txt"}, {"l.txt"}, {}, "", false},
    {"ValueThatLooksLikeAnOption", {"--to", "--csv"}, {}, {}, "--csv", false},
    {"LastValueWins", {"--to", "a", "--csv", "--to=b"}, {}, {}, "b", true},
    {"DashIsAnOperand", {"-", "--csv"}, {"-"}, {}, {}, true},
    {"DoubleDashEndsOptions", {"--", "--csv", "--to"}, {"--csv", "--to"}, {}, {}, false},
};

// Its tests run as the suite Options/Parse, apart from the plain test of the suite Parse below.
class Parse : public testing::TestWithParam<ParseCase> {};

TEST_P(Parse, TakesOptionsAndOperands) {
    const ParseCase &c = GetParam();
    // Starts as true so that the test shows the parser clearing it; a parser that only ever set it
    // would fail.
    bool help = true;
    const Arguments a = words::parse_arguments(sample, c.args, help);
    EXPECT_FALSE(help);
    EXPECT_EQ(a.operands(), c.operands);
    EXPECT_EQ(a.value("--separator"), c.separator);
    EXPECT_EQ(a.value("--to"), c.to);
    EXPECT_EQ(a.has("--csv"), c.csv);
    // table(1) is the operand at index 1, counted from 0, or data.d where there are too few:
    // "l.txt" alone gives data.d, "l.txt t.d" gives t.d.
    EXPECT_EQ(a.table(1), c.operands.size() > 1 ? c.operands[1] : "data.d");
}

INSTANTIATE_TEST_SUITE_P(Options, Parse, testing::ValuesIn(parse_cases),
                         [](const testing::TestParamInfo<ParseCase> &c) { return std::string(c.param.name); });

TEST(Parse, RefusesWhatTheRowDoesNotAllow) {
    // Each row pairs the arguments with the exact message. An unknown option given with a value is
    // named without it, so --bogus=1 is reported as --bogus.
    const std::vector<std::pair<std::vector<std::string>, std::string>> wrong{
        {{"--bogus"}, "sample: unknown option --bogus"},
        {{"--bogus=1"}, "sample: unknown option --bogus"},
        {{"l.txt", "--separator"}, "option --separator needs a value (--separator SEP)"},
        {{"--csv=yes"}, "option --csv takes no value"},
        {{"a", "b", "c"}, "too many arguments"},
    };
    for (const auto &[args, problem] : wrong) {
        bool help = false;
        try {
            words::parse_arguments(sample, args, help);
            // Reached only when the parser did not throw. The failure is recorded without leaving
            // the test, so the remaining rows still run.
            ADD_FAILURE() << testing::PrintToString(args) << " was taken";
        } catch (const words::CommandError &e) {
            EXPECT_EQ(e.what(), problem) << testing::PrintToString(args);
            EXPECT_EQ(e.status, words::usage_error);
        }
    }
    bool help = false;
    // --help is taken though the command's own options do not list it, and also after an operand;
    // the parser reports it through the flag instead of throwing.
    words::parse_arguments(sample, {"x", "--help"}, help);
    EXPECT_TRUE(help);
}

TEST(Program, EveryCommandShowsItsUsageByHelpAndByItsHelpOption) {
    testing_tables::ScratchDir dir;
    // The synopses are written out here in full, so changing a command's options in the program
    // means changing its row here too.
    const std::vector<std::pair<std::string, std::string>> synopses{
        {"new", "words new [--starter] [--encoding NAME] [--width N | --widths W,M] [TABLE]"},
        {"import", "words import [OPTION]... LIST [TABLE]"},
        {"export", "words export [--csv | --tsv [--plain] | --apkg FILE] [OPTION]... [TABLE]"},
        {"check", "words check [--repair] [--encoding NAME] [TABLE]"},
        {"info", "words info [--encoding NAME] [TABLE]"},
        {"stats", "words stats [--words] [--reverse] [--encoding NAME] [TABLE]"},
        {"remove", "words remove [--table TABLE] [--encoding NAME] WORD [MEANING]"},
        {"fix", "words fix [--table TABLE] [--encoding NAME] WORD [MEANING] [--word NEW] [--meaning NEW]"},
        {"convert", "words convert --to NAME [--encoding NAME] [--cut] [--all-errors] [TABLE]"},
        {"widen", "words widen --width N | --widths W,M [TABLE]"},
        {"help", "words help COMMAND"},
    };
    const std::string overview = words_run::run_words(dir.path(), {"--help"}).out;
    for (const auto &[command, synopsis] : synopses) {
        SCOPED_TRACE(command);
        // The two spaces and the line end make the match cover the end of the line, so a synopsis
        // that goes on with further options does not pass.
        EXPECT_NE(overview.find("  " + synopsis + "\n"), std::string::npos) << overview;
        const interop::RunResult help = words_run::run_words(dir.path(), {"help", command});
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_TRUE(help.out.starts_with("usage: " + synopsis + "\n")) << help.out;
        // "usage: " and the line end add 8 characters to the synopsis, so more than 12 must follow
        // as a description.
        EXPECT_GT(help.out.size(), synopsis.size() + 20) << "no description";
        // Both ways of asking must print the same text, and that holds for help itself: "help
        // help" and "help --help".
        EXPECT_EQ(words_run::run_words(dir.path(), {command, "--help"}).out, help.out);
    }
    // Asking for help must not start the command: even new and import leave the directory empty.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Goes through the real program to see what the parser's tests cannot: the prefix "words: ", the
// hint after the message and the exit status 2. The directory stays empty, so new refused its
// arguments before it made a table.
TEST(Program, UnknownOptionAndAValueGivenToAFlagAreUsageErrors) {
    testing_tables::ScratchDir dir;
    const interop::RunResult unknown = words_run::run_words(dir.path(), {"export", "--bogus", "t.d"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "words: export: unknown option --bogus\nwords: try 'words --help'\n");
    const interop::RunResult valued = words_run::run_words(dir.path(), {"new", "--starter=yes", "t.d"});
    EXPECT_EQ(valued.status, 2);
    EXPECT_EQ(valued.err, "words: option --starter takes no value\nwords: try 'words --help'\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
