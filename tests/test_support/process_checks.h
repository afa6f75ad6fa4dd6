// What the tests and the fuzz target do to and ask of their own process:
// limit the size of the files it writes, and count its open descriptors.
// Header only and free of GoogleTest, so that the fuzz target, which is built
// without the tests, shares them.
#ifndef TESTS_TEST_SUPPORT_PROCESS_CHECKS_H
#define TESTS_TEST_SUPPORT_PROCESS_CHECKS_H

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <dirent.h>
#include <sys/resource.h>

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

// The descriptors this process has open, not counting the one that listing
// them takes; -1 when /proc/self/fd cannot be listed.
inline int open_descriptors() {
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    int count = 0;
    errno = 0;
    while (const dirent *entry = readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    const bool listed = errno == 0;
    if (closedir(dir) != 0 || !listed) return -1;
    return count - 1;
}

}  // namespace test_support

#endif
