// words: word lists in and out of the trainer's table. See `words --help`
// and words(1).
#include "check.h"
#include "export.h"
#include "import.h"
#include "messages.h"

#include <algorithm>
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
     {"words import [OPTION]... LIST [TABLE]",
      "Appends the words of LIST (- for standard input) to TABLE, creating it when\n"
      "there is none: a word and its meaning on each line, split by a separator.\n"
      "  --separator C  the separator: a character, or Tab, Comma, Semicolon, Space,\n"
      "                 Pipe, Colon (--csv: a comma, --tsv: a tab). Otherwise it is\n"
      "                 the one of \",\" and \";\" (a LIST named .csv), tab (.tsv), or\n"
      "                 tab, \",\", \";\" and \"|\" (any other) that alone splits every\n"
      "                 line into cells; where two do, or none, LIST is refused\n"
      "  --columns W,M  the word and the meaning are columns W and M (from 1), the\n"
      "                 rest ignored\n"
      "  --header       the first line is a header, whatever it says\n"
      "  --no-header    the first line is words, whatever it says\n"
      "  --cut          texts longer than their field are cut, not refused\n"
      "A cell beginning with a quote is quoted as in CSV, whatever the separator;\n"
      "empty cells at the end of a line do not count. A first line naming the\n"
      "table's first two fields (also as WORD,C,24) is a header, and its columns are\n"
      "the word and the meaning. A flash-card export's #separator:, #html:,\n"
      "#columns: and #... column: lines are followed, other #key:value lines at the\n"
      "start skipped. Empty lines are skipped, and with a tab lines starting with #.\n"
      "Texts are trimmed and upper-cased as the trainer stores them. A list with any\n"
      "bad line is refused whole, every bad line named. Words already there are\n"
      "skipped and counted. The table changes all at once or not at all.\n"}},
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

// A command's arguments: its options (those it takes), the values of those
// that take one, and its operands.
struct Arguments {
    std::vector<std::string> options;
    std::map<std::string, std::string> values;
    std::vector<std::string> operands;
    bool has(const std::string &option) const {
        return std::find(options.begin(), options.end(), option) != options.end();
    }
    int count(std::initializer_list<const char *> names) const {
        return static_cast<int>(std::count_if(names.begin(), names.end(), [&](const char *n) { return has(n); }));
    }
};

// Options that take a value, as "--option VALUE" or "--option=VALUE".
const std::vector<std::string> value_options{"--separator", "--columns"};

std::optional<Arguments> parse(const std::vector<std::string> &args, const std::vector<std::string> &allowed,
                               size_t most_operands, std::string &problem) {
    Arguments parsed;
    bool options_end = false;
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string &a = args[k];
        if (!options_end && a == "--") {
            options_end = true;
        } else if (!options_end && a.size() > 1 && a[0] == '-') {
            const size_t equals = a.find('=');
            const std::string name = a.substr(0, equals);
            const bool takes_value = std::find(value_options.begin(), value_options.end(), name) != value_options.end();
            if (std::find(allowed.begin(), allowed.end(), name) == allowed.end() || (equals != std::string::npos && !takes_value)) {
                problem = "unknown option " + a;
                return std::nullopt;
            }
            if (takes_value && equals == std::string::npos && k + 1 == args.size()) {
                problem = name + " needs a value";
                return std::nullopt;
            }
            if (takes_value) parsed.values[name] = equals != std::string::npos ? a.substr(equals + 1) : args[++k];
            parsed.options.push_back(name);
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

// "W,M": two different column numbers from 1.
std::optional<ListColumns> columns_option(const std::string &value) {
    const auto number = [](std::string_view digits) -> std::optional<int> {
        if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        const int n = std::stoi(std::string(digits));
        return n >= 1 ? std::optional<int>(n) : std::nullopt;
    };
    const size_t comma = value.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const auto word = number(std::string_view(value).substr(0, comma));
    const auto meaning = number(std::string_view(value).substr(comma + 1));
    if (!word || !meaning || *word == *meaning) return std::nullopt;
    return ListColumns{*word, *meaning};
}

// How import reads its list, from its options; unset, with `problem` said,
// for options that make no sense together.
std::optional<ListOptions> list_options(const Arguments &a, std::string &problem) {
    ListOptions options;
    if (a.count({"--separator", "--csv", "--tsv"}) > 1) {
        problem = "--separator, --csv and --tsv exclude each other";
        return std::nullopt;
    }
    if (a.has("--header") && a.has("--no-header")) {
        problem = "--header and --no-header exclude each other";
        return std::nullopt;
    }
    if (a.has("--csv")) options.separator = ',';
    if (a.has("--tsv")) options.separator = '\t';
    if (a.has("--separator")) {
        options.separator = separator_named(a.values.at("--separator"));
        if (!options.separator) {
            problem = "--separator takes one character or a name (Tab, Comma, Semicolon, Space, Pipe, Colon), not " +
                      quoted(a.values.at("--separator"));
            return std::nullopt;
        }
    }
    if (a.has("--columns")) {
        options.columns = columns_option(a.values.at("--columns"));
        if (!options.columns) {
            problem = "--columns takes two different column numbers from 1, as 1,2, not " + quoted(a.values.at("--columns"));
            return std::nullopt;
        }
    }
    if (a.has("--header")) options.header = HeaderLine::skip;
    if (a.has("--no-header")) options.header = HeaderLine::words;
    return options;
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
        const auto a = with({"--separator", "--csv", "--tsv", "--columns", "--header", "--no-header", "--cut"}, 2);
        if (a && a->operands.empty()) return usage_failure("import needs a LIST");
        if (!a) return usage_failure(problem);
        const std::optional<ListOptions> options = list_options(*a, problem);
        if (!options) return usage_failure(problem);
        return import_list({a->operands[0], table_operand(*a, 1), *options, a->has("--cut")});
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
