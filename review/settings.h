// The learner's settings of review mode, kept beside the word table in a
// dBASE III table of their own, "NAME.settings.d" beside "NAME.d", so that
// other dBASE tools read them as they read the words. Its fields:
//   KEY    C 20   the setting's name
//   VALUE  C 254  its value as text
// one record a setting that is not at its default:
//   NEW_PER_DAY  the new words a test asks at most each day, a whole number
//                from 0 (only words already asked) to 100000; absent: no limit
//   RETENTION    the desired retention, 0.70 to 0.97; absent: 0.9
//   PARAMETERS   the memory model's 21 parameters, w0 to w20, spaces between
//                them, each within its published bounds; absent: the defaults
// The file is written whole or not at all (the table library's replacement),
// and read with the library's calls.
#ifndef REVIEW_SETTINGS_H
#define REVIEW_SETTINGS_H

#include "fsrs.h"
#include "side_file.h"

#include <optional>
#include <string>
#include <string_view>

namespace review {

struct Settings {
    std::optional<int> new_per_day;
    std::optional<double> retention;
    std::optional<std::array<double, 21>> parameters;

    // The model that review mode schedules with under these settings.
    fsrs::Model model() const;
};

inline constexpr int max_new_per_day = 100000;

// The settings file of the word table `table`: "NAME.settings.d" for
// "NAME.d" (see log_path).
std::string settings_path(std::string_view table);

// The parameters as PARAMETERS holds them: six significant digits each,
// spaces between them.
std::string parameters_text(const fsrs::Parameters &w);

// What reading a settings file gave: the settings, or why they cannot be
// read, naming the file and what is wrong.
struct SettingsRead {
    Settings settings;
    std::string error;  // empty when read
};

// Reads the settings file `path`. No such file: every setting at its
// default. A file that is no dBASE III table, lacks the KEY or VALUE field,
// names a key twice or one not known, or holds a value that is no number or
// out of its range gives an error naming the file and, for a value, the key
// ("words.settings.d: RETENTION: 0.99 is not from 0.70 to 0.97"), and so
// does a file not to be used beside the table (wordtable::side_file_refusal,
// with `owners` those of the word table: by default the user running
// alone). Records marked deleted are left out.
SettingsRead read_settings(const std::string &path, const wordtable::SideFileOwners &owners = {});

// What writing the settings file gave: done, and a warning or an error.
struct SettingsWritten {
    bool written = false;
    std::string message;  // the error, or a warning when written
};

// Writes `settings` as the whole settings file `path`, one record for each
// setting that is given, through the library's replacement: a new file, or
// the old one replaced, so that a failure leaves the file as it was. A
// value out of its range is refused, naming the key, with nothing written;
// so is an old file not to be used, as read_settings judges it.
SettingsWritten write_settings(const std::string &path, const Settings &settings,
                               const wordtable::SideFileOwners &owners = {});

}  // namespace review

#endif
