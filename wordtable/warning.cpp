// The sink warnings go to: standard error until a program names its own.
#include "warning.h"

#include <unistd.h>

namespace wordtable {
namespace {

void line_to_standard_error(const std::string &line) {
    // Nothing is left to tell a failure to; the caller's result still says it.
    (void)!write(STDERR_FILENO, line.data(), line.size());
}

void to_standard_error(const std::string &message) { line_to_standard_error("warning: " + message + "\n"); }

void notice_to_standard_error(const std::string &message) { line_to_standard_error(message + "\n"); }

WarningSink current_sink = to_standard_error;
WarningSink notice_sink = notice_to_standard_error;

}  // namespace

void set_warning_sink(WarningSink sink) { current_sink = sink; }

void warn(const std::string &message) { current_sink(message); }

void set_notice_sink(WarningSink sink) { notice_sink = sink; }

void notify(const std::string &message) { notice_sink(message); }

}  // namespace wordtable
