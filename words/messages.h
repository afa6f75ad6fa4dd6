// How `words` speaks: every message on standard error starts with the
// program's name, and names the file (and, for a list, the line) it is
// about, as GNU tools do: "words: FILE:LINE: what is wrong: "text"".
#ifndef WORDS_MESSAGES_H
#define WORDS_MESSAGES_H

#include "quoted.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace words {

// Exit statuses.
constexpr int done = 0;
constexpr int refused = 1;  // the input or the table refused, or check found problems
constexpr int usage_error = 2;
// The change is made, but something after it failed (the folder not flushed
// to the disk, the report not written): a warning said what.
constexpr int done_but = 3;

// How a command fails: what() is the message after "words: ", `status`
// the exit status, `usage_error` (the message is followed by a pointer to
// --help) or `refused`.
struct CommandError : std::runtime_error {
    explicit CommandError(const std::string &message, int exit_status = refused)
        : std::runtime_error(message), status(exit_status) {}
    int status;
};

// Writes "words: `message`" and a line end to standard error.
void complain(const std::string &message);

// Texts and bytes as messages show them (wordtable/quoted.h).
using wordtable::hex_byte;
using wordtable::quoted;

// `count` with its thousands separated: "204,319".
std::string grouped(int64_t count);

// "1 word", "2 words": `count` grouped, then `one` or `many`.
std::string counted(int64_t count, std::string_view one, std::string_view many);

// Runs a command and gives its exit status; a failure of a lower layer it
// raises (wordtable::TableError, text::TextError) is shown and gives the
// status `refused`, and so does an allocation that fails: "SUBJECT: not
// enough memory", `subject` being the file the work is about. A
// CommandError passes, for the caller of the command to show.
int reporting_errors(const std::string &subject, const std::function<int()> &command);

// Writes all of `bytes` to standard output; false, with a message, when
// the output cannot take them.
bool write_out(std::string_view bytes);

}  // namespace words

#endif
