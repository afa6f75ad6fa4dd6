// The trainer's program entry: without arguments the trainer itself, with
// --review its review mode (and its options --reverse, --typed, --choices,
// --new, --retention), with --encoding the table's encoding named, and the
// two options every installed program answers.
#include "clock.h"
#include "encoding.h"
#include "fsrs.h"
#include "trainer.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Shown on standard error after a usage error, and on standard output at the head of the help.
constexpr const char *usage =
    "usage: trainer [--review [--reverse] [--typed | --choices N] [--new N] [--retention R]]\n"
    "               [--encoding NAME]\n"
    "       trainer --help | --version\n";

// main puts the usage and an empty line before this text, so it does not repeat the synopsis.
constexpr const char *help =
    "Vocabulary trainer on the word table data.d in the current folder.\n"
    "\n"
    "Menu: 1 enter a word and its meaning, 2 take a multiple-choice test,\n"
    "3 look through the list, 4 quit (as does the end of input, Ctrl-D).\n"
    "A word or a meaning is one whole line, phrases too; it is stored in\n"
    "upper case, cut to 24 bytes of the table at a whole character (in review\n"
    "mode to the field's width, as review mode shows wide fields' texts whole).\n"
    "\n"
    "Review mode (--review): the same menu, but the test says what is waiting\n"
    "(\"12 words due today, 30 new words\"), asks the words that are due, the\n"
    "most overdue first, then the words never asked, and records every answer\n"
    "in the review log data.log.d beside the table (made when there is none).\n"
    "A correction waits for Enter; a word answered wrong, or a word never asked\n"
    "picked right (which may be a guess), is asked again later in the test.\n"
    "When nothing is due it offers to review the words due soonest, ahead of\n"
    "time. --reverse shows each meaning and asks its word. Settings that\n"
    "'words settings' wrote to data.settings.d apply; the options win over them.\n"
    "\n"
    "The table's encoding is the one --encoding names, else the one data.cpg\n"
    "beside it names, else the one its language-driver byte names; else its\n"
    "texts are taken as UTF-8, bytes that are not as they are. Texts are shown\n"
    "in the terminal's encoding (the locale's), a character it cannot show as\n"
    "?; a typed character the table's encoding cannot hold is stored as ?.\n"
    "\n"
    "  --review         review mode\n"
    "  --reverse        with --review: from the meaning to the word\n"
    "  --typed          with --review: type each answer; a mark or one letter\n"
    "                   off is almost right\n"
    "  --choices N      with --review: N choices a question, 2 to 10 (5)\n"
    "  --new N          with --review: at most N new words a day (no limit)\n"
    "  --retention R    with --review: the desired retention, 0.70 to 0.97\n"
    "                   (0.90); higher brings words back sooner\n"
    "  --encoding NAME  the table's encoding (cp850, cp1252, ISO-8859-1, UTF-8,\n"
    "                   any name iconv -l lists)\n"
    "  --help           show this text and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "For tests, TRAINER_TODAY=2026-12-25 (or 2026-12-25T08:30:00) sets the\n"
    "date and time review mode takes for now.\n";

// Writes `text` to standard output; a failure (a full disk, a closed pipe)
// is said on standard error and gives status 1.
int print(const char *text) {
    // fputs may only fill the buffer, so a full disk can go unnoticed until the flush. Flushing
    // here lets the failure still change the exit status.
    if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return EXIT_SUCCESS;
    std::perror("trainer: cannot write to standard output");
    return EXIT_FAILURE;
}

// Status 2 marks a mistake in how the program was called, apart from the 1 of a failure while
// running. The status is returned, not exited with, so callers pass it up to main.
int usage_error(const std::string &what) {
    std::fprintf(stderr, "trainer: %s\n%s", what.c_str(), usage);
    return 2;
}

int unexpected(const char *argument) {
    return usage_error(std::string("unexpected argument '") + argument + "'");
}

// An option with a value, "--NAME VALUE" or "--NAME=VALUE", at argv[i]:
// moves i past it and gives the value; none for another argument. `missing`
// is set when the value is not there.
std::optional<std::string> option_value(std::string_view name, int argc, char **argv, int &i, bool &missing) {
    const std::string_view argument = argv[i];
    if (argument == name) {
        if (i + 1 == argc) {
            missing = true;
            return std::nullopt;
        }
        // Moving i here makes the caller's loop step over the value. Whatever follows is taken as
        // the value, even if it looks like an option: "--encoding --review" names an encoding
        // "--review".
        return std::string(argv[++i]);
    }
    // The character after the name must be "=", so "--newer" is not taken for "--new". "--new="
    // does match and gives an empty value, which number_in then refuses.
    if (argument.starts_with(name) && argument.size() > name.size() && argument[name.size()] == '=')
        return std::string(argument.substr(name.size() + 1));
    return std::nullopt;
}

// A whole number from `low` to `high`, all of `text`.
std::optional<int32_t> number_in(const std::string &text, int32_t low, int32_t high) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars skips no white space and takes no plus sign, and it reports overflow as an error.
    // Comparing end with the end of the text refuses trailing characters: "5x" stops at the x and
    // gives nothing, as does an empty text.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

// A decimal number from `low` to `high`, all of `text`.
std::optional<double> decimal_in(const std::string &text, double low, double high) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The range test is written as a negated "inside" because from_chars also reads "nan". Every
    // comparison with NaN is false, so this form refuses it, where value < low || value > high
    // would let it through.
    if (error != std::errc() || end != text.data() + text.size() || !(value >= low && value <= high)) return std::nullopt;
    return value;
}

// The trainer's options, in any order, each at most once: --review,
// --reverse, --typed, --choices N, --new N, --retention R, --encoding NAME
// (or --OPTION=VALUE for those with a value).
int run_with_options(int argc, char **argv) {
    bool review = false, reverse = false, typed = false;
    std::optional<std::string> encoding;
    std::optional<int32_t> choices;
    ReviewOptions options;
    // Views suffice, since they point into argv or at string literals, which both outlast this
    // function.
    std::vector<std::string_view> review_only;  // the options given that need --review
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // In "--choices 3 --choices 4" the second option has moved i to the "4" by the time the
        // repeat is noticed; given still names "--choices".
        char *const given = argv[i];  // argv[i] moves on past an option's value
        // Set only by the option_value call whose name matches, and that call's branch is then
        // entered, so no later call in the chain sees it set.
        bool missing = false;
        if (argument == "--review" || argument == "--reverse" || argument == "--typed") {
            // Binds to the one flag the argument stands for, so a single test refuses a repeat of
            // any of the three.
            bool &option = argument == "--review" ? review : argument == "--reverse" ? reverse : typed;
            if (option) return unexpected(argv[i]);
            option = true;
            if (argument != "--review") review_only.push_back(argument);
        } else if (const auto name = option_value("--encoding", argc, argv, i, missing); name || missing) {
            if (missing) return usage_error("--encoding needs the name of an encoding");
            if (encoding) return unexpected(given);
            encoding = *name;
            try {
                // Checked while the arguments are read, so an unknown name ends with status 2
                // before the trainer starts.
                if (!text::encoding_known(*encoding))
                    return usage_error("unknown encoding '" + *encoding + "' (iconv -l lists the names it knows)");
            } catch (const text::TextError &e) {  // iconv knows the name but cannot start: no usage error
                std::fprintf(stderr, "trainer: --encoding: %s\n", e.what());
                return EXIT_FAILURE;
            }
        } else if (const auto count = option_value("--choices", argc, argv, i, missing); count || missing) {
            if (choices) return unexpected(given);
            // A missing value and a refused one both end as nullopt and share the message below:
            // "--choices" at the end of the line fails just as "--choices 11" does.
            choices = count ? number_in(*count, 2, 10) : std::nullopt;
            if (!choices) return usage_error("--choices needs a whole number from 2 to 10");
            review_only.push_back("--choices");
        } else if (const auto limit = option_value("--new", argc, argv, i, missing); limit || missing) {
            // Holding a value marks the option as given, which keeps "--new 0", a limit of no new
            // words, distinct from no limit at all.
            if (options.new_per_day) return unexpected(given);
            options.new_per_day = limit ? number_in(*limit, 0, INT32_MAX) : std::nullopt;
            if (!options.new_per_day) return usage_error("--new needs a whole number of new words a day, 0 or more");
            review_only.push_back("--new");
        } else if (const auto retention = option_value("--retention", argc, argv, i, missing); retention || missing) {
            if (options.retention) return unexpected(given);
            // The bounds tested are the constants of review::fsrs, while the message below and the
            // help spell them out as digits; a change to one needs the others changed too.
            options.retention = retention ? decimal_in(*retention, review::fsrs::min_retention, review::fsrs::max_retention)
                                          : std::nullopt;
            if (!options.retention) return usage_error("--retention needs a share of recall from 0.70 to 0.97");
            review_only.push_back("--retention");
        } else {
            return unexpected(argv[i]);
        }
    }
    // This waits until all arguments are read because they may come in any order: "--typed
    // --review" is fine. Without --review the first dependent option is named, so "--new 5
    // --typed" complains about --new.
    if (!review && !review_only.empty()) return usage_error(std::string(review_only.front()) + " needs --review");
    if (typed && choices) return usage_error("--choices is for multiple choice, not with --typed");
    options.typed = typed;
    // Without --choices the default that ReviewOptions brings along stays.
    options.choices = choices.value_or(options.choices);
    // A clock set wrong for a test is the caller's mistake, as a wrong argument is.
    const char *today = std::getenv(review::clock_variable);
    // An unset variable passes, and outside review mode its value is not checked, so a bad date
    // cannot stop the plain trainer.
    if (review && today != nullptr && !review::moment_from_text(today)) {
        std::fprintf(stderr, "trainer: %s='%s' is no date (give YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)\n",
                     review::clock_variable, today);
        return 2;
    }
    // reverse without review was refused above, so testing review first loses no setting.
    const TestKind kind = !review ? TestKind::random_words : reverse ? TestKind::review_reverse : TestKind::review;
    return run_trainer(kind, encoding, options);
}

}  // namespace

int main(int argc, char **argv) {
    // The argc test must come first, since argv[1] is no argument when none was given.
    const bool help_asked = argc > 1 && std::strcmp(argv[1], "--help") == 0;
    const bool version_asked = argc > 1 && std::strcmp(argv[1], "--version") == 0;
    // Both options count only as the sole argument. "--review --help" goes on to run_with_options,
    // which refuses --help as unexpected.
    if (argc == 2 && help_asked) return print((std::string(usage) + "\n" + help).c_str());
    if (argc == 2 && version_asked) return print("trainer " PROJECT_VERSION "\n");
    // Here argc is at least 3, since the case of exactly 2 has returned above, so argv[2] exists.
    if (help_asked || version_asked) return unexpected(argv[2]);
    try {
        return run_with_options(argc, argv);
    } catch (const std::bad_alloc &) {
        // bad_alloc derives from std::exception, so its handler has to stand first to be chosen.
        // The message is a plain literal and builds no string while memory is short. The leading
        // newline sets it apart from a prompt left unfinished.
        std::fprintf(stderr, "\ntrainer: not enough memory\n");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "\ntrainer: stopped: %s\n", e.what());
    }
    // Both handlers fall through to here; a normal run has already returned its own status.
    return 1;
}
