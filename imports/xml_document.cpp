#include "xml_document.h"

#include "format_error.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <climits>

namespace imports {
namespace {

std::string_view name_of(const xmlChar *name) { return reinterpret_cast<const char *>(name); }

// The parser's complaints are taken from its last error, not printed.
void quiet(void *, xmlErrorPtr) {}

}  // namespace

XmlDocument::XmlDocument(std::string_view bytes, const std::string &what) {
    if (bytes.size() > INT_MAX) throw FormatError(what + " is too large to read");
    xmlSetStructuredErrorFunc(nullptr, quiet);
    doc_ = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING);
    if (doc_ == nullptr || xmlDocGetRootElement(doc_) == nullptr) {
        const xmlError *error = xmlGetLastError();
        std::string why = error != nullptr && error->message != nullptr ? error->message : "no root element";
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        if (doc_ != nullptr) xmlFreeDoc(doc_);
        throw FormatError(what + " is no well-formed XML (" + why + ")");
    }
}

XmlDocument::~XmlDocument() { xmlFreeDoc(doc_); }

const xmlNode *XmlDocument::root() const { return xmlDocGetRootElement(doc_); }

bool is_element(const xmlNode *node, std::string_view name) {
    return node->type == XML_ELEMENT_NODE && name_of(node->name) == name;
}

const xmlNode *child(const xmlNode *node, std::string_view name) {
    for (const xmlNode *c = node->children; c != nullptr; c = c->next)
        if (is_element(c, name)) return c;
    return nullptr;
}

void each_child(const xmlNode *node, std::string_view name, const std::function<void(const xmlNode *)> &take) {
    for (const xmlNode *c = node->children; c != nullptr; c = c->next)
        if (is_element(c, name)) take(c);
}

std::string text_in(const xmlNode *node) {
    xmlChar *content = xmlNodeGetContent(node);
    if (content == nullptr) return {};
    std::string text(reinterpret_cast<const char *>(content));
    xmlFree(content);
    return text;
}

std::optional<std::string> attribute(const xmlNode *node, std::string_view name) {
    for (const xmlAttr *a = node->properties; a != nullptr; a = a->next) {
        if (name_of(a->name) != name) continue;
        xmlChar *value = xmlNodeListGetString(node->doc, a->children, 1);
        std::string text = value != nullptr ? reinterpret_cast<const char *>(value) : "";
        xmlFree(value);
        return text;
    }
    return std::nullopt;
}

}  // namespace imports
