// Encodings on the C library's iconv, knowing no tables: the names of
// encodings, conversion between them, the terminal's encoding, and a word
// list of any encoding turned into UTF-8. How a table's encoding is found
// and marked is wordtable/'s.
//
// Names: an encoding is named by its canonical name (canonical_encoding):
// "UTF-8", "cp850", "cp1252", "ISO-8859-1", or whatever other name iconv
// knows, as given. Every function here takes any spelling of a name.
#ifndef TEXT_ENCODING_H
#define TEXT_ENCODING_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace text {

inline constexpr std::string_view utf8_name = "UTF-8";

// --- Names --------------------------------------------------------------

// The one name of an encoding, in any case and with spaces around it:
// "UTF-8" for UTF-8, UTF8 and 65001; "cpN" for a Windows or DOS code page
// written as CPN, CP-N, WINDOWS-N, WIN-N, IBMN, N or ANSI N (1252, ANSI 1252,
// windows-1252 are all "cp1252"); "ISO-8859-N" for ISO-8859-N, ISO8859-N,
// ISO_8859-N, 8859-N, 8859N and their Windows numbers 2859N (88591 and 28591
// are "ISO-8859-1", as LATIN1 is; LATIN9 is "ISO-8859-15"); "KOI8-R" and
// "KOI8-U" for 20866 and 21866. Any other name comes back as given, trimmed.
std::string canonical_encoding(std::string_view name);

// Whether iconv converts between `name` and UTF-8 both ways. A name holding
// "/" (iconv's "//IGNORE" and "//TRANSLIT" would change what a conversion
// does) and the empty name (iconv's "the locale's") are no encodings.
bool encoding_known(std::string_view name);

// Whether ASCII text is the same bytes in `name` as in ASCII: what a
// table's encoding must be, since fields are filled with spaces and numbers
// and dates are ASCII. UTF-8 and the code pages are; UTF-16 and UTF-7 are not.
bool keeps_ascii(std::string_view name);

// Whether two names name one encoding ("cp1252" and "windows-1252").
bool same_encoding(std::string_view a, std::string_view b);

// Whether `name` names UTF-8.
bool is_utf8_name(std::string_view name);

// --- Conversion -----------------------------------------------------------

// Where a conversion met what it could not convert.
struct Unconvertible {
    size_t at = 0;           // offset in the input
    size_t length = 1;       // bytes of the character there; 1 for a byte that begins none
    bool in_source = false;  // true: no character of the source encoding (invalid, cut off);
                             // false: a character the target cannot hold
};

struct Converted {
    size_t taken = 0;     // input bytes converted: all of them unless a width cut the text or it failed
    size_t replaced = 0;  // characters stored as "?" (lossy conversion)
    std::optional<Unconvertible> failure;  // strict conversion: why it stopped
};

inline constexpr size_t no_width = std::numeric_limits<size_t>::max();

// One direction of conversion, from one encoding into another: an iconv
// descriptor, opened checked and closed once. Each call converts one whole
// text from the initial state; the output grows as needed.
class Converter {
public:
    // How texts are converted: between UTF-8 and a single-byte code page
    // (cp850, cp1252, ISO-8859-N, KOI8-R, ...) by tables of what iconv makes
    // of each byte and of each character met, else by iconv text by text.
    // Both give the same bytes and outcome; iconv_only is there to show it.
    enum class Lookup { tables, iconv_only };

    // Nothing when iconv does not know one of the names (see encoding_known).
    static std::optional<Converter> open(std::string_view to, std::string_view from, Lookup lookup = Lookup::tables);
    ~Converter();
    Converter(Converter &&other) noexcept;
    Converter &operator=(Converter &&other) noexcept;
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // Appends `in` converted to `out`, at most `width` bytes of it: a text
    // that does not fit is cut before the first character that would pass
    // the width, whole characters of the target kept (a field's width in a
    // multibyte code page such as cp932 too). Stops at the first character
    // that cannot be converted, with what came before it appended.
    Converted convert(std::string_view in, std::string &out, size_t width = no_width);

    // The same, but a character the target cannot hold, or bytes that are no
    // character of the source, are stored as "?" and the conversion goes on.
    Converted convert_lossy(std::string_view in, std::string &out, size_t width = no_width);

    // Whether `in` converts whole, strictly: convert()'s outcome without its
    // bytes (from a single-byte code page, a look-up of each byte).
    bool converts(std::string_view in);

    // Whether each byte of the source is a character of its own, converted
    // alone by the tables: a text then converts as its bytes do one by one,
    // so that a caller may keep what it makes of each byte.
    bool byte_by_byte() const;

private:
    struct Descriptors;
    explicit Converter(Descriptors *descriptors);
    Converted run(std::string_view in, std::string &out, size_t width, bool lossy);
    std::optional<Converted> run_by_tables(std::string_view in, std::string &out, size_t width, bool lossy);
    Descriptors *d_;
};

// `in` converted whole, strictly; nothing when it cannot be.
std::optional<std::string> convert_text(std::string_view in, std::string_view to, std::string_view from);

// --- The terminal -------------------------------------------------------

// The terminal's encoding: the codeset of the locale the environment names
// (LC_ALL, LC_CTYPE, LANG), read with setlocale(LC_CTYPE, "") and
// nl_langinfo(CODESET); where that locale is not installed, the codeset its
// name gives ("de_DE.ISO-8859-1"). UTF-8 where the locale names none (C,
// POSIX, nothing set). The process's locale is left as it was: upper case
// and every other text rule here stay free of it.
std::string terminal_encoding();

// --- Word lists -----------------------------------------------------------

// A word list's text as UTF-8.
class ListText {
public:
    static ListText viewed(std::string_view utf8);
    static ListText converted_copy(std::string utf8);

    // The text, without a byte-order mark: a view of the bytes given when
    // they were UTF-8 already (they must outlive it), else of the converted
    // copy this holds.
    std::string_view text() const { return converted_ ? std::string_view(copy_) : original_; }
    bool converted() const { return converted_; }

private:
    ListText() = default;
    std::string_view original_;
    std::string copy_;
    bool converted_ = false;
};

// Why a list could not be read as UTF-8.
struct ListProblem {
    enum class Kind { not_utf8, not_in_encoding, utf16_without_mark, unknown_encoding };
    Kind kind;
    int64_t line = 0;        // from 1, where the list is not what it should be; 0: no line
    unsigned char byte = 0;  // the first byte there that is not
    std::string encoding;    // the encoding the list was read in
    // What to say after "LIST:LINE: ": "not UTF-8 (byte 0xE9): name the
    // list's encoding, for example --encoding cp1252".
    std::string sentence() const;
};

// A list's bytes as UTF-8. Without `encoding`: UTF-8 with or without its
// byte-order mark, taken as it is after one validation pass; UTF-16 with a
// byte-order mark (little or big endian), converted; UTF-16 without one, as
// a statistics program writes it, refused with a hint rather than read as
// text full of zero bytes. With `encoding`: the list converted from it (any
// name iconv knows), a byte-order mark it leaves dropped.
std::variant<ListText, ListProblem> list_as_utf8(std::string_view bytes, std::string_view encoding = {});

}  // namespace text

#endif
