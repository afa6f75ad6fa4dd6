// The text of a cell that a flash-card program wrote as HTML (its export's
// "#html:true"): what a person sees of it, as a line of plain UTF-8.
#ifndef WORDS_HTML_TEXT_H
#define WORDS_HTML_TEXT_H

#include <string>
#include <string_view>

namespace words {

// True when `html` holds a tag or an entity, so that it needs decoding.
bool has_markup(std::string_view html);

// Appends the text of `html` to `out`: tags removed, a line break (<br>, the
// start and end of a <div> or <p>) a space; every named character reference
// of HTML5 (&eacute; is é, &Eacute; É; words/html_entities.inc, made by
// make_html_entities.py), &nbsp; &amp; &lt; &gt; &quot; &apos; in any case
// too and &nbsp; as a plain space, and the numeric &#N; and &#xH; decoded,
// in one pass: what a reference stands for is not read again (&amp;eacute;
// is "&eacute;"). A "<" without its ">", and an "&" that starts no entity,
// stay as written.
void append_html_text(std::string_view html, std::string &out);

}  // namespace words

#endif
