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
// True when every byte of `s` is below 0x80.
bool is_ascii(std::string_view s);
// True when every byte of `s` is printable ASCII, 0x20 to 0x7E: no byte
// from 0x80 and no control. Eight bytes at a time, for whole records.
bool printable_ascii(std::string_view s);
// Where the first byte of `s` stands that is not printable ASCII;
// std::string_view::npos when every byte is. In blocks of 64 bytes (vector
// instructions), then eight bytes at a time in the block that holds one, so
// that the few such bytes of a large piece of records are found in about
// one pass.
size_t first_unprintable(std::string_view s);
// Where the first byte of `s` stands that begins no well-formed UTF-8
// character; std::string_view::npos when `s` is UTF-8. Runs of ASCII are
// checked eight bytes at a time, so that a long text costs about one pass.
size_t first_not_utf8(std::string_view s);

// Whether `s` holds a C0 control byte (0x00 to 0x1F) or DEL: one pass
// without a branch per byte, since nearly every text holds none.
bool holds_control(std::string_view s);
// Whether `s` holds a C1 control as UTF-8 writes it, a character U+0080 to
// U+009F (0xC2 0x80 to 0xC2 0x9F); for text that is UTF-8 only, since in a
// code page those bytes are letters.
bool holds_c1(std::string_view s);

// Appends the UTF-8 bytes of the character `code` (at most U+10FFFF, no
// surrogate).
void append_utf8(char32_t code, std::string &out);

// `s` without the ASCII white space (space, tab, CR, LF, VT, FF) around it;
// white space inside stays.
std::string_view trim_spaces(std::string_view s);

// `s` without the spaces (0x20) at its end, those that fill a field.
std::string_view without_trailing_spaces(std::string_view s);

// True when `s` holds spaces only, or nothing.
bool only_spaces(std::string_view s);

// Valid UTF-8: every character upper-cased by its one-character upper case
// (ü -> Ü; ß, whose upper case is two, stays ß). Otherwise only ASCII a-z,
// byte by byte. The result may be longer or shorter in bytes than `s`.
std::string upper(std::string_view s);
// Appends upper(s) to `out`, so that a caller upper-casing many texts can
// keep one buffer for them.
void append_upper(std::string_view s, std::string &out);

// How many bytes of `s` to keep in a field of `width` bytes: the whole of
// `s` when it fits, else `width`, moved back to the start of a character
// when `s` is valid UTF-8 so that no character is cut.
size_t cut_length(std::string_view s, size_t width);

// `s` in Unicode's normal form C, composed (e + U+0301 becomes é), when it
// is valid UTF-8; otherwise, and for ASCII, which is in it already, as it is.
std::string nfc(std::string_view s);
// Appends nfc(s) to `out`, so that a caller normalising many texts can keep
// one buffer for them.
void append_nfc(std::string_view s, std::string &out);

// `s` with Unicode's full case folding, in normal form C, when it is valid
// UTF-8 (STRASSE, Straße and STRAẞE all give "strasse"); otherwise only
// ASCII A-Z lower-cased, byte by byte. For comparing texts, not for showing.
std::string fold_case(std::string_view s);
// Appends fold_case(s) to `out`, so that a caller folding many texts can
// keep one buffer for them.
void append_fold_case(std::string_view s, std::string &out);

// fold_case(a) == fold_case(b); ASCII texts are compared byte by byte.
bool same_ignoring_case(std::string_view a, std::string_view b);

// The columns `s` takes on a terminal, when valid UTF-8: two for each East
// Asian wide or fullwidth character, none for a combining mark or another
// character that shows nothing of its own (zero-width space, joiners, the
// Hangul vowels and final consonants that join the syllable before them),
// one for every other, spacing marks too (utf8proc's widths, Unicode 15).
// Otherwise its bytes.
size_t shown_width(std::string_view s);

// Typed text without its control characters, so that keys such as the
// arrows never reach a table: an escape sequence as a whole (ESC, then "["
// or "O", then its parameter and intermediate bytes up to and with its final
// byte), every other C0 byte (tab and carriage return too) and DEL singly,
// and, in valid UTF-8, the C1 characters U+0080 to U+009F. Bytes 0x80 to
// 0x9F of text that is not UTF-8 stay: in a code page they are letters.
std::string without_controls(std::string_view typed);

// A stored text as it may be shown on a terminal without driving it: every
// C0 byte and DEL becomes "?", and so does every C1 control, as a character
// U+0080 to U+009F in valid UTF-8 and as a byte 0x80 to 0x9F otherwise (a
// terminal in an 8-bit code page obeys those bytes). Everything else stays.
std::string printable(std::string_view stored);

}  // namespace text

#endif
