/*
 * Turns the arguments after a command's name into an Arguments object, checked against that
 * command's Usage row. parse_arguments makes a one-use ArgumentParser, whose loop sorts each
 * argument into options or operands and throws a CommandError on misuse. Commands then query the
 * result by option name or operand position, and format_option adds a check across two options.
 */
#include "command_line.h"

#include "messages.h"

#include "word_table_shape.h"

#include <algorithm>

namespace words {

bool Arguments::has(std::string_view option) const {
    return std::any_of(options_.begin(), options_.end(), [&](const auto &given) { return given.first == option; });
}

std::optional<std::string> Arguments::value(std::string_view option) const {
    // Searched from the back so that a repeated option's last value wins: `--to A --to B` gives B.
    // An option without a value also yields nullopt, so has() is what tells it from one not given.
    for (auto given = options_.rbegin(); given != options_.rend(); ++given)
        if (given->first == option) return given->second;
    return std::nullopt;
}

std::string Arguments::table(size_t index) const {
    return index < operands_.size() ? operands_[index] : wordtable::default_table;
}

class ArgumentParser {
public:
    ArgumentParser(const Command &command, const std::vector<std::string> &args) : command_(command), args_(args) {}

    Arguments parse(bool &help_asked) {
        help_asked = false;
        bool options_end = false;
        for (at_ = 0; at_ < args_.size(); ++at_) {
            const std::string &a = args_[at_];
            if (!options_end && a == "--") {
                options_end = true;
            } else if (!options_end && a == "--help") {
                // Parsing goes on after --help, so a later unknown option or too many operands
                // still throws.
                help_asked = true;
            } else if (!options_end && a.size() > 1 && a[0] == '-') {
                take_option(a);
            } else {
                parsed_.operands_.push_back(a);
            }
        }
        if (parsed_.operands_.size() > command_.usage->most_operands) throw CommandError("too many arguments", usage_error);
        return parsed_;
    }

private:
    void take_option(const std::string &given) {
        const size_t equals = given.find('=');
        // Only the first '=' splits: `--to=a=b` gives the value "a=b", and `--to=` an empty one.
        // Without '=', npos makes substr take the whole argument.
        const std::string name = given.substr(0, equals);
        const std::span<const Option> options = command_.usage->options;
        const auto option = std::find_if(options.begin(), options.end(), [&](const Option &o) { return name == o.name; });
        if (option == options.end())
            throw CommandError(std::string(command_.name) + ": unknown option " + name, usage_error);
        if (option->value == nullptr) {
            if (equals != std::string::npos) throw CommandError("option " + name + " takes no value", usage_error);
            parsed_.options_.emplace_back(name, std::nullopt);
        } else if (equals != std::string::npos) {
            parsed_.options_.emplace_back(name, given.substr(equals + 1));
        } else if (at_ + 1 < args_.size()) {
            // The next argument is the value whatever it looks like, even `--cut` or `--`.
            // Advancing at_ here keeps parse's loop from reading it again.
            parsed_.options_.emplace_back(name, args_[++at_]);
        } else {
            throw CommandError("option " + name + " needs a value (" + name + " " + option->value + ")", usage_error);
        }
    }

    const Command &command_;
    const std::vector<std::string> &args_;
    size_t at_ = 0;
    // Filled but never cleared by parse, so a parser serves one call.
    Arguments parsed_;
};

Arguments parse_arguments(const Command &command, const std::vector<std::string> &args, bool &help_asked) {
    return ArgumentParser(command, args).parse(help_asked);
}

std::string command_usage(const Usage &usage) { return std::string("usage: ") + usage.synopsis + "\n" + usage.description; }

std::optional<ListFormat> format_option(const Arguments &arguments) {
    if (arguments.has("--csv") && arguments.has("--tsv")) throw CommandError("--csv and --tsv exclude each other", usage_error);
    if (arguments.has("--csv")) return ListFormat::csv;
    if (arguments.has("--tsv")) return ListFormat::tsv;
    return std::nullopt;
}

}  // namespace words
