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

// `text` in double quotes, a quote, a backslash and every control
// character written as an escape ("\t", "\x1b", a C1 character of UTF-8
// as "\u0085"), so that the message stays on one line and cannot drive the
// terminal; in a text that is not UTF-8, every byte from 0x80 too.
std::string quoted(std::string_view text);

// A byte as messages show it: "0x02", "0xE9".
std::string hex_byte(unsigned char byte);

// `count` with its thousands separated: "204,319".
std::string grouped(int64_t count);

// "1 word", "2 words": `count` grouped, then `one` or `many`.
std::string counted(int64_t count, std::string_view one, std::string_view many);

// Writes all of `bytes` to standard output; false, with a message, when
// the output cannot take them.
bool write_out(std::string_view bytes);

}  // namespace words

#endif
