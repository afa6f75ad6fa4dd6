// The trainer's texts between three encodings: the table's (the bytes the
// library hands out and stores), UTF-8 (in which the trainer upper-cases and
// compares texts) and the terminal's (what is shown and typed). Each
// direction that needs a conversion keeps one converter for the life of the
// process; a direction that needs none passes its texts through untouched.
//
// A table whose encoding nothing claims is taken as it is: a text that is
// valid UTF-8 as UTF-8, any other byte for byte. So is a UTF-8 table. On a
// UTF-8 terminal such a table's texts go to the screen and typed text goes to
// the table without any conversion at all. For trainer/ alone.
#ifndef TRAINER_ENCODINGS_H
#define TRAINER_ENCODINGS_H

#include "encoding.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace encodings {

// Settles the encodings for the open table `demo`, whose file is
// `table_path`: the table's as wordtable::claimed_encoding_at finds it
// (`option`, the .cpg file, the language-driver byte), the terminal's from
// the locale (text::terminal_encoding). Throws TrainerError saying so when
// a .cpg file is there but cannot be read.
void settle(std::string_view table_path, const std::optional<std::string> &option);

// Sets the encodings the texts go between from now on: `table` (nothing for
// a table whose encoding nothing claims) and `terminal`. An encoding iconv
// does not know is taken as UTF-8 is, byte for byte.
void use(const std::optional<std::string> &table, const std::string &terminal);

// A stored text as UTF-8, at most `width` of its bytes in the table, cut
// before a character of the table's encoding that would pass the width. A
// byte that is no character of the table's encoding shows as "?".
std::string from_table(std::string_view stored, size_t width = text::no_width);

// What word entry stores of a typed text (UTF-8, trimmed), as `words
// import` stores it: upper case (a letter whose upper case the table's
// encoding cannot hold stays as typed), in the table's encoding, at most
// `width` bytes cut at a whole character of it; a character that encoding
// cannot hold at all is stored as "?".
std::string for_table(std::string_view typed, size_t width);

// Typed bytes as UTF-8; a byte that is no character of the terminal's
// encoding becomes "?".
std::string from_keyboard(std::string_view typed);

// A text of the trainer (from from_table, or typed) as the terminal shows
// it: control characters as "?" (text::printable, judged in Unicode), then
// converted to the terminal's encoding, a character it cannot show as "?".
std::string for_screen(std::string_view text);

// The terminal columns a text from for_screen takes.
size_t screen_columns(std::string_view shown);

}  // namespace encodings

#endif
