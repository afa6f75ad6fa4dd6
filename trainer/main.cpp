// The trainer's program entry: without arguments the trainer itself, and
// the two options every installed program answers.
#include "trainer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char *usage = "usage: trainer [--help | --version]\n";

constexpr const char *help =
    "Vocabulary trainer on the word table data.d in the current folder.\n"
    "\n"
    "Menu: 1 enter a word and its meaning, 2 take a multiple-choice test,\n"
    "3 look through the list, 4 quit (as does the end of input, Ctrl-D).\n"
    "A word or a meaning is one whole line, phrases too; it is stored in\n"
    "upper case, cut to 24 bytes at a whole UTF-8 character.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

// Writes `text` to standard output; a failure (a full disk, a closed pipe)
// is said on standard error and gives status 1.
int print(const char *text) {
    if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return EXIT_SUCCESS;
    std::perror("trainer: cannot write to standard output");
    return EXIT_FAILURE;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 1) return run_trainer();
    const bool help_asked = std::strcmp(argv[1], "--help") == 0;
    const bool version_asked = std::strcmp(argv[1], "--version") == 0;
    if (argc == 2 && help_asked) return print((std::string(usage) + "\n" + help).c_str());
    if (argc == 2 && version_asked) return print("trainer " PROJECT_VERSION "\n");
    const char *unexpected = help_asked || version_asked ? argv[2] : argv[1];
    std::fprintf(stderr, "trainer: unexpected argument '%s'\n%s", unexpected, usage);
    return 2;
}
