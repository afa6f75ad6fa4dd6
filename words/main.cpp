// words: word lists in and out of the trainer's table. See `words --help`
// and words(1).
#include "check.h"
#include "export.h"
#include "import.h"
#include "messages.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace words;

constexpr const char *default_table = "data.d";

struct Command {
    const char *synopsis;
    const char *description;
};

const std::map<std::string, Command> commands{
    {"new",
     {"words new [--starter] [TABLE]",
      "Creates TABLE as an empty word table (fields WORD and MEANING, 24 bytes each),\n"
      "or with --starter holding the starter words. Refuses a TABLE that exists.\n"}},
    {"import",
     {"words import [--csv | --tsv] [--cut] LIST [TABLE]",
      "Appends the words of LIST (- for standard input) to TABLE, creating it when\n"
      "there is none. LIST is TSV (word, a tab, meaning) or CSV; a name ending in\n"
      ".csv is CSV unless --tsv says otherwise. A header line naming the table's\n"
      "first two fields is skipped, as are empty lines and, in TSV, lines starting\n"
      "with #. Texts are trimmed and upper-cased as the trainer stores them. A list\n"
      "with any bad line is refused whole, every bad line named; --cut cuts texts\n"
      "longer than their field instead. Words already there are skipped and counted.\n"
      "The table changes all at once or not at all.\n"}},
    {"export",
     {"words export [--csv | --tsv] [TABLE]",
      "Writes every record of TABLE to standard output as TSV (or CSV), a line of\n"
      "field names first, each field without the spaces after it.\n"}},
    {"check",
     {"words check [--repair] [TABLE]",
      "Reports what is wrong with TABLE, one line each: records counted but not in\n"
      "the file, bytes after the last counted record, a misplaced end mark, a stored\n"
      "record width the fields do not give, fields the trainer cannot use as words,\n"
      "records marked deleted. --repair drops uncounted bytes, puts the end mark back\n"
      "and lowers the count to the records held, never losing a record with text.\n"
      "Exits 0 when nothing is (left) wrong, 1 otherwise.\n"}},
    {"info",
     {"words info [TABLE]",
      "Shows TABLE's record count, fields, record width, header date, file size and\n"
      "whether it ends with the end mark.\n"}},
    {"help", {"words help COMMAND", "Shows the usage of COMMAND.\n"}},
};

std::string usage() {
    std::string text = "Usage: words COMMAND [OPTION]... [ARGUMENT]...\n"
                       "Word lists in and out of the trainer's table (default TABLE: data.d).\n\n";
    for (const auto &[name, command] : commands) text += std::string("  ") + command.synopsis + "\n";
    text += "  words --help | --version\n\n"
            "Exit status: 0 done; 1 input or table refused, nothing written (check: problems\n"
            "found); 2 usage error; 3 done, but a warning says what is not sure. See words(1).\n";
    return text;
}

int usage_failure(const std::string &problem) {
    complain(problem);
    complain("try 'words --help'");
    return usage_error;
}

// A command's arguments: its options (those it takes) and its operands.
struct Arguments {
    std::vector<std::string> options;
    std::vector<std::string> operands;
    bool has(const std::string &option) const {
        return std::find(options.begin(), options.end(), option) != options.end();
    }
};

std::optional<Arguments> parse(const std::vector<std::string> &args, const std::vector<std::string> &allowed,
                               size_t most_operands, std::string &problem) {
    Arguments parsed;
    bool options_end = false;
    for (const std::string &a : args) {
        if (!options_end && a == "--") {
            options_end = true;
        } else if (!options_end && a.size() > 1 && a[0] == '-') {
            if (std::find(allowed.begin(), allowed.end(), a) == allowed.end()) {
                problem = "unknown option " + a;
                return std::nullopt;
            }
            parsed.options.push_back(a);
        } else {
            parsed.operands.push_back(a);
        }
    }
    if (parsed.operands.size() > most_operands) {
        problem = "too many arguments";
        return std::nullopt;
    }
    if (parsed.has("--csv") && parsed.has("--tsv")) {
        problem = "--csv and --tsv exclude each other";
        return std::nullopt;
    }
    return parsed;
}

std::optional<ListFormat> format_option(const Arguments &a) {
    if (a.has("--csv")) return ListFormat::csv;
    if (a.has("--tsv")) return ListFormat::tsv;
    return std::nullopt;
}

std::string table_operand(const Arguments &a, size_t index) {
    return a.operands.size() > index ? a.operands[index] : default_table;
}

int run(const std::string &name, const std::vector<std::string> &args) {
    std::string problem;
    const auto with = [&](const std::vector<std::string> &allowed, size_t most) {
        return parse(args, allowed, most, problem);
    };
    if (name == "new") {
        const auto a = with({"--starter"}, 1);
        return a ? new_table(table_operand(*a, 0), a->has("--starter")) : usage_failure(problem);
    }
    if (name == "import") {
        const auto a = with({"--csv", "--tsv", "--cut"}, 2);
        if (a && a->operands.empty()) return usage_failure("import needs a LIST");
        if (!a) return usage_failure(problem);
        return import_list({a->operands[0], table_operand(*a, 1), format_option(*a), a->has("--cut")});
    }
    if (name == "export") {
        const auto a = with({"--csv", "--tsv"}, 1);
        return a ? export_table(table_operand(*a, 0), format_option(*a).value_or(ListFormat::tsv)) : usage_failure(problem);
    }
    if (name == "check") {
        const auto a = with({"--repair"}, 1);
        return a ? check_table(table_operand(*a, 0), a->has("--repair")) : usage_failure(problem);
    }
    if (name == "info") {
        const auto a = with({}, 1);
        return a ? show_info(table_operand(*a, 0)) : usage_failure(problem);
    }
    if (name == "help") {
        if (args.size() != 1 || commands.count(args[0]) == 0)
            return usage_failure(args.size() == 1 ? "no command " + args[0] : "help needs one COMMAND");
        const Command &command = commands.at(args[0]);
        return write_out(std::string("Usage: ") + command.synopsis + "\n" + command.description) ? done : refused;
    }
    return usage_failure("unknown command " + name);
}

}  // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage_failure("a COMMAND is needed");
    if (args[0] == "--help") return write_out(usage()) ? done : refused;
    if (args[0] == "--version") return write_out(std::string("words ") + PROJECT_VERSION + "\n") ? done : refused;
    return run(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
}
