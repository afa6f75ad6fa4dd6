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

// How a list is written.
struct ExportOptions {
    ListFormat format = ListFormat::tsv;
    bool header = true;                  // a line of the field names first (not with --no-header)
    bool plain = false;                  // --plain (TSV): cells as they are, never quoted
    bool safe_for_spreadsheets = false;  // a cell a spreadsheet would take as a formula gets a leading '
    bool on_terminal = false;            // control characters shown as "?"
    std::optional<std::string> encoding;  // --encoding: the table's
};

// Writes a header line of the field names, then every record, each field
// without the spaces after it: TSV, or CSV quoted where a cell must be, in
// UTF-8 from the table's encoding, as `options` say. Returns the exit status;
// a plain list refuses a table holding a text with a tab or a line break
// before it writes anything.
int export_table(const std::string &table, const ExportOptions &options);

// Appends `cell` to `out` as a cell of a `format` list, quoted as RFC 4180
// has it where it must be to read back as it is (in other readers too).
void append_cell(std::string &out, std::string_view cell, ListFormat format);

}  // namespace words

#endif
