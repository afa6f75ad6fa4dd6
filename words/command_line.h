// The command line of `words`: each command is a row of one table (its name,
// the function that runs it, the options it takes, its synopsis and its
// description), which drives dispatch, the usage, `help COMMAND` and the
// parsing of each command's options. Each command keeps its row's parts
// beside its code; main.cpp holds the table.
#ifndef WORDS_COMMAND_LINE_H
#define WORDS_COMMAND_LINE_H

#include "word_list.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace words {

// An option a command takes: "--cut", or one with a value ("--to" "NAME"),
// given as `--to NAME` or `--to=NAME`.
struct Option {
    const char *name;
    const char *value = nullptr;  // the value's name in messages; null: the option takes none
};

// A command's arguments once parsed: the options given, in order, and the
// operands.
class Arguments {
public:
    bool has(std::string_view option) const;
    // The value of the last `option` given, if any.
    std::optional<std::string> value(std::string_view option) const;
    const std::vector<std::string> &operands() const { return operands_; }
    // Operand `index`, or the default table when there are fewer.
    std::string table(size_t index) const;

private:
    friend class ArgumentParser;
    std::vector<std::pair<std::string, std::optional<std::string>>> options_;
    std::vector<std::string> operands_;
};

// What a command takes and how it is used, kept beside its code.
struct Usage {
    std::span<const Option> options;
    size_t most_operands;
    const char *synopsis;     // "words import [--csv | --tsv] [--cut] LIST [TABLE]"
    const char *description;  // lines, each ending in a line end
};

// A row of the table of commands.
struct Command {
    const char *name;
    int (*run)(const Arguments &arguments);
    const Usage *usage;
};

// `args` (what follows the command's name) by `command`'s options: "--"
// ends the options, "-" is an operand (standard input), and "--help" asks
// for the command's usage, which `help_asked` then says. Throws a usage
// CommandError for an option the command does not take, a value missing or
// given to an option that takes none, or more operands than it takes.
Arguments parse_arguments(const Command &command, const std::vector<std::string> &args, bool &help_asked);

// The command's usage as `help COMMAND` shows it.
std::string command_usage(const Usage &usage);

// The list format --csv or --tsv asks for, if either; throws a usage
// CommandError for both.
std::optional<ListFormat> format_option(const Arguments &arguments);

}  // namespace words

#endif
