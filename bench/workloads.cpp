// The texts the benchmark tables hold and the words it enters, the checksum
// of texts read, and the timed region with its marker calls.
#include "workloads.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace bench {

std::string word_of(int64_t n) { return "WORD" + std::to_string(n); }

std::string meaning_of(int64_t n) { return "meaning number " + std::to_string(n); }

std::string listed_meaning(int64_t n) { return "MEANING NUMBER " + std::to_string(n); }

std::vector<Entry> entries(int count) {
    std::vector<Entry> out;
    out.reserve(static_cast<size_t>(count));
    for (int n = 1; n <= count; ++n) out.push_back({"NEW" + std::to_string(n), "entered as word " + std::to_string(n)});
    return out;
}

void Checksum::add(const char *text) {
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') --n;
    for (size_t i = 0; i < n; ++i) hash_ = (hash_ ^ static_cast<unsigned char>(text[i])) * 1099511628211u;
    hash_ = (hash_ ^ 0xFFu) * 1099511628211u;  // ends the text: "AB","C" and "A","BC" differ
}

// getppid is a call none of the contenders makes: a trace shows the region
// as the calls between two of them.
void Region::start() {
    if (marked_) static_cast<void>(getppid());
    began_ = std::chrono::steady_clock::now();
}

void Region::stop() {
    spent_ += std::chrono::steady_clock::now() - began_;
    if (marked_) static_cast<void>(getppid());
}

void fail(const std::string &what) {
    std::fprintf(stderr, "table_bench: %s\n", what.c_str());
    std::exit(EXIT_FAILURE);
}

}  // namespace bench
