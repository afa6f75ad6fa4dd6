// How `words` speaks: every message on standard error starts with the
// program's name, and names the file (and, for a list, the line) it is
// about, as GNU tools do: "words: FILE:LINE: what is wrong: "text"".
#ifndef WORDS_MESSAGES_H
#define WORDS_MESSAGES_H

#include <cstdint>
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

// Writes "words: `message`" and a line end to standard error.
void complain(const std::string &message);

// `text` in double quotes, a quote, a backslash and every control byte
// written as an escape, so that the message stays on one line.
std::string quoted(std::string_view text);

// `n` and `thing`, in the plural unless `n` is 1: "1 record", "2 records".
std::string counted(int64_t n, std::string_view thing);

// Writes all of `bytes` to standard output; false, with a message, when
// the output cannot take them.
bool write_out(std::string_view bytes);

}  // namespace words

#endif
