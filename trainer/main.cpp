// The trainer's program entry: without arguments the trainer itself, with
// --review (and --reverse) its review mode, with --encoding the table's
// encoding named, and the two options every installed program answers.
#include "clock.h"
#include "encoding.h"
#include "trainer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char *usage =
    "usage: trainer [--review [--reverse]] [--encoding NAME]\n"
    "       trainer --help | --version\n";

constexpr const char *help =
    "Vocabulary trainer on the word table data.d in the current folder.\n"
    "\n"
    "Menu: 1 enter a word and its meaning, 2 take a multiple-choice test,\n"
    "3 look through the list, 4 quit (as does the end of input, Ctrl-D).\n"
    "A word or a meaning is one whole line, phrases too; it is stored in\n"
    "upper case, cut to 24 bytes of the table at a whole character (in review\n"
    "mode to the field's width, as review mode shows wide fields' texts whole).\n"
    "\n"
    "Review mode (--review): the same menu, but the test asks the words that\n"
    "are due, the most overdue first, then the words never asked, each once,\n"
    "and records every answer in the review log data.log.d beside the table\n"
    "(made when there is none). --reverse shows each meaning and asks its word.\n"
    "\n"
    "The table's encoding is the one --encoding names, else the one data.cpg\n"
    "beside it names, else the one its language-driver byte names; else its\n"
    "texts are taken as UTF-8, bytes that are not as they are. Texts are shown\n"
    "in the terminal's encoding (the locale's), a character it cannot show as\n"
    "?; a typed character the table's encoding cannot hold is stored as ?.\n"
    "\n"
    "  --review         review mode\n"
    "  --reverse        with --review: from the meaning to the word\n"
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
    if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return EXIT_SUCCESS;
    std::perror("trainer: cannot write to standard output");
    return EXIT_FAILURE;
}

int usage_error(const std::string &what) {
    std::fprintf(stderr, "trainer: %s\n%s", what.c_str(), usage);
    return 2;
}

constexpr std::string_view encoding_option = "--encoding", encoding_prefix = "--encoding=";

int unexpected(const char *argument) {
    return usage_error(std::string("unexpected argument '") + argument + "'");
}

// The trainer's options, in any order, each at most once: --review,
// --reverse, --encoding NAME (or --encoding=NAME).
int run_with_options(int argc, char **argv) {
    bool review = false, reverse = false;
    std::optional<std::string> encoding;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--review" || argument == "--reverse") {
            bool &option = argument == "--review" ? review : reverse;
            if (option) return unexpected(argv[i]);
            option = true;
        } else if (argument == encoding_option || argument.starts_with(encoding_prefix)) {
            if (encoding) return unexpected(argv[i]);
            if (argument == encoding_option && i + 1 == argc) return usage_error("--encoding needs the name of an encoding");
            encoding = argument == encoding_option ? std::string(argv[++i]) : std::string(argument.substr(encoding_prefix.size()));
            if (!text::encoding_known(*encoding))
                return usage_error("unknown encoding '" + *encoding + "' (iconv -l lists the names it knows)");
        } else {
            return unexpected(argv[i]);
        }
    }
    if (reverse && !review) return usage_error("--reverse needs --review");
    // A clock set wrong for a test is the caller's mistake, as a wrong argument is.
    const char *today = std::getenv(review::clock_variable);
    if (review && today != nullptr && !review::moment_from_text(today)) {
        std::fprintf(stderr, "trainer: %s='%s' is no date (give YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)\n",
                     review::clock_variable, today);
        return 2;
    }
    const TestKind kind = !review ? TestKind::random_words : reverse ? TestKind::review_reverse : TestKind::review;
    return run_trainer(kind, encoding);
}

}  // namespace

int main(int argc, char **argv) {
    const bool help_asked = argc > 1 && std::strcmp(argv[1], "--help") == 0;
    const bool version_asked = argc > 1 && std::strcmp(argv[1], "--version") == 0;
    if (argc == 2 && help_asked) return print((std::string(usage) + "\n" + help).c_str());
    if (argc == 2 && version_asked) return print("trainer " PROJECT_VERSION "\n");
    if (help_asked || version_asked) return unexpected(argv[2]);
    return run_with_options(argc, argv);
}
