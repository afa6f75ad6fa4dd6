// `words settings`: reads the settings file beside the table, changes the
// settings given on the command line, writes the file whole when any was
// given, and shows the settings.
#include "settings_command.h"

#include "messages.h"
#include "side_file.h"
#include "word_table.h"

#include <charconv>
#include <optional>

namespace words {
namespace {

// An entry with a second string takes a value and one without is a bare flag. cmd_settings looks
// the options up by these same spellings, so a name changed here must change there too.
constexpr Option settings_option_list[] = {{"--new", "N"}, {"--retention", "R"}, {"--reset-parameters"}};

// The whole of `text` as a number of type Number, or a usage error.
template <class Number>
Number number_option(const char *option, const std::string &text, const char *what) {
    // from_chars ignores the locale and skips no leading blanks, so the text must begin with the
    // number itself.
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Comparing `end` with the end of the text refuses a number with something after it: "12x"
    // parses as 12 without an error but stops at the x. A whole number too large for an int comes
    // back as an error instead.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw UsageError{std::string(option) + " takes " + what + ", not " + quoted(text)};
    return value;
}

// `value` in its shortest form, with a point whatever the locale.
std::string shortest(double value) {
    // The shortest form of a double takes at most 24 characters, so 32 are enough. to_chars writes
    // no closing zero, which is why the string is built up to `end`.
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    return error == std::errc() ? std::string(digits, end) : std::string();
}

}  // namespace

const Usage settings_usage{settings_option_list, 1,
    "words settings [--new N | --new off] [--retention R] [--reset-parameters] [TABLE]",
    "Shows the review settings of TABLE, kept beside it in NAME.settings.d, and which\n"
    "are at their defaults; with an option, sets it first (the file is written whole).\n"
    "  --new N    at most N new words (0 to 100000) in each day's review tests;\n"
    "             --new off: no limit (the default)\n"
    "  --retention R\n"
    "             the desired retention, the recall at which a word falls due:\n"
    "             0.70 to 0.97 (default 0.9); higher asks more often\n"
    "  --reset-parameters\n"
    "             the memory model's published default parameters again, in place\n"
    "             of those words tune fitted\n"};

std::string settings_lines(const std::string &path, const review::Settings &settings) {
    std::string out = "settings: " + path + "\n";
    // The optional is tested, not the number in it, so a limit of 0 shows as 0 and not as no
    // limit.
    out += "new words a day: " + (settings.new_per_day ? std::to_string(*settings.new_per_day) : "no limit (default)") + "\n";
    // "(default)" marks a retention that is not set; one set to the default's own value shows
    // without it.
    out += "desired retention: " +
           (settings.retention ? shortest(*settings.retention) : shortest(review::fsrs::default_retention) + " (default)");
    out += "\n";
    out += std::string("parameters: ") + (settings.parameters ? "fitted (words tune)" : "the defaults") + "\n";
    out += "  " + review::parameters_text(settings.parameters.value_or(review::fsrs::default_parameters)) + "\n";
    return out;
}

bool store_settings(const std::string &table, const review::Settings &settings) {
    const review::SettingsWritten written =
        review::write_settings(review::settings_path(table), settings, wordtable::side_file_owners(table));
    // The message is an error when nothing was written and a warning when the file was, so the
    // flag has to be looked at before the message.
    if (!written.written) throw wordtable::TableError{written.message};
    if (written.message.empty()) return true;
    complain("warning: " + written.message);
    return false;
}

// The options are parsed before the table is opened and outside reporting_errors, so a bad number
// leaves as a UsageError with no file touched.
int cmd_settings(const Arguments &arguments) {
    std::optional<int> new_per_day;
    const std::optional<std::string> new_text = arguments.value("--new");
    // "off" leaves new_per_day empty while new_text is set; together they mean that the limit is
    // to be removed.
    if (new_text && *new_text != "off") new_per_day = number_option<int>("--new", *new_text, "a whole number or off");
    std::optional<double> retention;
    if (const auto r = arguments.value("--retention")) retention = number_option<double>("--retention", *r, "a number");
    const std::string table = arguments.table(0);
    return reporting_errors(table, [&] {
        wordtable::Table(table, wordtable::Access::read).close();  // a table, not a name mistyped
        const std::string path = review::settings_path(table);
        // Read even when options are given: the file is written whole, so a setting not named on
        // the command line would be lost without this. A read error stops the command before
        // anything is written over.
        review::SettingsRead read = review::read_settings(path, wordtable::side_file_owners(table));
        if (!read.error.empty()) throw wordtable::TableError{read.error};
        review::Settings &settings = read.settings;
        bool clean = true;
        if (new_text || retention || arguments.has("--reset-parameters")) {
            // Tests new_text and not new_per_day, since for "off" the empty optional is the very
            // value to store.
            if (new_text) settings.new_per_day = new_per_day;
            if (retention) settings.retention = retention;
            if (arguments.has("--reset-parameters")) settings.parameters.reset();
            clean = store_settings(table, settings);
        }
        if (!write_out(settings_lines(path, settings))) return refused;
        return clean ? done : done_but;
    });
}

}  // namespace words
