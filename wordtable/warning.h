// How the word-table layer warns that a change is made but not sure (a
// folder not flushed, a .cpg file not put in place), and says what it waits
// for: in the voice of the program that links it, which names the sinks;
// standard error otherwise.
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

// Notices, which are no warnings (a wait for a table another program holds),
// go to a sink of their own, standard error until a program names one: the
// text without a line end.
void set_notice_sink(WarningSink sink);
void notify(const std::string &message);

}  // namespace wordtable

#endif
