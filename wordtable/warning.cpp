// The sink warnings go to: standard error until a program names its own.
#include "warning.h"

#include <unistd.h>

namespace wordtable {
namespace {

void to_standard_error(const std::string &message) {
    const std::string line = "warning: " + message + "\n";
    // Nothing is left to tell a failure to; the caller's result still says it.
    (void)!write(STDERR_FILENO, line.data(), line.size());
}

WarningSink current_sink = to_standard_error;

}  // namespace

void set_warning_sink(WarningSink sink) { current_sink = sink; }

void warn(const std::string &message) { current_sink(message); }

}  // namespace wordtable
