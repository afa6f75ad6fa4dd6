// A real full disk for the tests: a tmpfs of a few KiB mounted on a folder
// for the life of the object. Mounting needs root; where this process may
// not mount, the test that needs it skips.
#ifndef TESTS_TEST_SUPPORT_SMALL_DISK_H
#define TESTS_TEST_SUPPORT_SMALL_DISK_H

#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

// A tmpfs of `size` bytes ("64k") at `folder`, made if need be, unmounted when it goes.
class SmallDisk {
public:
    SmallDisk(const std::filesystem::path &folder, const char *size) : folder_(folder) {
        std::filesystem::create_directory(folder);
        const std::string options = std::string("size=") + size;
        mounted_ = geteuid() == 0 && mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool mounted() const { return mounted_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

#define REQUIRE_SMALL_DISK(disk) \
    if (!(disk).mounted()) GTEST_SKIP() << "a small tmpfs needs root and a mount that works"

#endif
