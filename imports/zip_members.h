// A ZIP archive held in memory, its members read into memory by name: no
// path from inside the archive ever names a file on the disk, and a member
// is read only up to a bound, so that a small archive that unpacks to much
// (a zip bomb) costs no more than the bound.
#ifndef IMPORTS_ZIP_MEMBERS_H
#define IMPORTS_ZIP_MEMBERS_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace imports {

// The most bytes a member may unpack to.
inline constexpr uint64_t most_member_bytes = uint64_t{256} << 20;

// What a member `name` that unpacks to more than `limit` bytes is refused with.
std::string too_large_member(const std::string &name, uint64_t limit = most_member_bytes);

class ZipArchive {
public:
    // Opens the archive whose bytes are `bytes`, which must outlive it;
    // throws FormatError when it is no readable ZIP archive.
    explicit ZipArchive(std::string_view bytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // The names of its members, in the archive's order.
    std::vector<std::string> names() const;
    bool has(const std::string &name) const;
    // The member `name` unpacked whole; throws FormatError when there is
    // none, when it unpacks to more than `limit` bytes (as it says or as it
    // turns out), or when it cannot be unpacked.
    std::string read(const std::string &name, uint64_t limit = most_member_bytes) const;

private:
    zip *archive_ = nullptr;
};

}  // namespace imports

#endif
