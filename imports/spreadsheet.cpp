/*
 * Reads one sheet of an OpenDocument or Office Open XML spreadsheet into rows of text. Each reader
 * picks the sheet by name, or the first if none is asked for, and walks its rows in document
 * order; SheetRows::add_cell builds up a row, and add then stores it. Repeated blanks can make a
 * sheet far larger than its content, so blank rows are merely counted until a row with text
 * follows. Office Open XML numbers its rows and cells, and gaps in the numbering are filled with
 * blanks.
 */
#include "spreadsheet.h"

#include "format_error.h"
#include "xml_document.h"

#include <charconv>
#include <map>

namespace imports {
namespace {

using Row = std::vector<std::string>;

// A count a repeat attribute gives: 1 unless it holds a number from 1.
size_t repeats(const xmlNode *node, std::string_view name) {
    // "3" gives 3, while "0", "-2", "3x" and a number too large for size_t give 1. The test of end
    // refuses "3x", because from_chars stops at the "x" without an error.
    const std::string text = attribute(node, name).value_or("1");
    size_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    return error == std::errc() && end == text.data() + text.size() && n >= 1 ? n : 1;
}

// Rows and cells that repeat blank add nothing where nothing follows them:
// only what comes before a text is unpacked, within the bounds.
class SheetRows {
public:
    explicit SheetRows(ImportedList &list) : rows_(list.rows) {}
    // Trailing blank cells are dropped first, so stored rows may differ in length, and a row of
    // nothing but blanks counts as empty.
    void add(Row row, size_t times) {
        while (!row.empty() && row.back().empty()) row.pop_back();
        if (row.empty()) {
            blank_ += times;
            return;
        }
        if (row.size() > most_sheet_columns) throw FormatError("a sheet with more than " + std::to_string(most_sheet_columns) + " columns");
        if (rows_.size() + blank_ + times > most_sheet_rows)
            throw FormatError("a sheet with more than " + std::to_string(most_sheet_rows) + " rows");
        // Pending blanks go in ahead of the row, so that it keeps its place: with 2 rows stored
        // and 3 blanks pending, it becomes the sixth.
        rows_.resize(rows_.size() + blank_);
        blank_ = 0;
        for (size_t i = 0; i < times; ++i) rows_.push_back(row);
    }
    static void add_cell(Row &row, std::string text, size_t times) {
        if (text.empty()) {
            // The cap is one past the limit, so that a text after capped blanks still runs into
            // the throw below, while blanks that end the row are taken off again by add.
            row.resize(std::min(row.size() + times, most_sheet_columns + 1));
            return;
        }
        if (row.size() + times > most_sheet_columns)
            throw FormatError("a sheet with more than " + std::to_string(most_sheet_columns) + " columns");
        row.insert(row.end(), times, text);
    }

private:
    // Refers to the rows of the list given to the constructor, which has to outlive this object.
    std::vector<Row> &rows_;
    // Blank rows since the last one with text. Those still pending when the sheet ends are never
    // stored.
    size_t blank_ = 0;
};

std::string sheet_names(const std::vector<std::string> &names) {
    std::string said;
    for (const std::string &n : names) said += (said.empty() ? "" : ", ") + n;
    return said;
}

// Never returns, which the readers rely on: they use the chosen sheet right after the call.
[[noreturn]] void no_sheet(const std::string &sheet, const std::vector<std::string> &names) {
    throw FormatError("no sheet " + sheet + " in the spreadsheet (its sheets: " + sheet_names(names) + ")");
}

// OpenDocument: the text of a paragraph, its runs of spaces (<text:s
// text:c="N"/>), tabs and line breaks as the cell shows them.
void append_paragraph(const xmlNode *node, std::string &text) {
    for (const xmlNode *n = node->children; n != nullptr; n = n->next) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) text += text_in(n);
        // Elements not named below, such as spans and links, are walked into for their text. An
        // annotation is passed over whole, so a comment's words stay out of the cell.
        if (n->type != XML_ELEMENT_NODE) continue;
        if (is_element(n, "s"))
            text.append(std::min<size_t>(repeats(n, "c"), most_sheet_columns), ' ');
        else if (is_element(n, "tab"))
            text += '\t';
        else if (is_element(n, "line-break"))
            text += '\n';
        else if (!is_element(n, "annotation"))
            append_paragraph(n, text);
    }
}

std::string ods_cell_text(const xmlNode *cell) {
    std::string text;
    // A flag rather than a test for empty text, because an empty first paragraph counts too: it
    // and "b" give a line break, then "b".
    bool first = true;
    each_child(cell, "p", [&](const xmlNode *p) {
        if (!first) text += '\n';
        first = false;
        append_paragraph(p, text);
    });
    return text;
}

void read_ods_table(const xmlNode *table, ImportedList &list) {
    SheetRows rows(list);
    const auto take_row = [&](const xmlNode *row) {
        Row cells;
        // A covered cell lies under a merged one but still takes up its column; without it, the
        // cells after it would move left.
        for (const xmlNode *c = row->children; c != nullptr; c = c->next)
            if (is_element(c, "table-cell") || is_element(c, "covered-table-cell"))
                SheetRows::add_cell(cells, ods_cell_text(c), repeats(c, "number-columns-repeated"));
        rows.add(std::move(cells), repeats(row, "number-rows-repeated"));
    };
    // Rows may stand in groups: header rows, row groups.
    const std::function<void(const xmlNode *)> walk = [&](const xmlNode *parent) {
        // Groups may nest, hence the recursion. Going in document order matters, as SheetRows
        // places blank rows by when they arrive.
        for (const xmlNode *n = parent->children; n != nullptr; n = n->next) {
            if (is_element(n, "table-row")) take_row(n);
            else if (is_element(n, "table-header-rows") || is_element(n, "table-rows") || is_element(n, "table-row-group"))
                walk(n);
        }
    };
    walk(table);
}

// Office Open XML: a cell's column from its reference ("B7": 1), from 0.
std::optional<size_t> column_of(std::string_view reference) {
    // Letters count from A = 1, with no zero digit: "B7" gives 2 - 1 = 1, and "AA1" gives 1 * 26 +
    // 1 - 1 = 26, the column after Z. No letters, or more than three, gives nothing.
    size_t column = 0, letters = 0;
    for (const char c : reference) {
        if (c < 'A' || c > 'Z') break;
        column = column * 26 + static_cast<size_t>(c - 'A' + 1);
        if (++letters > 3) return std::nullopt;
    }
    if (letters == 0) return std::nullopt;
    return column - 1;
}

// A shared or inline string: its text, or its runs' texts, phonetic
// guides left out.
std::string string_item(const xmlNode *item) {
    // A direct text wins; the runs are joined only when there is none.
    if (const xmlNode *t = child(item, "t")) return text_in(t);
    std::string text;
    each_child(item, "r", [&](const xmlNode *run) {
        if (const xmlNode *t = child(run, "t")) text += text_in(t);
    });
    return text;
}

std::string xlsx_cell_text(const xmlNode *cell, const std::vector<std::string> &shared) {
    // A cell without a type is a number. Its stored value is returned as written, with no number
    // format applied, so a date comes out as its serial number.
    const std::string type = attribute(cell, "t").value_or("n");
    if (type == "inlineStr") {
        const xmlNode *is = child(cell, "is");
        return is != nullptr ? string_item(is) : "";
    }
    const xmlNode *v = child(cell, "v");
    const std::string value = v != nullptr ? text_in(v) : "";
    if (type == "s") {
        size_t index = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), index);
        // An empty value ends here as well, since from_chars finds no digits in it.
        if (error != std::errc() || end != value.data() + value.size() || index >= shared.size())
            throw FormatError("a cell names shared string " + value + ", which the spreadsheet lacks");
        return shared[index];
    }
    if (type == "b") return value == "1" ? "TRUE" : "FALSE";
    return value;
}

// A part's name in the archive from a relationship's target: relative to
// xl/, or from the archive's root where it starts with "/".
std::string part_name(const std::string &target) { return target.starts_with('/') ? target.substr(1) : "xl/" + target; }

}  // namespace

// Other OpenDocument files pass this too; read_ods then looks into the mimetype and throws if it
// is no spreadsheet.
bool is_ods(const ZipArchive &archive) { return archive.has("content.xml") && archive.has("mimetype"); }

bool is_xlsx(const ZipArchive &archive) { return archive.has("xl/workbook.xml"); }

ImportedList read_ods(const ZipArchive &archive, const std::optional<std::string> &sheet) {
    if (archive.read("mimetype").find("spreadsheet") == std::string::npos)
        throw FormatError("an OpenDocument file that is no spreadsheet");
    const XmlDocument content(archive.read("content.xml"), "member content.xml");
    ImportedList list;
    list.kind = "an OpenDocument spreadsheet";
    list.sheet = true;
    const xmlNode *body = child(content.root(), "body");
    const xmlNode *spreadsheet = body != nullptr ? child(body, "spreadsheet") : nullptr;
    if (spreadsheet == nullptr) throw FormatError("an OpenDocument file that holds no spreadsheet");
    std::vector<std::string> names;
    const xmlNode *chosen = nullptr;
    each_child(spreadsheet, "table", [&](const xmlNode *table) {
        names.push_back(attribute(table, "name").value_or(""));
        // The first match is kept; the names are gathered for the message when nothing matches.
        if (chosen == nullptr && (!sheet || names.back() == *sheet)) chosen = table;
    });
    if (chosen == nullptr) no_sheet(sheet.value_or(""), names);
    read_ods_table(chosen, list);
    return list;
}

ImportedList read_xlsx(const ZipArchive &archive, const std::optional<std::string> &sheet) {
    const XmlDocument workbook(archive.read("xl/workbook.xml"), "member xl/workbook.xml");
    const XmlDocument relations(archive.read("xl/_rels/workbook.xml.rels"), "member xl/_rels/workbook.xml.rels");
    // A sheet's name leads to its part in two steps: the workbook gives the sheet an id, and this
    // map gives the id's target. "worksheets/sheet1.xml" then becomes "xl/worksheets/sheet1.xml"
    // in part_name.
    std::map<std::string, std::string> target_of;
    each_child(relations.root(), "Relationship", [&](const xmlNode *r) {
        target_of.emplace(attribute(r, "Id").value_or(""), attribute(r, "Target").value_or(""));
    });
    std::vector<std::string> names;
    std::optional<std::string> chosen, chosen_name;
    if (const xmlNode *sheets = child(workbook.root(), "sheets"))
        each_child(sheets, "sheet", [&](const xmlNode *s) {
            names.push_back(attribute(s, "name").value_or(""));
            if (chosen) return;
            if (!sheet || names.back() == *sheet) chosen = attribute(s, "id").value_or(""), chosen_name = names.back();
        });
    if (!chosen) no_sheet(sheet.value_or(""), names);
    const auto target = target_of.find(*chosen);
    if (target == target_of.end()) throw FormatError("a workbook whose sheet " + *chosen_name + " has no part");
    std::vector<std::string> shared;
    // Filled before the cells are read, since they name these strings by position; an empty item
    // is pushed too, to keep the count right.
    if (archive.has("xl/sharedStrings.xml")) {
        const XmlDocument strings(archive.read("xl/sharedStrings.xml"), "member xl/sharedStrings.xml");
        each_child(strings.root(), "si", [&](const xmlNode *item) { shared.push_back(string_item(item)); });
    }
    const std::string part = part_name(target->second);
    const XmlDocument worksheet(archive.read(part), "member " + part);
    ImportedList list;
    list.kind = "an Office Open XML spreadsheet";
    list.sheet = true;
    SheetRows rows(list);
    size_t next_row = 1;  // rows from 1, as the references count them
    const xmlNode *data = child(worksheet.root(), "sheetData");
    if (data == nullptr) return list;
    each_child(data, "row", [&](const xmlNode *row) {
        // A row without a usable number gives 1, which is never above next_row, so it simply
        // follows the row before.
        const size_t number = repeats(row, "r");
        // With next_row at 3 and a row numbered 6, three blank rows go in, and next_row becomes 7.
        if (number > next_row) rows.add({}, number - next_row);
        next_row = std::max(next_row, number) + 1;
        Row cells;
        each_child(row, "c", [&](const xmlNode *c) {
            const auto column = column_of(attribute(c, "r").value_or(""));
            // With two cells read and a reference to column E (4), two blanks are added first. A
            // cell without a reference, or with one to a column already filled, goes next in line.
            if (column && *column > cells.size()) SheetRows::add_cell(cells, "", *column - cells.size());
            SheetRows::add_cell(cells, xlsx_cell_text(c, shared), 1);
        });
        rows.add(std::move(cells), 1);
    });
    return list;
}

}  // namespace imports
