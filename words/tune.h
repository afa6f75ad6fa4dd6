// `words tune`: the memory model's parameters fitted to the table's review
// log, kept in its settings when they predict the learner better.
#ifndef WORDS_TUNE_H
#define WORDS_TUNE_H

#include "command_line.h"

namespace words {

int cmd_tune(const Arguments &arguments);
extern const Usage tune_usage;

}  // namespace words

#endif
