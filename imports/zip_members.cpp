#include "zip_members.h"

#include "format_error.h"

#include <zip.h>

namespace imports {
namespace {

struct ZipFileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

}  // namespace

std::string too_large_member(const std::string &name, uint64_t limit) {
    return "member " + name + " unpacks to more than the " + std::to_string(limit >> 20) + " MiB a member may have";
}

ZipArchive::ZipArchive(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source != nullptr) archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive_ == nullptr) {
        if (source != nullptr) zip_source_free(source);
        const std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw FormatError("a ZIP archive that cannot be read (" + why + ")");
    }
    zip_error_fini(&error);
}

ZipArchive::~ZipArchive() { zip_discard(archive_); }  // read only: nothing to write back

std::vector<std::string> ZipArchive::names() const {
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char *name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0)) names.emplace_back(name);
    return names;
}

bool ZipArchive::has(const std::string &name) const { return zip_name_locate(archive_, name.c_str(), 0) >= 0; }

std::string ZipArchive::read(const std::string &name, uint64_t limit) const {
    const zip_int64_t index = zip_name_locate(archive_, name.c_str(), 0);
    if (index < 0) throw FormatError("no member " + name + " in the ZIP archive");
    const auto at = static_cast<zip_uint64_t>(index);
    const std::string too_large = too_large_member(name, limit);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, at, 0, &stat) != 0)
        throw FormatError("member " + name + " cannot be read (" + zip_strerror(archive_) + ")");
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > limit) throw FormatError(too_large);
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive_, at, 0));
    if (!file) throw FormatError("member " + name + " cannot be unpacked (" + zip_strerror(archive_) + ")");
    std::string bytes;
    if ((stat.valid & ZIP_STAT_SIZE) != 0) bytes.reserve(static_cast<size_t>(stat.size));
    char piece[65536];
    // The size an archive claims may lie: the bytes unpacked are counted.
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), piece, sizeof piece);
        if (got < 0) throw FormatError("member " + name + " cannot be unpacked (" + zip_file_strerror(file.get()) + ")");
        if (got == 0) break;
        if (bytes.size() + static_cast<uint64_t>(got) > limit) throw FormatError(too_large);
        bytes.append(piece, static_cast<size_t>(got));
    }
    return bytes;
}

}  // namespace imports
