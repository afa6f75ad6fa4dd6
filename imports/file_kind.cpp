#include "file_kind.h"

#include "dictd.h"

#include <array>

namespace imports {
namespace {

struct Signature {
    std::string_view start;
    const char *looks_like;
};

// Files people may take for a word list by mistake: named, never read.
constexpr std::array<Signature, 11> other_kinds{{
    {"\x89PNG\r\n\x1a\n", "a PNG image"},
    {"\xff\xd8\xff", "a JPEG image"},
    {"GIF87a", "a GIF image"},
    {"GIF89a", "a GIF image"},
    {"%PDF-", "a PDF document"},
    {"\x1f\x8b", "a gzip-compressed file"},
    {"\x28\xb5\x2f\xfd", "a zstd-compressed file"},
    {"BZh", "a bzip2-compressed file"},
    {"\xfd" "7zXZ", "an xz-compressed file"},
    {"7z\xbc\xaf\x27\x1c", "a 7-Zip archive"},
    {"\x7f" "ELF", "a program (ELF)"},
}};

bool starts(std::string_view bytes, std::string_view start) { return bytes.substr(0, start.size()) == start; }

// An XML declaration or a KVTML root, after a UTF-8 mark and white space.
bool is_xml(std::string_view bytes) {
    if (starts(bytes, "\xef\xbb\xbf")) bytes.remove_prefix(3);
    const size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return false;
    bytes.remove_prefix(first);
    return starts(bytes, "<?xml") || starts(bytes, "<!DOCTYPE kvtml") || starts(bytes, "<kvtml");
}

}  // namespace

Recognised recognise(std::string_view bytes) {
    // A ZIP archive starts with a member's local header, or is an empty
    // archive's end record alone.
    if (starts(bytes, "PK\x03\x04") || starts(bytes, "PK\x05\x06")) return {FileKind::zip, ""};
    if (starts(bytes, std::string_view("SQLite format 3\0", 16))) return {FileKind::sqlite, ""};
    if (is_xml(bytes)) return {FileKind::xml, ""};
    if (is_dictzip(bytes)) return {FileKind::dictzip, ""};  // before gzip's
    for (const Signature &s : other_kinds)
        if (starts(bytes, s.start)) return {FileKind::other, s.looks_like};
    return {FileKind::text, ""};
}

}  // namespace imports
