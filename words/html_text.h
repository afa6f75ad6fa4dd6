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
// start and end of a <div> or <p>) a space; the entities &nbsp; (a space),
// &amp; &lt; &gt; &quot; &apos; (in any case) and the numeric &#N; and &#xH;
// decoded. A "<" without its ">", and an "&" that starts no entity, stay as
// written.
void append_html_text(std::string_view html, std::string &out);

}  // namespace words

#endif
