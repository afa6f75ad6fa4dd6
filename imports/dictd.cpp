/*
 * Turns a dictd index and its data into rows of headword and translation, and tells both kinds of
 * file by their bytes. read_dictd unpacks the data whole, then walks the index; each line's offset
 * and length select a slice of the unpacked text, whose first line yields the headword and whose
 * second yields the translation. Those slices are views into one string, which has to outlive the
 * walk; texts are copied only when a row is stored. is_dictd_index uses the same line parser as
 * read_dictd, so the two agree on what an index line is.
 */
#include "dictd.h"

#include "format_error.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <optional>
#include <unordered_set>

namespace imports {
namespace {

constexpr unsigned char gzip_extra_flag = 0x04;
constexpr size_t gzip_header = 10;  // magic, method, flags, time, extra flags, system
constexpr size_t most_base64_digits = 10;  // 60 bits: no offset or length wraps

bool starts(std::string_view bytes, std::string_view start) { return bytes.substr(0, start.size()) == start; }

// The most significant digit comes first, and the digits form a plain number: "BA" is 1 * 64 + 0 =
// 64. An empty field, too many digits or a foreign character gives nothing, which a caller can
// tell from a real zero ("A").
std::optional<uint64_t> base64_number(std::string_view digits) {
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (digits.empty() || digits.size() > most_base64_digits) return std::nullopt;
    uint64_t n = 0;
    for (const char c : digits) {
        const size_t digit = alphabet.find(c);
        if (digit == std::string_view::npos) return std::nullopt;
        n = n * alphabet.size() + digit;
    }
    return n;
}

struct IndexLine {
    std::string_view headword;
    uint64_t offset, length;
};

// The length runs to the end of the line, so a third tab or a trailing carriage return lands in it
// and makes the line invalid. The numbers are not compared with any data here; read_dictd does
// that.
std::optional<IndexLine> index_line(std::string_view line) {
    const size_t first = line.find('\t');
    if (first == std::string_view::npos) return std::nullopt;
    const size_t second = line.find('\t', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const auto offset = base64_number(line.substr(first + 1, second - first - 1));
    const auto length = base64_number(line.substr(second + 1));
    if (!offset || !length) return std::nullopt;
    return IndexLine{line.substr(0, first), *offset, *length};
}

// Calls `take` with each line of `text` (from 1) but an empty last one,
// while it returns true; whether every call did.
template <typename Take> bool each_line(std::string_view text, Take take) {
    for (int64_t number = 1; !text.empty(); ++number) {
        // On a last line without a line break this is npos, and substr then takes all that is
        // left.
        const size_t end = text.find('\n');
        if (!take(text.substr(0, end), number)) return false;
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return true;
}

// The database's own entries: its name, its URL, how it was made.
bool database_entry(std::string_view headword) { return starts(headword, "00database") || starts(headword, "00-database-"); }

std::string unpacked(std::string_view data) {
    if (!is_dictzip(data)) return std::string(data);  // the entries' plain text
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip wrapper instead of its own.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
    // Made only once the initialisation has succeeded; it frees zlib's state on the return and on
    // the throws below.
    const std::unique_ptr<z_stream, int (*)(z_stream *)> ending(&stream, inflateEnd);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    std::string out;
    std::array<char, 1 << 16> piece;
    size_t fed = 0;
    for (;;) {
        // avail_in is narrower than size_t, so long data goes in as several portions. next_in is
        // set just once, because inflate moves it on and the portions lie end to end.
        if (stream.avail_in == 0 && fed < data.size()) {
            stream.avail_in = static_cast<uInt>(std::min<size_t>(data.size() - fed, UINT_MAX));
            fed += stream.avail_in;
        }
        stream.next_out = reinterpret_cast<Bytef *>(piece.data());
        stream.avail_out = static_cast<uInt>(piece.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        // The output buffer is fresh in each round, so Z_BUF_ERROR can only mean that the input
        // ran out before the stream's end.
        if (result != Z_OK && result != Z_STREAM_END) {
            const std::string why = result == Z_BUF_ERROR ? "it ends within its gzip stream" : stream.msg != nullptr ? stream.msg : "damaged";
            throw FormatError("a dictd dictionary's data that cannot be unpacked (" + why + ")");
        }
        const size_t got = piece.size() - stream.avail_out;
        // Tested before the append, so that out stays within the bound however much the stream
        // would unpack to.
        if (out.size() + got > most_dictionary_bytes)
            throw FormatError("a dictd dictionary's data that unpacks to more than " + std::to_string(most_dictionary_bytes >> 20) +
                              " MiB");
        out.append(piece.data(), got);
        if (result == Z_STREAM_END) return out;
    }
}

// The headword of an entry's first line: the text before its
// pronunciation ("/…/", followed by the line's end, abbreviations or
// grammar), else before its grammar.
std::string_view headword_of(std::string_view line) {
    for (size_t at = line.find(" /"); at != std::string_view::npos; at = line.find(" /", at + 1)) {
        // A slash followed by a space belongs to the headword: in "and / or /x/ <conj>" the first
        // is passed over, the second opens the pronunciation, and "and / or" is returned.
        if (at + 2 >= line.size() || line[at + 2] == ' ' || line[at + 2] == '/') continue;
        const size_t close = line.find('/', at + 2);
        if (close == std::string_view::npos) break;
        const std::string_view after = line.substr(close + 1);
        if (after.empty() || starts(after, " (") || starts(after, " <")) return line.substr(0, at);
    }
    // Reached when no pronunciation was found. Only a line ending in ">" is cut, at its last " <",
    // so "house <n>" gives "house".
    if (line.ends_with('>'))
        if (const size_t open = line.rfind(" <"); open != std::string_view::npos) return line.substr(0, open);
    return line;
}

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Where a sentence's translation ends: at ", " after its closing mark.
size_t sentence_end(std::string_view line) {
    // In "Ja, gern., Gewiss." the first ", " follows a letter and is passed over; the second
    // follows the full stop, so 9 is returned.
    for (size_t at = line.find(", "); at != std::string_view::npos; at = line.find(", ", at + 1))
        if (at > 0 && std::string_view(".?!").find(line[at - 1]) != std::string_view::npos) return at;
    return std::string_view::npos;
}

// The first translation of a sense's line: after its number and labels,
// up to its grammar or the next translation, labels after it dropped.
std::string_view first_translation(std::string_view line, bool sentence) {
    line = trimmed(line);
    // Digits count as a sense number only with ". " after them: "2. Haus" becomes "Haus", while "3
    // Uhr" stays whole.
    if (const size_t digits = line.find_first_not_of("0123456789"); digits > 0 && digits != std::string_view::npos &&
                                                                      line.substr(digits, 2) == ". ")
        line = trimmed(line.substr(digits + 2));
    // Leading labels go before the cut below, since a comma inside one would otherwise end the
    // translation there.
    while (starts(line, "[")) {
        const size_t close = line.find(']');
        if (close == std::string_view::npos) break;
        line = trimmed(line.substr(close + 1));
    }
    // A mark that is not found gives npos, the largest size_t, so min picks the earlier cut, or
    // keeps the whole line when there is neither. "Bude [f.], Haus <n>" becomes "Bude [f.]", and
    // the loop below leaves "Bude".
    line = line.substr(0, std::min(line.find(" <"), sentence ? sentence_end(line) : line.find(", ")));
    while (line.ends_with(']')) {
        const size_t open = line.rfind(" [");
        if (open == std::string_view::npos) break;
        line = trimmed(line.substr(0, open));
    }
    return line;
}

}  // namespace

bool is_dictzip(std::string_view bytes) {
    if (bytes.size() < gzip_header + 2 || !starts(bytes, "\x1f\x8b\x08") ||
        (static_cast<unsigned char>(bytes[3]) & gzip_extra_flag) == 0)
        return false;
    // The extra field's length, low byte first: 0x0a, 0x01 is 266. The size test above guarantees
    // that both bytes exist.
    const size_t extra = static_cast<unsigned char>(bytes[10]) | size_t{static_cast<unsigned char>(bytes[11])} << 8;
    const std::string_view fields = bytes.substr(gzip_header + 2, extra);
    // Subfields: two identifying bytes and a little-endian length each.
    for (size_t at = 0; at + 4 <= fields.size();) {
        if (fields.substr(at, 2) == "RA") return true;
        // Each step is at least 4 bytes, so the loop ends even on subfields of length zero.
        at += 4 + (static_cast<unsigned char>(fields[at + 2]) | size_t{static_cast<unsigned char>(fields[at + 3])} << 8);
    }
    return false;
}

bool is_dictd_index(std::string_view bytes) {
    bool own_entries = false;
    const auto first_end = bytes.find('\n');
    if (!index_line(bytes.substr(0, first_end))) return false;  // a word list, told at its first line
    // The walk has to stand left of own_entries, which its lambda sets as it goes.
    return each_line(bytes,
                     [&](std::string_view line, int64_t) {
                         const auto read = index_line(line);
                         if (read && database_entry(read->headword)) own_entries = true;
                         return read.has_value();
                     }) &&
           own_entries;
}

ImportedList read_dictd(std::string_view index, std::string_view data) {
    ImportedList list;
    list.kind = "a dictd dictionary";
    const std::string entries = unpacked(data);
    // Several headwords may lead to one entry; only the first index line with a given offset makes
    // a row.
    std::unordered_set<uint64_t> read_offsets;
    each_line(index, [&](std::string_view line, int64_t number) {
        const auto read = index_line(line);
        if (!read) throw FormatError("line " + std::to_string(number) + " of the dictd index is no index line");
        const IndexLine &at = *read;
        // The offset is tested first, so the subtraction cannot wrap. With 100 bytes of entries,
        // offset 90 passes with length 10 and throws with 11.
        if (at.offset > entries.size() || at.length > entries.size() - at.offset)
            throw FormatError("line " + std::to_string(number) + " of the dictd index points past the end of its data");
        // Returning true skips this line and goes on with the next; only the throws end the walk.
        if (database_entry(at.headword) || !read_offsets.insert(at.offset).second) return true;
        const std::string_view entry = std::string_view(entries).substr(at.offset, at.length);
        const size_t first_end = entry.find('\n');
        if (first_end == std::string_view::npos) return true;
        const std::string_view headword = trimmed(headword_of(entry.substr(0, first_end)));
        // If the second line is the entry's last, find gives npos and substr clips the huge count
        // to the entry's end.
        const std::string_view sense = entry.substr(first_end + 1, entry.find('\n', first_end + 1) - first_end - 1);
        const bool sentence = !headword.empty() && std::string_view(".?!").find(headword.back()) != std::string_view::npos;
        const std::string_view translation = first_translation(sense, sentence);
        if (!headword.empty() && !translation.empty()) list.rows.push_back({std::string(headword), std::string(translation)});
        return true;
    });
    return list;
}

}  // namespace imports
