// Programs of this build run as another user (nobody), for the tests of
// tables that user may read but not write. The build may lie in a folder
// that only its owner may pass (a clone in a private temporary folder), so
// such a test runs a copy of the program from a folder anyone may pass.
#ifndef TEST_SUPPORT_OTHER_USERS_H
#define TEST_SUPPORT_OTHER_USERS_H

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace test_support {

// Whether any user may run `program`: it and every folder above it may be
// passed by others.
inline bool others_may_run(const std::filesystem::path &program) {
    struct stat st {};
    if (stat(program.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
    for (std::filesystem::path folder = program.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (stat(folder.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
        if (folder == folder.root_path()) break;
    }
    return true;
}

namespace detail {

// The folder of this process's copies, removed when the process that made
// it ends (not by a child that forked from it and exits).
class CopiesFolder {
public:
    CopiesFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "programs-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        std::filesystem::permissions(path_, std::filesystem::perms(0755));
    }
    ~CopiesFolder() {
        std::error_code ignored;
        if (getpid() == owner_) std::filesystem::remove_all(path_, ignored);
    }
    CopiesFolder(const CopiesFolder &) = delete;
    CopiesFolder &operator=(const CopiesFolder &) = delete;
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
    pid_t owner_ = getpid();
};

}  // namespace detail

// `program` itself where any user may run it, else a copy (made once per
// process) that any user may run.
inline std::string runnable_by_others(const std::filesystem::path &program) {
    if (others_may_run(program)) return program.string();
    static detail::CopiesFolder copies;
    static std::map<std::filesystem::path, std::filesystem::path> made;
    auto &copy = made[program];
    if (copy.empty()) {
        copy = copies.path() / program.filename();
        std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(copy, std::filesystem::perms(0755));
    }
    return copy.string();
}

}  // namespace test_support

#endif
