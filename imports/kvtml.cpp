/*
 * Reads a vocabulary document's tree into rows, in one of two layouts chosen by the root's version
 * attribute. In version 2 the identifiers fix the columns first, and translations are then placed
 * by id; in version 1 cells take columns by position, and the languages are picked up on the way.
 */
#include "kvtml.h"

#include <map>

namespace imports {
namespace {

void read_version_2(const xmlNode *root, ImportedList &list) {
    std::map<std::string, size_t> column_of;  // by identifier id
    if (const xmlNode *identifiers = child(root, "identifiers"))
        each_child(identifiers, "identifier", [&](const xmlNode *identifier) {
            // The size before the push is the new column's number, so this has to precede
            // push_back. A repeated id keeps its first column.
            column_of.emplace(attribute(identifier, "id").value_or(""), list.column_names.size());
            const xmlNode *name = child(identifier, "name");
            list.column_names.push_back(name != nullptr ? text_in(name) : "");
        });
    const xmlNode *entries = child(root, "entries");
    if (entries == nullptr) return;
    each_child(entries, "entry", [&](const xmlNode *entry) {
        // Sized in advance, so a language that the entry lacks leaves an empty text and the others
        // keep their columns.
        std::vector<std::string> row(list.column_names.size());
        each_child(entry, "translation", [&](const xmlNode *translation) {
            const auto column = column_of.find(attribute(translation, "id").value_or(""));
            const xmlNode *text = child(translation, "text");
            if (column != column_of.end() && text != nullptr) row[column->second] = text_in(text);
        });
        list.rows.push_back(std::move(row));
    });
}

void read_version_1(const xmlNode *root, ImportedList &list) {
    each_child(root, "e", [&](const xmlNode *entry) {
        std::vector<std::string> row;
        for (const xmlNode *cell = entry->children; cell != nullptr; cell = cell->next) {
            if (!is_element(cell, "o") && !is_element(cell, "t")) continue;
            // The first entry that names its languages names the columns.
            if (const auto language = attribute(cell, "l"); language && list.column_names.size() == row.size())
                list.column_names.push_back(*language);
            // Pushed after the language test, which takes row.size() as this cell's column.
            row.push_back(text_in(cell));
        }
        list.rows.push_back(std::move(row));
    });
}

}  // namespace

bool is_kvtml(const XmlDocument &document) { return is_element(document.root(), "kvtml"); }

ImportedList read_kvtml(const XmlDocument &document) {
    ImportedList list;
    list.kind = "a KDE vocabulary document";
    const xmlNode *root = document.root();
    // A root without a version is read as version 1.
    if (attribute(root, "version").value_or("").starts_with("2"))
        read_version_2(root, list);
    else
        read_version_1(root, list);
    return list;
}

}  // namespace imports
