// words: word lists in and out of the trainer's table. See `words --help`
// and words(1).
#include "check.h"
#include "command_line.h"
#include "convert.h"
#include "export.h"
#include "import.h"
#include "mend.h"
#include "messages.h"
#include "settings_command.h"
#include "stats.h"
#include "tune.h"
#include "widen.h"
#include "warning.h"

#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace words;

// Declared ahead because the command table refers to it, while its definition looks commands up in
// that table.
int cmd_help(const Arguments &arguments);

const Usage help_usage{{}, 1, "words help COMMAND", "Shows the usage of COMMAND.\n"};

// Every command: adding one is adding its row.
const std::vector<Command> &commands() {
    // Built on the first call and kept until exit, so the pointers command_named returns stay
    // valid. The order of the rows is the order in which usage() lists them.
    static const std::vector<Command> table{
        {"new", cmd_new, &new_usage},
        {"import", cmd_import, &import_usage},
        {"export", cmd_export, &export_usage},
        {"check", cmd_check, &check_usage},
        {"info", cmd_info, &info_usage},
        {"stats", cmd_stats, &stats_usage},
        {"tune", cmd_tune, &tune_usage},
        {"settings", cmd_settings, &settings_usage},
        {"remove", cmd_remove, &remove_usage},
        {"fix", cmd_fix, &fix_usage},
        {"convert", cmd_convert, &convert_usage},
        {"widen", cmd_widen, &widen_usage},
        {"help", cmd_help, &help_usage},
    };
    return table;
}

// The name must match exactly, case included. Null means there is no such command, and callers
// must test for it before use.
const Command *command_named(const std::string &name) {
    for (const Command &command : commands())
        if (name == command.name) return &command;
    return nullptr;
}

std::string usage() {
    std::string text = "usage: words COMMAND [OPTION]... [ARGUMENT]...\n"
                       "Word lists in and out of the trainer's table (default TABLE: data.d).\n\n";
    // The synopses come from the table, so a new row shows up here without a change to this text.
    for (const Command &command : commands()) text += std::string("  ") + command.usage->synopsis + "\n";
    text += "  words --help | --version\n\n"
            "Options that take a value are given as --OPTION VALUE or --OPTION=VALUE.\n"
            "A list is UTF-8 (or UTF-16 with its mark) unless import's --encoding names it.\n"
            "A table's encoding is --encoding NAME, else what its .cpg file or its\n"
            "language-driver byte names, else UTF-8 when every text is, else unknown\n"
            "(byte for byte). The texts of a list, and those remove and fix are given\n"
            "(UTF-8), go into it converted; export and stats give UTF-8.\n"
            "Exit status: 0 done; 1 input or table refused, nothing written (check: problems\n"
            "found); 2 usage error; 3 done, but a warning says what is not sure. See words(1).\n";
    return text;
}

// Returns the status instead of exiting, so a caller can report the problem and leave in one
// return statement.
int usage_failure(const std::string &problem) {
    complain(problem);
    complain("try 'words --help'");
    return usage_error;
}

// Output that could not be written gives `refused`, so that a script does not take lost help text
// for success.
int show(const std::string &text) { return write_out(text) ? done : refused; }

// Its errors are thrown, not printed: run() catches them and adds the hint to try --help.
int cmd_help(const Arguments &arguments) {
    if (arguments.operands().size() != 1) throw CommandError("help needs one COMMAND", usage_error);
    const Command *command = command_named(arguments.operands()[0]);
    if (command == nullptr) throw CommandError("no command " + arguments.operands()[0], usage_error);
    return show(command_usage(*command->usage));
}

// Finds the command, parses its arguments and runs it, turning a CommandError from either step
// into an exit status. Other exceptions pass through to main.
int run(const std::string &name, const std::vector<std::string> &args) {
    const Command *command = command_named(name);
    if (command == nullptr) return usage_failure("unknown command " + name);
    try {
        bool help_asked = false;
        const Arguments arguments = parse_arguments(*command, args, help_asked);
        // When help is asked for, the command itself is not run, so nothing is changed.
        return help_asked ? show(command_usage(*command->usage)) : command->run(arguments);
    } catch (const CommandError &e) {
        // Only a usage error gets the hint about --help; a refused input or table is reported by
        // its message alone, with the status the error carries.
        if (e.status == usage_error) return usage_failure(e.what());
        complain(e.what());
        return e.status;
    }
}

}  // namespace

int main(int argc, char **argv) {
    // Both sinks are set before any command runs, so that no message raised by one comes too early
    // for them. Warnings get a prefix here, notices do not.
    wordtable::set_warning_sink([](const std::string &message) { complain("warning: " + message); });
    wordtable::set_notice_sink([](const std::string &message) { complain(message); });
    // The handler for bad_alloc has to stand before the one for std::exception, its base class,
    // which would otherwise catch it first and print a less helpful message.
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.empty()) return usage_failure("a COMMAND is needed");
        // Only the first argument is tested here; a --help after a command name is left to
        // parse_arguments.
        if (args[0] == "--help") return show(usage());
        if (args[0] == "--version") return show(std::string("words ") + PROJECT_VERSION + "\n");
        // The command name is taken off: `words fix A B` runs "fix" with the arguments A and B.
        return run(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const std::bad_alloc &) {
        // The commands name the file they ran out of room for; this is what is left.
        complain("not enough memory");
        return refused;
    } catch (const std::exception &e) {
        complain(std::string("stopped: ") + e.what());
        return refused;
    }
}
