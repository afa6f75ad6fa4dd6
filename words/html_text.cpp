#include "html_text.h"

#include "text.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace words {
namespace {

// An entity's name may be this long at most ("#x10FFFF" is the longest).
constexpr size_t longest_entity = 8;

// Appends what the entity `name` (between "&" and ";") stands for; false
// when it is none this decoder knows, or names no character.
bool append_entity(std::string_view name, std::string &out) {
    struct Named {
        std::string_view name;
        char text;
    };
    static constexpr std::array<Named, 6> named{
        {{"nbsp", ' '}, {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}}};
    for (const Named &n : named)
        if (text::same_ignoring_case(name, n.name)) {
            out += n.text;
            return true;
        }
    if (!name.starts_with('#')) return false;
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
