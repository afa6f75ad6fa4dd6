// Encodings of tables, word lists and the terminal, on the C library's iconv.
// The table library keeps texts as bytes; the programs learn here which
// encoding a table's bytes are in, convert texts between it, UTF-8 and the
// terminal's, and turn a word list of any encoding into UTF-8.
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

// The encoding a .cpg file beside a table names, from its `contents` as
// other dBASE tools write them: the first line, a byte-order mark and spaces
// dropped, read by canonical_encoding. Nothing when that names no encoding
// iconv knows ("OEM", an empty file) or one no table can be in (UTF-16).
std::optional<std::string> cpg_encoding(std::string_view contents);

// What a .cpg file for a table in `encoding` holds, as other dBASE tools
// write it (one line, no line end): "UTF-8"; a code page's number ("1252",
// "850"); "8859N" for ISO-8859-N ("88591"); any other encoding by its name.
std::string cpg_contents(std::string_view encoding);

// --- The language-driver byte (offset 29 of a table's header) -------------

// The encoding a language-driver byte names; nothing for 0 (which says
// nothing) and for a byte this system does not know.
std::optional<std::string> language_driver_encoding(uint8_t byte);

// The byte a table in `encoding` gets: 0 for UTF-8 (there is no byte for it,
// and 0 says nothing), the one most tools write for a code page that has one
// (0x02 for cp850, 0x03 for cp1252, ...), nothing for an encoding that has
// none (ISO-8859-1, KOI8-R, ...), whose tables then keep a .cpg file alone.
std::optional<uint8_t> language_driver_for(std::string_view encoding);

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
    // Nothing when iconv does not know one of the names (see encoding_known).
    static std::optional<Converter> open(std::string_view to, std::string_view from);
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

private:
    struct Descriptors;
    explicit Converter(Descriptors *descriptors);
    Converted run(std::string_view in, std::string &out, size_t width, bool lossy);
    Descriptors *d_;
};

// `in` converted whole, strictly; nothing when it cannot be.
std::optional<std::string> convert_text(std::string_view in, std::string_view to, std::string_view from);

// --- A table's encoding -------------------------------------------------------

// What says which encoding a table is in, strongest first.
struct EncodingClaims {
    std::optional<std::string> option;  // --encoding NAME, as given
    std::optional<std::string> cpg;     // the contents of the .cpg file beside the table, when there is one
    std::string cpg_name;               // that file's name, for sentences ("data.cpg")
    uint8_t language_driver = 0;        // the header's byte 29
};

// Where a text of a table stands: its record (from 1) and field (from 0).
struct TextPlace {
    int32_t record = 0;
    int field = 0;
};

// A place as sentences name it: "record 3, field 2" (the field from 1).
std::string describe(const TextPlace &place);

// How many of a table's texts there are of each kind, and whether they fit
// each encoding that the claims name, counted text by text. Only texts that
// are not ASCII are looked at more closely.
class TextCensus {
public:
    // Counts texts against the encodings `claims` name (none: UTF-8 only).
    explicit TextCensus(const EncodingClaims &claims = {});

    void add(std::string_view text, TextPlace place);
    // Counts texts known to be ASCII without looking at them.
    void add_ascii(int64_t count) { texts += count; }

    struct Misfit {
        std::string encoding;              // canonical name
        int64_t count = 0;                 // texts that are no text of it
        std::optional<TextPlace> first;    // the first of them
    };

    int64_t texts = 0;
    int64_t not_ascii = 0;                 // texts with a byte from 0x80
    int64_t utf8_not_ascii = 0;            // of those, the valid UTF-8 ones
    int64_t not_utf8 = 0;                  // texts that are not valid UTF-8
    std::optional<TextPlace> first_not_utf8;
    std::optional<TextPlace> first_utf8_not_ascii;
    std::vector<Misfit> misfits;           // one per claimed encoding other than UTF-8

private:
    std::vector<Converter> checks_;  // into UTF-8 from each encoding of `misfits`, in order
    std::string scratch_;            // their output, thrown away
};

enum class EncodingSource { option, cpg, language_driver, texts, unknown };

// A table's encoding and where it came from.
struct TableEncoding {
    std::string name;  // canonical; empty when unknown
    EncodingSource source = EncodingSource::unknown;
    uint8_t language_driver = 0;  // when it came from that byte
    std::string cpg_name;         // when it came from that file
    int64_t not_utf8 = 0;         // when unknown: the texts that are not UTF-8
    bool known() const { return !name.empty(); }
};

// The encoding the claims settle, in their order (the option, a .cpg file
// that names an encoding iconv knows, a language-driver byte that names
// one); nothing when they settle none. Enough for a program that treats
// UTF-8 and unknown texts alike, byte for byte.
std::optional<TableEncoding> claimed_encoding(const EncodingClaims &claims);

// The table's encoding: the claimed one; else UTF-8 when every text is valid
// UTF-8 (an empty table's too); else unknown. An option that names no
// encoding iconv knows is no claim: the program refuses it before.
TableEncoding decide_table_encoding(const EncodingClaims &claims, const TextCensus &census);

// The encoding as `words info` says it: "cp850 (language-driver byte 0x02)",
// "cp1252 (data.cpg)", "cp1252 (--encoding)", "UTF-8 (every text is UTF-8)",
// "unknown: 3 texts are not UTF-8; name it with --encoding".
std::string describe(const TableEncoding &encoding);

// What a table's texts say against what it claims, as `words check`
// reports it, one sentence a problem:
// - a claim of UTF-8 (an option or a .cpg) when some texts are not UTF-8;
// - a claim of another encoding when some texts are no text of it (a byte
//   cp1252 leaves undefined, a cut cp932 character), or when there are texts
//   that are not ASCII and every one of them is valid UTF-8: text of a code
//   page is valid UTF-8 only by rare accident (Ã© for é), so such a table is
//   UTF-8 that its claim calls something else;
// - a .cpg file that names no encoding iconv knows, and a language-driver
//   byte this system does not know;
// - texts that mix encodings: valid UTF-8 that is not ASCII beside texts
//   that are not UTF-8 (UTF-8 imported into a code-page table byte for
//   byte), unless a claim of UTF-8 has named those already;
// - a .cpg file and a language-driver byte that name different encodings,
//   where texts that are not ASCII do not contradict the byte already (the
//   .cpg is believed; a tool that reads only the byte reads them otherwise).
// Each claim (option, .cpg, language-driver byte) is judged on its own, so a
// table whose .cpg is right and whose byte is wrong hears of the byte.
struct EncodingProblem {
    enum class Kind {
        texts_not_utf8, texts_not_in_encoding, texts_look_utf8, cpg_unknown, driver_unknown, mixed, claims_differ
    };
    Kind kind;
    std::string sentence;
};
std::vector<EncodingProblem> encoding_problems(const EncodingClaims &claims, const TextCensus &census);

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
