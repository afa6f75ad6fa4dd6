/*
 * Sends a file's bytes to the reader that fits them and returns its rows. read_imported branches
 * on the kind that recognise reports; databases, archives and XML documents are then told apart by
 * what they hold. A dictd dictionary needs two files, so whichever half is given, the other is
 * fetched through choice.beside. Text that is no dictd index leaves the result unset, and a
 * recognised kind that no reader fits ends in a FormatError.
 */
#include "imported_list.h"

#include "anki.h"
#include "dictd.h"
#include "file_kind.h"
#include "format_error.h"
#include "kvtml.h"
#include "mnemosyne.h"
#include "spreadsheet.h"

namespace imports {
namespace {

ImportedList read_database(std::string bytes, const std::string &anki_kind) {
    const SqliteFile db(std::move(bytes));
    if (is_anki(db)) return read_anki(db, anki_kind);
    if (is_mnemosyne(db)) return read_mnemosyne(db);
    throw FormatError("an SQLite database of unknown layout, not a word list");
}

ImportedList read_archive(std::string_view bytes, const ImportChoice &choice) {
    const ZipArchive archive(bytes);
    // Asked first: once an archive has an Anki collection, an unknown layout is an error and no
    // other reader is tried.
    if (auto collection = anki_collection(archive)) {
        const SqliteFile db(std::move(*collection));
        if (!is_anki(db)) throw FormatError("an Anki package whose collection is of unknown layout");
        return read_anki(db, "an Anki deck");
    }
    if (is_ods(archive)) return read_ods(archive, choice.sheet);
    if (is_xlsx(archive)) return read_xlsx(archive, choice.sheet);
    if (archive.has("cards.xml")) {
        const XmlDocument cards(archive.read("cards.xml"), "member cards.xml");
        if (is_mnemosyne_cards(cards)) return read_mnemosyne_cards(cards);
    }
    throw FormatError("a ZIP archive that holds no word list");
}

// Calling an empty std::function would throw, so an unset beside is answered as a file that was
// not found.
std::optional<std::string> file_beside(const ImportChoice &choice, std::string_view own, std::string_view ending) {
    return choice.beside ? choice.beside(own, ending) : std::nullopt;
}

ImportedList read_dictionary_data(std::string_view data, const ImportChoice &choice) {
    const auto index = file_beside(choice, ".dict.dz", ".index");
    // The index was found by its name alone, so its content is tested before it is used.
    if (!index || !is_dictd_index(*index))
        throw FormatError("a dictd dictionary's data without its index beside it (the same name ending in .index)");
    return read_dictd(*index, data);
}

ImportedList read_dictionary_index(std::string_view index, const ImportChoice &choice) {
    auto data = file_beside(choice, ".index", ".dict.dz");
    // The plain data is the second choice; read_dictd tells by the bytes whether to unpack.
    if (!data) data = file_beside(choice, ".index", ".dict");
    if (!data) throw FormatError("a dictd dictionary's index without its data beside it (the same name ending in .dict.dz)");
    return read_dictd(index, *data);
}

}  // namespace

std::optional<ImportedList> read_imported(std::string_view bytes, const ImportChoice &choice) {
    const Recognised recognised = recognise(bytes);
    switch (recognised.kind) {
    case FileKind::text:
        if (is_dictd_index(bytes)) return read_dictionary_index(bytes, choice);
        return std::nullopt;
    case FileKind::dictzip: return read_dictionary_data(bytes, choice);
    case FileKind::other: throw FormatError(recognised.looks_like + ", not a word list");
    case FileKind::zip: return read_archive(bytes, choice);
    case FileKind::sqlite: return read_database(std::string(bytes), "an Anki collection");
    case FileKind::xml: {
        const XmlDocument document(bytes, "the XML document");
        if (is_kvtml(document)) return read_kvtml(document);
        throw FormatError("an XML document that holds no word list");
    }
    }
    // Each case above returns or throws, so only a value outside the enumeration gets here.
    return std::nullopt;
}

}  // namespace imports
