// `words export`: a table's records as a word list on standard output.
#ifndef WORDS_EXPORT_H
#define WORDS_EXPORT_H

#include "command_line.h"
#include "word_list.h"

#include <optional>
#include <string>
#include <string_view>

namespace words {

// `words export`: a table's records as a list on standard output.
int cmd_export(const Arguments &arguments);
extern const Usage export_usage;

// Writes a header line of the field names, then every record, each field
// without the spaces after it: TSV, or CSV quoted where a cell must be, in
// UTF-8 from the table's encoding (`encoding` where given). Returns the
// exit status.
int export_table(const std::string &table, ListFormat format, const std::optional<std::string> &encoding = std::nullopt);

// Appends `cell` to `out` as a cell of a `format` list, quoted as RFC 4180
// has it where it must be to read back as it is (in other readers too).
void append_cell(std::string &out, std::string_view cell, ListFormat format);

}  // namespace words

#endif
