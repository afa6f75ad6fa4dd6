/*
 * Builds and writes what `words` shows: warnings and errors go to standard error through complain,
 * output to standard output through write_out. reporting_errors runs a command and turns the
 * exceptions it handles into a message and an exit status.
 */
#include "messages.h"

#include "encoding.h"
#include "text.h"
#include "word_table.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>

namespace words {

void complain(const std::string &message) {
    const std::string line = "words: " + message + "\n";
    // Nothing is left to tell a failure to; the exit status still says it.
    (void)!write(STDERR_FILENO, line.data(), line.size());
}

std::string grouped(int64_t count) {
    std::string digits = std::to_string(count);
    const std::ptrdiff_t sign = count < 0 ? 1 : 0;
    // Commas go in from the right, so the positions still to come do not shift. Stopping at the
    // sign makes -123456 "-123,456" and not "-,123,456".
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > sign; at -= 3) digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

std::string counted(int64_t count, std::string_view one, std::string_view many) {
    return grouped(count) + " " + std::string(count == 1 ? one : many);
}

int reporting_errors(const std::string &subject, const std::function<int()> &command) {
    try {
        return command();
    } catch (const wordtable::TableError &e) {
        complain(e.what());
    } catch (const text::TextError &e) {
        complain(e.what());
    } catch (const std::bad_alloc &) {
        complain(subject + ": not enough memory");
    }
    return refused;
}

bool write_out(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            complain(std::string("standard output: ") + std::strerror(errno));
            return false;
        }
        // write may take only part of the bytes; the next round goes on with the rest.
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace words
