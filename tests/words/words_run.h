// The real `words` program run on files in a scratch folder, for the tests
// of the program and for the interoperation tests that read what it wrote.
#ifndef TESTS_WORDS_WORDS_RUN_H
#define TESTS_WORDS_WORDS_RUN_H

#include "console_program.h"
#include "peers.h"
#include "table_file.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <string>
#include <vector>

namespace words_run {

// Skips the running test when `path`, a file of the Debian package
// `package`, is missing, or fails it when peers are required
// (REQUIRE_PEERS=1). A macro, as REQUIRE_PEER is.
#define REQUIRE_PACKAGE_FILE(path, package)                                                              \
    do {                                                                                                 \
        if (!std::filesystem::exists(path)) {                                                            \
            const std::string why = std::string(path) + " is missing: install the package " + (package); \
            if (::interop::peers_required()) FAIL() << why;                                              \
            GTEST_SKIP() << why;                                                                         \
        }                                                                                                \
    } while (0)

// Mnemosyne 2.9's own Python modules, which the tests drive without its
// window (fixtures/formats/import-into-mnemosyne.py).
extern const interop::Peer mnemosyne;

// What Mnemosyne's own importer made of `file` (an Anki package, its name
// ending in .apkg, or else a tab-separated list) in a new collection in the
// folder `scratch`: its facts, a line "WORD\tMEANING" each, and its
// repetitions, a line "UNIX_TIME\tGRADE\tVIEW\tWORD" each.
struct MnemosyneImport {
    interop::RunResult run;
    std::string facts;
    std::string answers;
};
MnemosyneImport import_into_mnemosyne(const std::filesystem::path &file, const std::filesystem::path &scratch);

// Runs `words ARGS...` in `folder`, `input` on its standard input.
interop::RunResult run_words(const std::filesystem::path &folder, const std::vector<std::string> &args,
                             const std::string &input = "");

// Who runs `words` and where its standard output goes, for run_words_as.
struct RunAs {
    std::optional<uid_t> user;   // unset: this process's user; else user and group this id
    std::vector<gid_t> groups;   // the supplementary groups of `user`
    std::string output;          // a file for standard output; empty: collected
};

// Runs `words ARGS...` in `folder` as `as` says, standard input empty.
interop::RunResult run_words_as(const RunAs &as, const std::filesystem::path &folder,
                                const std::vector<std::string> &args);

// Starts `words ARGS...` in `folder` on a pseudo-terminal or on pipes (its
// messages then with its output), after `file_size_limit` (0: none) has
// been put on the files it writes.
std::unique_ptr<console_program::ConsoleProgram> start_words(const std::filesystem::path &folder,
                                                             console_program::Console console,
                                                             const std::vector<std::string> &args,
                                                             rlim_t file_size_limit = 0);

// `PROGRAM ARGS...` run in `folder` with its address space limited to
// `bytes` (RLIMIT_AS, set by prlimit in the child), `input` its standard input.
interop::RunResult run_within(const std::filesystem::path &folder, size_t bytes, const std::string &program,
                              const std::vector<std::string> &args, const std::string &input = "/dev/null");

// `words ARGS...` run so.
inline interop::RunResult run_words_within(const std::filesystem::path &folder, size_t bytes,
                                           const std::vector<std::string> &args) {
    return run_within(folder, bytes, WORDS_PROGRAM, args);
}

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif

// A TSV list of `words` distinct words, "word<i>", "meaning <i>".
std::string numbered_list(int words);

// The names in `folder`, sorted.
std::vector<std::string> files_in(const std::filesystem::path &folder);

// A list file in `folder` with the given bytes; its path.
std::filesystem::path write_list(const std::filesystem::path &folder, const std::string &name,
                                 const std::string &bytes);

// A word table (WORD and MEANING, "C" fields of 24 bytes) holding `words`,
// with the end mark, its language-driver byte `driver`.
testing_tables::TableSpec word_table(const std::vector<std::vector<std::string>> &words, uint8_t driver = 0);

// Writes the table `path` as `spec` says, and beside it `cpg` as its .cpg
// file ("t.d": "t.cpg") when given.
void write_table_and_cpg(const std::filesystem::path &path, const testing_tables::TableSpec &spec,
                         const std::optional<std::string> &cpg);

// The field texts of every record, read by the table library, trailing
// spaces dropped: [record][field].
std::vector<std::vector<std::string>> read_records(const std::filesystem::path &table);

}  // namespace words_run

#endif
