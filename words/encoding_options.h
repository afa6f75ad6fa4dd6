// The encodings a person names on `words`' command line: the one a table is
// in, and the one a word list is in, each checked before a command begins.
#ifndef WORDS_ENCODING_OPTIONS_H
#define WORDS_ENCODING_OPTIONS_H

#include "command_line.h"

#include <optional>
#include <string>
#include <string_view>

namespace words {

// The encoding the option `name` names for a table, if it is given;
// throws a usage CommandError for a name iconv does not know or an encoding
// in which ASCII is not ASCII's bytes (UTF-16), which no table can be in,
// and a CommandError (status 1) with iconv's reason when iconv fails on it
// otherwise.
std::optional<std::string> table_encoding_option(const Arguments &arguments, std::string_view name = "--encoding");

// The encoding `--encoding` names for a list, if it is given: any that
// iconv knows; throws CommandError otherwise, as table_encoding_option does.
std::optional<std::string> list_encoding_option(const Arguments &arguments);

}  // namespace words

#endif
