// Text as the trainer and the word tools handle it: bytes that are usually
// UTF-8. Wherever a text is cut or its case changed, valid UTF-8 is handled as
// whole characters, anything else byte for byte. Nothing here depends on the
// process's locale.
#ifndef TEXT_TEXT_H
#define TEXT_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// True when `s` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing past U+10FFFF, no cut or stray sequence. The empty text is.
bool is_utf8(std::string_view s);

// Appends the UTF-8 bytes of the character `code` (at most U+10FFFF, no
// surrogate).
void append_utf8(char32_t code, std::string &out);

// `s` without the ASCII white space (space, tab, CR, LF, VT, FF) around it;
// white space inside stays.
std::string_view trim_spaces(std::string_view s);

// True when `s` holds spaces only, or nothing.
bool only_spaces(std::string_view s);

// Valid UTF-8: every character whose upper case is one character upper-cased
// (ü -> Ü; ß stays ß). Otherwise only ASCII a-z, byte by byte. The result
// may be longer or shorter in bytes than `s`.
std::string upper(std::string_view s);
// Appends upper(s) to `out`, so that a caller upper-casing many texts can
// keep one buffer for them.
void append_upper(std::string_view s, std::string &out);

// How many bytes of `s` to keep in a field of `width` bytes: the whole of
// `s` when it fits, else `width`, moved back to the start of a character
// when `s` is valid UTF-8 so that no character is cut.
size_t cut_length(std::string_view s, size_t width);

// upper(a) == upper(b).
bool equal_ignoring_case(std::string_view a, std::string_view b);

// The columns `s` takes on a terminal as the list counts them: its
// characters (code points) when valid UTF-8, its bytes otherwise.
size_t shown_width(std::string_view s);

}  // namespace text

#endif
