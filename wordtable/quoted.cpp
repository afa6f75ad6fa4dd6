// Texts quoted for a message, escaped where they could break the line or
// drive the terminal; bytes in hexadecimal.
#include "quoted.h"

#include "text.h"

namespace wordtable {

std::string quoted(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    // Decided once for the whole text: a single malformed byte makes each é in it come out as
    // \xc3\xa9.
    const bool utf8 = text::is_utf8(text);
    std::string out = "\"";
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        // Unsigned, since a plain char may be negative from 0x80, which would spoil the
        // comparisons and index outside `hex`.
        const auto byte = static_cast<unsigned char>(c);
        if (utf8 && byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
            const auto c1 = static_cast<unsigned char>(text[++at]);
            out += "\\u00";
            out += hex[c1 >> 4];
            out += hex[c1 & 0xF];
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7F || (!utf8 && byte >= 0x80)) {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string hex_byte(unsigned char byte) {
    static const char hex[] = "0123456789ABCDEF";
    // Starting from a std::string makes each + append a character; on a bare literal it would move
    // the pointer.
    return std::string("0x") + hex[byte >> 4] + hex[byte & 0xF];
}

}  // namespace wordtable
