// Mnemosyne's collections: its database (default.db: facts and their data,
// the cards made of each fact, the log of repetitions) and its card sets
// (.cards: a ZIP archive whose cards.xml holds the log entries that add the
// facts and cards). A fact is one pair however many cards it has: its front
// ("f") and its back ("b"; "m_1", the meaning, for a vocabulary fact).
#ifndef IMPORTS_MNEMOSYNE_H
#define IMPORTS_MNEMOSYNE_H

#include "imported_list.h"
#include "sqlite_file.h"
#include "xml_document.h"

namespace imports {

// Whether the database has Mnemosyne's facts, cards and log.
bool is_mnemosyne(const SqliteFile &db);

// A row per fact (its front and back), in the order the facts were made;
// an answer per repetition logged (its grade 0 to 5 as the memory model's
// nearest: 0 and 1 Again, 2 and 3 Hard, 4 Good, 5 Easy), a card of a second
// fact view asking the other way.
ImportedList read_mnemosyne(const SqliteFile &db);

// Whether the XML document is a card set's cards.xml.
bool is_mnemosyne_cards(const XmlDocument &cards);

// A row per fact the card set adds; a card set holds no history.
ImportedList read_mnemosyne_cards(const XmlDocument &cards);

}  // namespace imports

#endif
