// `words settings`: the review settings beside a table, shown and set.
#ifndef WORDS_SETTINGS_COMMAND_H
#define WORDS_SETTINGS_COMMAND_H

#include "command_line.h"
#include "settings.h"

#include <string>

namespace words {

int cmd_settings(const Arguments &arguments);
extern const Usage settings_usage;

// The settings as `words settings` shows them, naming the file and which
// are at their defaults.
std::string settings_lines(const std::string &path, const review::Settings &settings);

// Writes `settings` whole to the settings file of the table `table`
// (review::settings_path); throws TableError when it cannot, and says a
// warning when written all the same. Whether there was none.
bool store_settings(const std::string &table, const review::Settings &settings);

}  // namespace words

#endif
