// Texts and bytes of a table as a message shows them: on one line, and
// unable to drive the terminal, whatever a table or a list holds.
#ifndef WORDTABLE_QUOTED_H
#define WORDTABLE_QUOTED_H

#include <string>
#include <string_view>

namespace wordtable {

// `text` in double quotes, a quote, a backslash and every control
// character written as an escape ("\t", "\x1b", a C1 character of UTF-8
// as "\u0085"), so that the message stays on one line and cannot drive the
// terminal; in a text that is not UTF-8, every byte from 0x80 too.
std::string quoted(std::string_view text);

// A byte as messages show it: "0x02", "0xE9".
std::string hex_byte(unsigned char byte);

}  // namespace wordtable

#endif
