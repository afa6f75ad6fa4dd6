/*
 * Puts the `words` program, or a peer tool, to work inside a scratch folder, and prepares and
 * reads back the files such runs use. The one-shot runners of `words` build a `/bin/sh -c` command
 * that changes into the folder and then replaces itself with the program, so the test's own
 * working directory stays as it was. start_words instead gives ConsoleProgram a function that does
 * the setup itself and ends in execv. The other helpers write lists and tables as input and turn
 * tables back into strings to compare.
 */
#include "words_run.h"

#include "dbf.h"
#include "table_file.h"
#include "test_support/other_users.h"

#include <algorithm>
#include <csignal>
#include <stdexcept>
#include <unistd.h>

namespace words_run {

const interop::Peer mnemosyne{"Mnemosyne", "mnemosyne", "/usr/bin/python3", {"-c", "import mnemosyne.libmnemosyne"}};

MnemosyneImport import_into_mnemosyne(const std::filesystem::path &file, const std::filesystem::path &scratch) {
    MnemosyneImport made{interop::run({"/usr/bin/python3", MNEMOSYNE_IMPORTER, file.string(), scratch.string()}), "", ""};
    const std::string &out = made.run.out;
    // Lines with another start are skipped. "fact\tdog\tHund" adds "dog\tHund\n" to the facts; 5
    // and 7 are the lengths of the prefixes with their tabs.
    for (size_t at = 0; at < out.size();) {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        if (line.starts_with("fact\t")) made.facts += line.substr(5) + "\n";
        if (line.starts_with("answer\t")) made.answers += line.substr(7) + "\n";
        // A last line without a newline ends the loop here: npos + 1 would wrap round to 0 and
        // read the output from its start again.
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return made;
}

interop::RunResult run_words(const std::filesystem::path &folder, const std::vector<std::string> &args,
                             const std::string &input) {
    // The input lies in the folder itself while the program runs and is removed before returning,
    // so files_in does not list it afterwards.
    const std::filesystem::path in = folder / ".standard-input";
    testing_tables::write_file(in, input);
    // `sh` becomes $0, the folder $1 and the input file $2; after `shift 2`, "$@" is the program
    // and its arguments, so no argument needs quoting. The input is opened after the cd, so
    // `folder` has to be an absolute path.
    std::vector<std::string> argv{"/bin/sh", "-c", "dir=$1; in=$2; shift 2; cd \"$dir\" && exec \"$@\" <\"$in\"",
                                  "sh", folder.string(), in.string(), WORDS_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    interop::RunResult result = interop::run(argv);
    std::filesystem::remove(in);
    return result;
}

interop::RunResult run_words_as(const RunAs &as, const std::filesystem::path &folder,
                                const std::vector<std::string> &args) {
    std::vector<std::string> argv;
    if (as.user) {
        std::string groups;
        for (const gid_t g : as.groups) groups += (groups.empty() ? "" : ",") + std::to_string(g);
        // setpriv wants to be told about the supplementary groups when it changes the group id, so
        // an empty list becomes --clear-groups; ids 4 and 24 give --groups=4,24.
        argv = {"setpriv", "--reuid=" + std::to_string(*as.user), "--regid=" + std::to_string(*as.user),
                groups.empty() ? "--clear-groups" : "--groups=" + groups, "--"};
    }
    // The redirection happens after setpriv has changed the user, so the output file is opened
    // with that user's rights, and a relative name lands in the folder.
    const std::vector<std::string> shell{"/bin/sh", "-c",
                                         "dir=$1; out=$2; shift 2; cd \"$dir\" || exit 126; "
                                         "if [ -n \"$out\" ]; then exec \"$@\" >\"$out\"; else exec \"$@\"; fi",
                                         "sh", folder.string(), as.output,
                                         as.user ? test_support::runnable_by_others(WORDS_PROGRAM) : WORDS_PROGRAM};
    argv.insert(argv.end(), shell.begin(), shell.end());
    argv.insert(argv.end(), args.begin(), args.end());
    return interop::run(argv);
}

std::unique_ptr<console_program::ConsoleProgram> start_words(const std::filesystem::path &folder,
                                                             console_program::Console console,
                                                             const std::vector<std::string> &args,
                                                             rlim_t file_size_limit) {
    const std::string where = folder;
    const bool on_pipes = console == console_program::Console::pipes;
    return std::make_unique<console_program::ConsoleProgram>(
        folder, console, console_program::Launch{WORDS_PROGRAM, [where, args, file_size_limit, on_pipes] {
            if (file_size_limit != 0) {
                const rlimit size{file_size_limit, file_size_limit};
                // An ignored signal and the limits survive execv, so both hold in the program that
                // follows.
                std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
                if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(126);
            }
            if (chdir(where.c_str()) != 0 || (on_pipes && dup2(STDOUT_FILENO, STDERR_FILENO) < 0)) _exit(126);
            std::vector<char *> argv{const_cast<char *>("words")};
            for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(WORDS_PROGRAM, argv.data());
            _exit(127);
        }});
}

interop::RunResult run_within(const std::filesystem::path &folder, size_t bytes, const std::string &program,
                              const std::vector<std::string> &args, const std::string &input) {
    std::vector<std::string> argv{"prlimit", "--as=" + std::to_string(bytes), "--", "/bin/sh", "-c",
                                  "dir=$1; shift; cd \"$dir\" && exec \"$@\"", "sh", folder.string(), program};
    argv.insert(argv.end(), args.begin(), args.end());
    return interop::run(argv, input);
}

std::string numbered_list(int words) {
    std::string list;
    for (int i = 0; i < words; ++i) list += "word" + std::to_string(i) + "\tmeaning " + std::to_string(i) + "\n";
    return list;
}

std::vector<std::string> files_in(const std::filesystem::path &folder) {
    std::vector<std::string> names;
    // The iterator's order is unspecified, hence the sort; subfolders appear by name and are not
    // entered.
    for (const auto &entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::filesystem::path write_list(const std::filesystem::path &folder, const std::string &name,
                                 const std::string &bytes) {
    const std::filesystem::path path = folder / name;
    testing_tables::write_file(path, bytes);
    return path;
}

testing_tables::TableSpec word_table(const std::vector<std::vector<std::string>> &words, uint8_t driver) {
    testing_tables::TableSpec spec{{{"WORD", 'C', 24}, {"MEANING", 'C', 24}}};
    for (const auto &w : words) spec.records.push_back(testing_tables::record({24, 24}, w));
    spec.end_mark = true;
    spec.language_driver = driver;
    return spec;
}

void write_table_and_cpg(const std::filesystem::path &path, const testing_tables::TableSpec &spec,
                         const std::optional<std::string> &cpg) {
    testing_tables::write_table(path, spec);
    // An empty string still makes an empty .cpg file; nullopt makes none. replace_extension
    // changes its object, so it works on a copy.
    if (cpg) testing_tables::write_file(std::filesystem::path(path).replace_extension(".cpg"), *cpg);
}

std::vector<std::vector<std::string>> read_records(const std::filesystem::path &table) {
    DBF d{};
    if (db_open(table.c_str(), &d) == nullptr) throw std::runtime_error("cannot open " + table.string());
    std::vector<std::vector<std::string>> records;
    // Record numbers run from 1 to db_lastrec, field numbers from 0; an empty table gives no
    // records.
    for (int32_t n = 1; n <= db_lastrec(&d); ++n) {
        if (db_goto(&d, n) < 0) throw std::runtime_error("cannot read " + table.string());
        std::vector<std::string> fields;
        for (uint16_t f = 0; f < db_fcount(&d); ++f)
            fields.push_back(interop::trim_right(db_getd(&d, static_cast<int16_t>(f))));
        records.push_back(fields);
    }
    db_close(&d);
    return records;
}

}  // namespace words_run
