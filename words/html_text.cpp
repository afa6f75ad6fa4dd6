#include "html_text.h"

#include "text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <iterator>

namespace words {
namespace {

// An entity's name may be this long at most (HTML5's longest,
// "CounterClockwiseContourIntegral").
constexpr size_t longest_entity = 31;

struct Reference {
    std::string_view name;
    std::string_view text;  // UTF-8
};

// HTML5's named character references, in ascending order of name.
constexpr Reference html5_references[] = {
#include "html_entities.inc"
};
static_assert(std::is_sorted(std::begin(html5_references), std::end(html5_references),
                             [](const Reference &a, const Reference &b) { return a.name < b.name; }),
              "html_entities.inc is in the order its script writes");

// Appends what the named reference `name` stands for; false when HTML5
// has no such name. The commonest few are taken in any case, &nbsp; as a
// plain space, since a cell's text is one line of words.
bool append_named(std::string_view name, std::string &out) {
    static constexpr std::array<Reference, 6> any_case{
        {{"nbsp", " "}, {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}}};
    for (const Reference &r : any_case)
        if (text::same_ignoring_case(name, r.name)) {
            out += r.text;
            return true;
        }
    const auto found = std::lower_bound(std::begin(html5_references), std::end(html5_references), name,
                                        [](const Reference &r, std::string_view wanted) { return r.name < wanted; });
    if (found == std::end(html5_references) || found->name != name) return false;
    out += found->text;
    return true;
}

// Appends what the entity `name` (between "&" and ";") stands for; false
// when it is none HTML5 names, or names no character.
bool append_entity(std::string_view name, std::string &out) {
    if (!name.starts_with('#')) return append_named(name, out);
    name.remove_prefix(1);
    const bool hex = name.starts_with('x') || name.starts_with('X');
    if (hex) name.remove_prefix(1);
    uint32_t code = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), code, hex ? 16 : 10);
    const bool character = code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (name.empty() || error != std::errc() || end != name.data() + name.size() || !character) return false;
    text::append_utf8(static_cast<char32_t>(code), out);
    return true;
}

// Whether the tag `tag` (between "<" and ">") breaks the line.
bool breaks_line(std::string_view tag) {
    if (tag.starts_with('/')) tag.remove_prefix(1);
    const size_t end = tag.find_first_of(" \t/");
    const std::string_view element = tag.substr(0, end);
    return text::same_ignoring_case(element, "br") || text::same_ignoring_case(element, "div") ||
           text::same_ignoring_case(element, "p");
}

}  // namespace

// A lone "&" also counts; decoding then just copies it.
bool has_markup(std::string_view html) { return html.find_first_of("<&") != std::string_view::npos; }

void append_html_text(std::string_view html, std::string &out) {
    for (size_t at = 0; at < html.size(); ++at) {
        const char c = html[at];
        if (c == '<') {
            const size_t close = html.find('>', at + 1);
            if (close != std::string_view::npos) {
                if (breaks_line(html.substr(at + 1, close - at - 1))) out += ' ';
                at = close;
                continue;
            }
        } else if (c == '&') {
            // The window ends 10 bytes after "&", just enough for "&#x10FFFF;", so a distant ";"
            // is not searched for.
            const size_t close = html.substr(0, at + 2 + longest_entity).find(';', at + 1);
            if (close != std::string_view::npos && append_entity(html.substr(at + 1, close - at - 1), out)) {
                at = close;
                continue;
            }
        }
        out += c;
    }
}

}  // namespace words
