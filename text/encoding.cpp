// Encodings on the C library's iconv: names read generously and kept in one
// form, a checked wrapper over iconv_t, the terminal's encoding, and word
// lists into UTF-8.
#include "encoding.h"

#include "text.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <memory>
#include <unordered_map>
#include <utf8proc.h>
#include <utility>

namespace text {

namespace {

// An empty string is no number, so a bare "CP" or "8859" falls through the callers' tests.
bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Cuts `prefix` off the caller's view only when it is there, and leaves the view alone otherwise;
// callers for whom the prefix is optional ignore the result.
bool drop_prefix(std::string_view &s, std::string_view prefix) {
    if (!s.starts_with(prefix)) return false;
    s.remove_prefix(prefix.size());
    return true;
}

// Strips leading separators only: "-_1252" becomes "1252", while "1252-" keeps its dash and then
// fails all_digits.
std::string_view without_separators(std::string_view s) {
    while (!s.empty() && (s.front() == '-' || s.front() == '_' || s.front() == ' ')) s.remove_prefix(1);
    return s;
}

// "N" of an ISO 8859 name in upper case ("ISO-8859-1", "ISO_8859-15",
// "8859-1", "88591"), or nothing.
std::optional<int> iso_8859_part(std::string_view name) {
    // The prefix is optional here. "ISO_8859-15" shrinks to "_8859-15", "8859-15", "-15" and at
    // last "15".
    drop_prefix(name, "ISO");
    name = without_separators(name);
    if (!drop_prefix(name, "8859")) return std::nullopt;
    name = without_separators(name);
    // Two digits at most, so that longer numbers that happen to start with 8859 are not read as a
    // part.
    if (!all_digits(name) || name.size() > 2) return std::nullopt;
    const int part = std::atoi(std::string(name).c_str());
    // Only the range is checked; whether iconv has the part is left to encoding_known.
    return part >= 1 && part <= 16 ? std::optional<int>(part) : std::nullopt;
}

std::string iso_8859(int part) { return "ISO-8859-" + std::to_string(part); }

// A code page written as a number alone.
std::string numbered(std::string_view digits) {
    const int number = std::atoi(std::string(digits).c_str());
    if (number == 65001) return std::string(utf8_name);
    if (number == 20866) return "KOI8-R";
    if (number == 21866) return "KOI8-U";
    if (number > 28590 && number <= 28606) return iso_8859(number - 28590);  // Windows' numbers for ISO 8859
    // 28605 has become ISO-8859-15 above; 1252 ends here as "cp1252", its digits kept as written.
    return "cp" + std::string(digits);
}

iconv_t descriptor(const std::string &to, const std::string &from) { return iconv_open(to.c_str(), from.c_str()); }

// iconv_open reports failure as -1, not as a null pointer.
bool failed(iconv_t cd) { return cd == reinterpret_cast<iconv_t>(-1); }

// iconv_close fails only for a descriptor that is not open, which no caller
// here hands it.
void close_descriptor(iconv_t cd) {
    // Lets callers close whatever descriptor() gave them without asking first, as encoding_known
    // and ~Descriptors do.
    if (failed(cd)) return;
    // The close stays outside the assert, which vanishes under NDEBUG.
    [[maybe_unused]] const int closed = iconv_close(cd);
    assert(closed == 0);
}

std::string hex_byte(unsigned byte) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    return hex;
}

}  // namespace

// --- Names --------------------------------------------------------------

std::string canonical_encoding(std::string_view name) {
    // Matching is done on an upper-case copy by taking prefixes off `rest`; `trimmed` keeps the
    // original spelling for names that match nothing.
    const std::string_view trimmed = trim_spaces(name);
    const std::string upper_name = upper(trimmed);
    std::string_view rest = upper_name;
    if (rest == "UTF-8" || rest == "UTF8") return std::string(utf8_name);
    if (rest == "LATIN1" || rest == "LATIN-1") return iso_8859(1);
    if (rest == "LATIN9" || rest == "LATIN-9") return iso_8859(15);
    // "ANSI 1252" and "OEM-850" become plain numbers here. "ANSI_X3.4-1968" also loses its prefix,
    // but matches nothing below and comes back whole from `trimmed`.
    if (drop_prefix(rest, "ANSI") || drop_prefix(rest, "OEM")) rest = without_separators(rest);
    // Must come before the plain numbers: "88591" is all digits and would otherwise turn into
    // "cp88591".
    if (const auto part = iso_8859_part(rest)) return iso_8859(*part);
    if (all_digits(rest)) return numbered(rest);
    for (const std::string_view prefix : {"CP", "WINDOWS", "WIN", "IBM"}) {
        // Each prefix starts again from `rest`, so one that matched without a number after it
        // spoils nothing for the next.
        std::string_view number = rest;
        if (drop_prefix(number, prefix) && all_digits(number = without_separators(number))) return "cp" + std::string(number);
    }
    return std::string(trimmed);
}

bool encoding_known(std::string_view name) {
    const std::string canonical = canonical_encoding(name);
    // iconv_open may take an empty name for the locale's encoding, and a slash introduces suffixes
    // such as //TRANSLIT that change how it converts, so neither is accepted as a name.
    if (canonical.empty() || canonical.find('/') != std::string::npos) return false;
    const std::string utf8(utf8_name);
    const iconv_t into = descriptor(canonical, utf8);
    const iconv_t from = descriptor(utf8, canonical);
    // Both directions have to open, as the name may later serve as source or as target.
    const bool known = !failed(into) && !failed(from);
    close_descriptor(into);
    close_descriptor(from);
    return known;
}

bool keeps_ascii(std::string_view name) {
    // Reads the 95 printable ASCII bytes as `name` and expects the same characters back. UTF-16
    // fails, because it takes the bytes in pairs. Control characters are not tried.
    std::string ascii;
    for (char c = ' '; c <= '~'; ++c) ascii += c;
    const auto converted = convert_text(ascii, name, utf8_name);
    return converted && *converted == ascii;
}

bool same_encoding(std::string_view a, std::string_view b) {
    return same_ignoring_case(canonical_encoding(a), canonical_encoding(b));
}

bool is_utf8_name(std::string_view name) { return same_encoding(name, utf8_name); }

// --- Conversion -----------------------------------------------------------

namespace {

// "?" as `to` writes it; plain "?" should iconv not convert it.
std::string question_mark_in(const std::string &to) {
    // Converted rather than assumed, since the mark may take more than one byte: "?" in UTF-16LE
    // is 3F 00.
    const iconv_t cd = descriptor(to, std::string(utf8_name));
    std::string mark = "?";
    if (failed(cd)) return mark;
    char in[] = "?";
    char *input = in;
    size_t input_left = 1;
    char out[8];
    char *output = out;
    size_t output_left = sizeof out;
    if (iconv(cd, &input, &input_left, &output, &output_left) != static_cast<size_t>(-1))
        mark.assign(out, sizeof out - output_left);
    close_descriptor(cd);
    return mark;
}

// The code pages of one byte a character that iconv converts byte by byte,
// without state: each byte alone is a character or none. (cp1255 and cp1258
// are left out: iconv joins a letter and its accent there.)
bool single_byte(const std::string &canonical) {
    static constexpr int pages[] = {437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 864, 865, 866, 869,
                                    1250, 1251, 1252, 1253, 1254, 1256, 1257};
    if (canonical.starts_with("ISO-8859-") || canonical == "KOI8-R" || canonical == "KOI8-U") return true;
    if (!canonical.starts_with("cp") || !all_digits(std::string_view(canonical).substr(2))) return false;
    const int number = std::atoi(canonical.c_str() + 2);
    return std::find(std::begin(pages), std::end(pages), number) != std::end(pages);
}

// What iconv makes of one character of the source: its bytes in the
// target, or why it makes none.
struct Unit {
    std::array<char, 4> bytes{};
    uint8_t size = 0;
    bool converts = false;
    bool in_source = false;  // no character of the source (else one the target cannot hold)
};
// The most bytes of a unit (a character in UTF-8), and of "?" in a target
// that has tables.
constexpr size_t max_unit = 4;

// Code points below this are looked up in a vector, the rest in a map.
constexpr char32_t near_codes = 0x800;

}  // namespace

struct Converter::Descriptors {
    Descriptors(const std::string &target, const std::string &source)
        : main(descriptor(target, source)), probe(descriptor("UTF-32LE", source)), question_mark(question_mark_in(target)) {}
    Descriptors(const Descriptors &) = delete;
    Descriptors &operator=(const Descriptors &) = delete;

    // Converts source to target and carries shift state from one call to the next, which is why
    // run resets it first.
    iconv_t main;
    // From the source into UTF-32 with room for one character: tells where
    // the main descriptor stopped whether a character of the source stands
    // there, and how many bytes it has.
    iconv_t probe;
    std::string question_mark;  // "?" in the target

    ~Descriptors() {
        close_descriptor(main);
        close_descriptor(probe);
    }

    // Says why the main descriptor stopped at `at`; `cut_off` means the input ended inside a
    // character. Going from UTF-8 to ISO-8859-1, the euro sign's E2 82 AC is a whole character of
    // 3 bytes that the target lacks; a lone FF is no character and counts as 1 byte; E2 82 at the
    // very end counts as the 2 bytes left.
    Unconvertible probe_at(std::string_view in, size_t at, bool cut_off) const {
        iconv(probe, nullptr, nullptr, nullptr, nullptr);
        char *input = const_cast<char *>(in.data() + at);  // iconv takes char **; it never writes the input
        size_t input_left = in.size() - at;
        char character[4];
        char *output = character;
        size_t output_left = sizeof character;
        iconv(probe, &input, &input_left, &output, &output_left);  // stops after one character, or before a bad one
        // The result of iconv is not looked at: bytes consumed and all 4 output bytes filled show
        // that a whole character was read.
        const size_t length = in.size() - at - input_left;
        if (length > 0 && output_left == 0) return {at, length, false};
        // At least 1 byte long, so that a lossy run moves on.
        return {at, cut_off ? in.size() - at : 1, true};
    }

    // One character converted alone by the main descriptor; nothing when
    // iconv takes it for the start of a longer one.
    std::optional<Unit> unit_of(std::string_view character) {
        iconv(main, nullptr, nullptr, nullptr, nullptr);
        char *input = const_cast<char *>(character.data());  // iconv takes char **; it never writes the input
        size_t input_left = character.size();
        char converted[32];
        char *output = converted;
        size_t output_left = sizeof converted;
        Unit unit;
        if (iconv(main, &input, &input_left, &output, &output_left) != static_cast<size_t>(-1) &&
            iconv(main, nullptr, nullptr, &output, &output_left) != static_cast<size_t>(-1)) {
            const size_t size = sizeof converted - output_left;
            if (size > max_unit) return std::nullopt;
            unit.converts = true;
            unit.size = static_cast<uint8_t>(size);
            std::memcpy(unit.bytes.data(), converted, size);
            return unit;
        }
        if (errno != EILSEQ) return std::nullopt;
        unit.in_source = probe_at(character, 0, false).in_source;
        return unit;
    }

    // The tables, where source or target is a single-byte code page and
    // the other UTF-8.
    void make_tables(const std::string &target, const std::string &source) {
        if (question_mark.size() > max_unit) return;
        if (single_byte(source) && is_utf8_name(target)) {
            for (unsigned byte = 0; byte < 256; ++byte) {
                const char one = static_cast<char>(byte);
                auto unit = unit_of({&one, 1});
                if (!unit) return;
                by_byte[byte] = *unit;
            }
            from_single_byte = true;
        } else if (is_utf8_name(source) && single_byte(target)) {
            by_near_code.resize(near_codes);
            from_utf8 = true;
        } else {
            return;
        }
        ascii_as_is = true;
        for (char32_t code = 0; code < 0x80; ++code) {
            const char c = static_cast<char>(code);
            const Unit *unit = from_single_byte ? &by_byte[code] : utf8_unit({&c, 1}, code);
            ascii_as_is = ascii_as_is && unit != nullptr && unit->converts && unit->size == 1 && unit->bytes[0] == c;
        }
    }

    // The unit of the UTF-8 character `character`, code point `code`,
    // asked of iconv once; nothing where iconv makes no unit of it alone.
    const Unit *utf8_unit(std::string_view character, char32_t code) {
        std::optional<Unit> &slot = code < near_codes ? by_near_code[code] : by_far_code[code];
        if (!slot) slot = unit_of(character);
        return slot ? &*slot : nullptr;
    }

    bool from_single_byte = false;
    bool from_utf8 = false;
    bool ascii_as_is = false;  // every ASCII byte converts to itself: runs of them are copied whole
    std::array<Unit, 256> by_byte;
    std::vector<std::optional<Unit>> by_near_code;
    std::unordered_map<char32_t, std::optional<Unit>> by_far_code;
    std::string scratch;  // converts()'s output, thrown away
};

std::optional<Converter> Converter::open(std::string_view to, std::string_view from, Lookup lookup) {
    if (!encoding_known(to) || !encoding_known(from)) return std::nullopt;
    const std::string target = canonical_encoding(to), source = canonical_encoding(from);
    auto d = std::make_unique<Descriptors>(target, source);
    if (failed(d->main) || failed(d->probe)) return std::nullopt;
    if (lookup == Lookup::tables) d->make_tables(target, source);
    return Converter(d.release());
}

Converter::Converter(Descriptors *descriptors) : d_(descriptors) {}

Converter::~Converter() { delete d_; }

// The moved-from converter holds null: it can be destroyed or assigned to, but not asked to
// convert.
Converter::Converter(Converter &&other) noexcept : d_(std::exchange(other.d_, nullptr)) {}

Converter &Converter::operator=(Converter &&other) noexcept {
    // Without this test, assigning a converter to itself would delete the descriptors it is about
    // to take over.
    if (this != &other) {
        delete d_;
        d_ = std::exchange(other.d_, nullptr);
    }
    return *this;
}

// Appends to `out`, and `width` counts only the bytes this call adds. The conversion stops before
// the first character it cannot convert and reports it in `failure`.
Converted Converter::convert(std::string_view in, std::string &out, size_t width) { return run(in, out, width, false); }

// Writes the target's question mark in place of what cannot be converted and counts it in
// `replaced`; `failure` is not set by this call.
Converted Converter::convert_lossy(std::string_view in, std::string &out, size_t width) { return run(in, out, width, true); }

bool Converter::converts(std::string_view in) {
    if (d_->from_single_byte) {
        bool all = true;
        for (const char c : in) all &= d_->by_byte[static_cast<unsigned char>(c)].converts;
        return all;
    }
    d_->scratch.clear();
    return !run(in, d_->scratch, no_width, false).failure;
}

bool Converter::byte_by_byte() const { return d_->from_single_byte; }

// iconv converts whole characters only: when the room it is given ends
// inside the next one, it stops before it (E2BIG). Given at most the rest of
// the width, it so cuts at a whole character of the target; given less, it
// asks for more. The targets of tables are stateless code pages, so a cut
// needs no closing shift sequence.
Converted Converter::run(std::string_view in, std::string &out, size_t width, bool lossy) {
    if (d_->from_single_byte || d_->from_utf8)
        if (auto converted = run_by_tables(in, out, width, lossy)) return *converted;
    Converted result;
    iconv(d_->main, nullptr, nullptr, nullptr, nullptr);
    const size_t start = out.size();
    char *input = const_cast<char *>(in.data());  // iconv takes char **; it never writes the input
    size_t input_left = in.size();
    size_t written = 0;
    bool flushing = false;  // the input is all converted; the state is put back to the initial one
    for (;;) {
        const size_t room_left = width - written;
        const size_t offer = std::min(room_left, std::max(written, input_left) + 16);
        out.resize(start + written + offer);
        char *output = out.data() + start + written;
        size_t output_left = offer;
        const size_t done = flushing ? iconv(d_->main, nullptr, nullptr, &output, &output_left)
                                     : iconv(d_->main, &input, &input_left, &output, &output_left);
        const int error = errno;
        written += offer - output_left;
        out.resize(start + written);
        if (done != static_cast<size_t>(-1)) {
            if (flushing) break;
            flushing = true;
        } else if (error == E2BIG) {
            if (offer == room_left) break;  // the width is reached: a cut
        } else {
            const Unconvertible bad = d_->probe_at(in, in.size() - input_left, error == EINVAL);
            if (!lossy) {
                result.failure = bad;
                break;
            }
            if (width - written < d_->question_mark.size()) break;
            out += d_->question_mark;
            written += d_->question_mark.size();
            input += bad.length;
            input_left -= bad.length;
            ++result.replaced;
        }
    }
    result.taken = in.size() - input_left;
    return result;
}

// The same as iconv, character by character from the tables; nothing for
// a UTF-8 source that is not well-formed UTF-8 (iconv tells where it
// breaks even past the width), which is left to iconv.
std::optional<Converted> Converter::run_by_tables(std::string_view in, std::string &out, size_t width, bool lossy) {
    if (d_->from_utf8 && !is_utf8(in)) return std::nullopt;
    Converted result;
    const size_t start = out.size();
    const size_t room = std::min(width, in.size() * max_unit);  // a character of the source gives at most max_unit bytes
    out.resize(start + room);
    char *const first = out.data() + start;
    char *next = first;
    const auto put = [&](const char *bytes, size_t size) {
        if (static_cast<size_t>(next - first) + size > room) return false;
        std::memcpy(next, bytes, size);
        next += size;
        return true;
    };
    size_t at = 0;
    while (at < in.size()) {
        size_t length = 1;
        const Unit *unit = nullptr;
        const auto byte = static_cast<unsigned char>(in[at]);
        if (byte < 0x80 && d_->ascii_as_is) {
            size_t run = 1;
            while (at + run < in.size() && static_cast<unsigned char>(in[at + run]) < 0x80) ++run;
            const size_t fits = std::min(run, room - static_cast<size_t>(next - first));
            put(in.data() + at, fits);
            at += fits;
            if (fits < run) break;  // a cut
            continue;
        }
        if (d_->from_single_byte) {
            unit = &d_->by_byte[byte];
        } else if (byte < 0x80 && d_->by_near_code[byte]) {
            unit = &*d_->by_near_code[byte];
        } else {
            utf8proc_int32_t code;
            length = static_cast<size_t>(utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(in.data() + at),
                                                          static_cast<utf8proc_ssize_t>(in.size() - at), &code));
            unit = d_->utf8_unit(in.substr(at, length), static_cast<char32_t>(code));
            if (unit == nullptr) {
                out.resize(start);
                return std::nullopt;
            }
        }
        if (unit->converts) {
            if (!put(unit->bytes.data(), unit->size)) break;  // a cut at a whole character
        } else {
            // With no room left iconv stops for the width before it finds
            // that the target lacks a character (not before a bad byte).
            if (next - first == static_cast<ptrdiff_t>(width) && !unit->in_source) break;
            if (!lossy) {
                result.failure = Unconvertible{at, length, unit->in_source};
                break;
            }
            if (!put(d_->question_mark.data(), d_->question_mark.size())) break;
            ++result.replaced;
        }
        at += length;
    }
    out.resize(start + static_cast<size_t>(next - first));
    result.taken = at;
    return result;
}

std::optional<std::string> convert_text(std::string_view in, std::string_view to, std::string_view from) {
    auto converter = Converter::open(to, from);
    if (!converter) return std::nullopt;
    std::string out;
    const Converted converted = converter->convert(in, out);
    // All or nothing: one bad character gives no result, the same as an unknown encoding does.
    if (converted.failure || converted.taken != in.size()) return std::nullopt;
    return out;
}

// --- The terminal -------------------------------------------------------

namespace {

// The codeset part of a locale's name: "ISO-8859-1" of "de_DE.ISO-8859-1@euro".
std::string_view codeset_of_name(std::string_view locale) {
    // Without a dot there is no codeset, even with a modifier: "de_DE@euro" gives nothing. Where
    // "@" is missing, the last substr keeps everything.
    const size_t dot = locale.find('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view codeset = locale.substr(dot + 1);
    return codeset.substr(0, codeset.find('@'));
}

// The locale the environment names for LC_CTYPE, as setlocale reads it.
std::string_view named_locale() {
    // The first variable that is set and not empty wins. The view points into the environment, so
    // it lasts only until that changes.
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char *value = std::getenv(variable); value != nullptr && *value != '\0') return value;
    return {};
}

// A codeset that names no encoding of its own: the C and POSIX locales'.
bool says_nothing(std::string_view codeset) {
    return codeset.empty() || codeset == "ANSI_X3.4-1968" || same_ignoring_case(codeset, "ASCII") ||
           same_ignoring_case(codeset, "US-ASCII");
}

}  // namespace

std::string terminal_encoding() {
    std::string codeset;
    // With null, setlocale only reports. The answer is copied below because a later setlocale call
    // may overwrite it.
    const char *current = std::setlocale(LC_CTYPE, nullptr);
    const std::string before = current != nullptr ? current : "C";
    // The locale belongs to the whole process: it is switched to the environment's just long
    // enough to ask and then put back, so no other thread should depend on it meanwhile. A failed
    // switch changes nothing and needs no restoring.
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        // Copied into a string before the next setlocale can overwrite it.
        codeset = nl_langinfo(CODESET);
        std::setlocale(LC_CTYPE, before.c_str());
    } else if (const std::string_view named = codeset_of_name(named_locale()); encoding_known(named)) {
        codeset = named;  // a locale that is not installed still says what the terminal shows
    }
    return says_nothing(codeset) ? std::string(utf8_name) : canonical_encoding(codeset);
}

// --- Word lists -----------------------------------------------------------

ListText ListText::viewed(std::string_view utf8) {
    ListText list;
    list.original_ = utf8;
    return list;
}

ListText ListText::converted_copy(std::string utf8) {
    ListText list;
    // Takes over the string, so the result does not depend on the bytes it was converted from.
    list.copy_ = std::move(utf8);
    list.converted_ = true;
    return list;
}

std::string ListProblem::sentence() const {
    switch (kind) {
    case Kind::not_utf8:
        return "not UTF-8 (byte " + hex_byte(byte) + "): name the list's encoding, for example --encoding cp1252";
    case Kind::not_in_encoding:
        return "not " + encoding + " (byte " + hex_byte(byte) + "): name the list's encoding with --encoding";
    case Kind::utf16_without_mark:
        return encoding + " without a byte-order mark: name it with --encoding " + encoding;
    case Kind::unknown_encoding: break;
    }
    return "no encoding named " + encoding + " is known here (iconv --list names those that are)";
}

namespace {

constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";

int64_t line_at(std::string_view text, size_t at) {
    return 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
}

// Bytes that hold zero bytes in one of the two places of every pair of
// their first bytes and never in the other: UTF-16 of mostly ASCII text,
// written without a byte-order mark (as R's fileEncoding = "UTF-16LE"
// writes it), whatever letters beyond ASCII make of it as UTF-8. Its name,
// or nothing.
std::optional<std::string> utf16_without_mark(std::string_view bytes) {
    // Looks at the first 128 bytes at most. Fewer than 2 pairs are too little to judge by.
    const size_t pairs = std::min<size_t>(bytes.size() / 2, 64);
    if (pairs < 2 || bytes.find('\0') == std::string_view::npos) return std::nullopt;
    size_t zero_first = 0, zero_second = 0;
    for (size_t k = 0; k < pairs; ++k) {
        zero_first += bytes[2 * k] == '\0';
        zero_second += bytes[2 * k + 1] == '\0';
    }
    // "a\tb\n" in UTF-16LE has 4 pairs with a zero second and none with a zero first, so it
    // passes. Half the pairs would do, which leaves room for letters beyond Latin-1. Zeros in both
    // places rule out either order.
    if (zero_second * 2 >= pairs && zero_first == 0) return "UTF-16LE";
    if (zero_first * 2 >= pairs && zero_second == 0) return "UTF-16BE";
    return std::nullopt;
}

std::variant<ListText, ListProblem> checked_utf8(std::string_view bytes) {
    drop_prefix(bytes, utf8_mark);
    // Tested before UTF-8, because zero bytes are valid UTF-8 and ASCII written as UTF-16 would
    // pass.
    if (auto utf16 = utf16_without_mark(bytes)) return ListProblem{ListProblem::Kind::utf16_without_mark, 1, 0, *utf16};
    // The mark dropped above holds no newline, so the line is right for the whole file.
    if (const size_t bad = first_not_utf8(bytes); bad != std::string_view::npos)
        return ListProblem{ListProblem::Kind::not_utf8, line_at(bytes, bad), static_cast<unsigned char>(bytes[bad]),
                           std::string(utf8_name)};
    return ListText::viewed(bytes);
}

std::variant<ListText, ListProblem> converted_list(std::string_view bytes, const std::string &encoding) {
    auto converter = Converter::open(utf8_name, encoding);
    if (!converter) return ListProblem{ListProblem::Kind::unknown_encoding, 0, 0, encoding};
    std::string text;
    // Half as much again, as letters beyond ASCII grow in UTF-8; only a head start, since run
    // enlarges the string as needed.
    text.reserve(bytes.size() + bytes.size() / 2);
    const Converted converted = converter->convert(bytes, text);
    if (converted.failure) {
        // The byte comes from the input, but lines are counted in the converted text, which holds
        // everything before the failure. Counting 0A bytes in UTF-16 would also hit halves of
        // other characters.
        const auto byte = static_cast<unsigned char>(bytes[converted.failure->at]);
        return ListProblem{ListProblem::Kind::not_in_encoding, line_at(text, text.size()), byte, encoding};
    }
    // A byte-order mark in the input arrives here as the UTF-8 one, as when --encoding UTF-16LE is
    // given for a file that has a mark.
    if (text.starts_with(utf8_mark)) text.erase(0, utf8_mark.size());
    return ListText::converted_copy(std::move(text));
}

}  // namespace

std::variant<ListText, ListProblem> list_as_utf8(std::string_view bytes, std::string_view encoding) {
    if (!encoding.empty()) {
        // A named encoding outranks any byte-order mark. The problem repeats the name as it was
        // passed in.
        if (!encoding_known(encoding)) return ListProblem{ListProblem::Kind::unknown_encoding, 0, 0, std::string(encoding)};
        if (is_utf8_name(encoding)) return checked_utf8(bytes);
        return converted_list(bytes, canonical_encoding(encoding));
    }
    // The mark settles the byte order and is cut off, so the name passed on has to state that
    // order itself.
    if (bytes.starts_with("\xFF\xFE")) return converted_list(bytes.substr(2), "UTF-16LE");
    if (bytes.starts_with("\xFE\xFF")) return converted_list(bytes.substr(2), "UTF-16BE");
    return checked_utf8(bytes);
}

}  // namespace text
