// An XML document parsed from bytes in memory by libxml2, as outside input:
// no network, no external DTD, no entity loaded from elsewhere. Elements
// and attributes are found by their local names, whatever their prefix.
#ifndef IMPORTS_XML_DOCUMENT_H
#define IMPORTS_XML_DOCUMENT_H

#include <libxml/tree.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace imports {

class XmlDocument {
public:
    // Parses `bytes`; throws FormatError naming `what` ("member
    // content.xml") when they are no well-formed XML.
    XmlDocument(std::string_view bytes, const std::string &what);
    ~XmlDocument();
    XmlDocument(const XmlDocument &) = delete;
    XmlDocument &operator=(const XmlDocument &) = delete;

    const xmlNode *root() const;

private:
    xmlDoc *doc_ = nullptr;
};

// Whether `node` is an element named `name`.
bool is_element(const xmlNode *node, std::string_view name);
// The first child element of `node` named `name`; null when there is none.
const xmlNode *child(const xmlNode *node, std::string_view name);
// Calls `take` with each child element of `node` named `name`.
void each_child(const xmlNode *node, std::string_view name, const std::function<void(const xmlNode *)> &take);
// The text inside `node`, its descendants' included.
std::string text_in(const xmlNode *node);
// The value of `node`'s attribute `name`; unset when it has none.
std::optional<std::string> attribute(const xmlNode *node, std::string_view name);

}  // namespace imports

#endif
