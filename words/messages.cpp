/*
 * Puts the parts of a message into a shape fit to show, and sends text to the two output streams
 * straight through write(2), with no stdio buffer to flush. The formatting functions return
 * strings for callers to build their lines from. write_out reports its own failure through
 * complain, so its caller has only the exit status left to choose.
 */
#include "messages.h"

#include "text.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace words {

void complain(const std::string &message) {
    const std::string line = "words: " + message + "\n";
    // Nothing is left to tell a failure to; the exit status still says it.
    (void)!write(STDERR_FILENO, line.data(), line.size());
}

std::string quoted(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    const bool utf8 = text::is_utf8(text);
    std::string out = "\"";
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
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
    return std::string("0x") + hex[byte >> 4] + hex[byte & 0xF];
}

std::string grouped(int64_t count) {
    std::string digits = std::to_string(count);
    const std::ptrdiff_t sign = count < 0 ? 1 : 0;
    // The index is signed so that a short number ends the loop at once: "7" starts at -2. Stopping
    // at the sign gives "-123,456", not "-,123,456".
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > sign; at -= 3) digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

std::string counted(int64_t count, std::string_view one, std::string_view many) {
    return grouped(count) + " " + std::string(count == 1 ? one : many);
}

bool write_out(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
        // An interrupted write took nothing, so the same bytes are tried again.
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            complain(std::string("standard output: ") + std::strerror(errno));
            return false;
        }
        // A pipe may take only part; the rest goes round again.
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace words
