// How the word-table layer warns that a change is made but not sure (a
// folder not flushed, a .cpg file not put in place): in the voice of the
// program that links it, which names the sink; standard error otherwise.
#ifndef WORDTABLE_WARNING_H
#define WORDTABLE_WARNING_H

#include <string>

namespace wordtable {

// Takes a warning's text, without "warning: " and without a line end.
using WarningSink = void (*)(const std::string &message);

// Sends every later warning to `sink`.
void set_warning_sink(WarningSink sink);

// Tells `message` to the sink.
void warn(const std::string &message);

}  // namespace wordtable

#endif
