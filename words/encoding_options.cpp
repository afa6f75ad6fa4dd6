// The --encoding options checked against what iconv knows and what a table can be in.
#include "encoding_options.h"

#include "encoding.h"
#include "messages.h"

namespace words {
namespace {

// An option that was not given yields nullopt rather than a default, so the caller can fall back
// on the table's own marks or on UTF-8.
std::optional<std::string> known_encoding_option(const Arguments &arguments, std::string_view name) {
    const auto given = arguments.value(name);
    if (!given) return std::nullopt;
    bool known = false;
    try {
        known = text::encoding_known(*given);
    } catch (const text::TextError &e) {
        // The option's name leads the message because import takes both --encoding and
        // --table-encoding.
        throw CommandError(std::string(name) + ": " + e.what());
    }
    if (!known)
        throw CommandError(std::string(name) + ": no encoding named " + quoted(*given) +
                           " is known here (iconv --list names those that are)", usage_error);
    return text::canonical_encoding(*given);
}

}  // namespace

std::optional<std::string> table_encoding_option(const Arguments &arguments, std::string_view name) {
    auto encoding = known_encoding_option(arguments, name);
    // A table's fields are padded with single 0x20 bytes, while UTF-16 writes a space as two
    // bytes, one of them zero.
    if (encoding && !text::keeps_ascii(*encoding))
        throw CommandError(std::string(name) + ": a table cannot be in " + *encoding +
                           ": spaces, digits and other ASCII would not be ASCII's bytes", usage_error);
    return encoding;
}

// No ASCII test here: import converts the whole list to UTF-8 before splitting it, so UTF-16 will
// do.
std::optional<std::string> list_encoding_option(const Arguments &arguments) {
    return known_encoding_option(arguments, "--encoding");
}

}  // namespace words
