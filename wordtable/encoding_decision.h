// Which encoding a table's texts are in, decided from what claims one (the
// option a person gives, the .cpg file, the language-driver byte) and, when
// nothing does, from the texts themselves; and what the texts say against
// the claims, as `words check` reports it.
#ifndef WORDTABLE_ENCODING_DECISION_H
#define WORDTABLE_ENCODING_DECISION_H

#include "encoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wordtable {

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

    // Counts `text`; whether it is valid UTF-8.
    bool add(std::string_view text, TextPlace place);
    // Counts texts known to be ASCII without looking at them.
    void add_ascii(int64_t count) { texts += count; }
    // Adds the counts of a census of the same claims over texts that come
    // after this one's (a later part of a table).
    void merge(const TextCensus &later);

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
    std::vector<text::Converter> checks_;  // into UTF-8 from each encoding of `misfits`, in order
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

// What the texts say against the claim that decided `decided` (a .cpg file
// or a language-driver byte; none for an option or the texts), as
// encoding_problems says it of that claim alone: the sentence of texts that
// look like UTF-8 a code page is claimed for. A program that would rewrite
// the texts from that code page refuses on it: every text would convert,
// encoded a second time. (A text that is no text of the claimed encoding
// fails its conversion, and is named there.)
std::vector<std::string> doubts_of_decision(const EncodingClaims &claims, const TableEncoding &decided, const TextCensus &census);

}  // namespace wordtable

#endif
