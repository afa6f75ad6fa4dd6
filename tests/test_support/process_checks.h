// What the tests and the fuzz target do to and ask of their own process:
// limit the size of the files it writes, and count its open descriptors.
// Header only and free of GoogleTest, so that the fuzz target, which is built
// without the tests, shares them.
#ifndef TESTS_TEST_SUPPORT_PROCESS_CHECKS_H
#define TESTS_TEST_SUPPORT_PROCESS_CHECKS_H

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <sys/resource.h>
#include <vector>

namespace test_support {

// Lets this process write no byte at or past `limit`: a write there fails
// with EFBIG rather than raising SIGXFSZ, and a write that reaches past it
// stores only the bytes before it. Only the soft limit moves, so a later call
// may raise it again up to the hard limit. False when it cannot be set.
inline bool limit_file_size(int64_t limit) {
    rlimit lim{};
    if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || getrlimit(RLIMIT_FSIZE, &lim) != 0) return false;
    lim.rlim_cur = static_cast<rlim_t>(limit);
    return setrlimit(RLIMIT_FSIZE, &lim) == 0;
}

// The descriptors this process has open below its soft limit, which are all
// the numbers a new descriptor can take; -1 when the count cannot be made.
// One poll over the whole range asks the kernel which numbers are open, so
// the count needs no /proc, which a process that has dropped root's
// privileges may not read.
inline int open_descriptors() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    std::vector<pollfd> numbers(limit.rlim_cur);
    for (size_t fd = 0; fd < numbers.size(); ++fd) numbers[fd] = {static_cast<int>(fd), 0, 0};
    if (poll(numbers.data(), numbers.size(), 0) < 0) return -1;
    return static_cast<int>(
        std::count_if(numbers.begin(), numbers.end(), [](const pollfd &p) { return (p.revents & POLLNVAL) == 0; }));
}

}  // namespace test_support

#endif
