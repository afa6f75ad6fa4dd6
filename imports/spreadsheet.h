// The sheets of spreadsheets: OpenDocument (.ods: a ZIP archive whose
// content.xml holds the tables) and Office Open XML (.xlsx: a ZIP archive
// of a workbook, its sheets and their shared strings). A sheet is read as
// the rows of texts its cells show, numbers as written; its empty rows
// stay, so that a row's number is its line's, but those at its end go.
#ifndef IMPORTS_SPREADSHEET_H
#define IMPORTS_SPREADSHEET_H

#include "imported_list.h"
#include "zip_members.h"

#include <optional>
#include <string>

namespace imports {

// The most rows and the most columns a sheet is read with: a cell repeated
// beyond them is refused, not unpacked.
inline constexpr size_t most_sheet_rows = size_t{1} << 20;
inline constexpr size_t most_sheet_columns = size_t{1} << 14;

bool is_ods(const ZipArchive &archive);
bool is_xlsx(const ZipArchive &archive);

// The sheet named `sheet`, else the first; throws FormatError when there
// is no such sheet, naming those there are.
ImportedList read_ods(const ZipArchive &archive, const std::optional<std::string> &sheet);
ImportedList read_xlsx(const ZipArchive &archive, const std::optional<std::string> &sheet);

}  // namespace imports

#endif
