// KDE's vocabulary documents (.kvtml), as KWordQuiz and Parley keep them:
// version 2, with its identifiers (the languages) and entries of
// translations, and version 1, entries of an original and translations,
// the languages named in their "l" attributes.
#ifndef IMPORTS_KVTML_H
#define IMPORTS_KVTML_H

#include "imported_list.h"
#include "xml_document.h"

namespace imports {

// Whether the document's root is a vocabulary document's.
bool is_kvtml(const XmlDocument &document);

// A row per entry, its translations its columns in the languages' order;
// the columns named by the languages.
ImportedList read_kvtml(const XmlDocument &document);

}  // namespace imports

#endif
