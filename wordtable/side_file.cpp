// The one judgement of the files beside a table, on the status the library
// gives of the file it opened.
#include "side_file.h"

#include "word_table.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace wordtable {
namespace {

constexpr uint32_t others_write = S_IWGRP | S_IWOTH;
constexpr std::string_view not_used = ", not used";

std::string permissions(uint32_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

}  // namespace

SideFileOwners side_file_owners(const std::string &table_path) {
    SideFileOwners owners;
    // The table's name, not a file opened: only whom its owner is matters here.
    struct stat st {};
    if (stat(table_path.c_str(), &st) == 0) owners.table_owner = static_cast<uint32_t>(st.st_uid);
    return owners;
}

std::optional<std::string> side_file_refusal(const DBF_FILE_STATUS &status, const SideFileOwners &owners) {
    if ((status.folder_mode & others_write) == 0) return std::nullopt;  // only its owner may put files there
    // A symbolic link another user put there leads elsewhere: its owner counts as the file's.
    for (const uint32_t owner : {status.name_owner, status.owner})
        if (owner != owners.user && owner != owners.table_owner)
            return "belongs to another user (uid " + std::to_string(owner) + ")" + std::string(not_used);
    if ((status.mode & others_write) != 0)
        return "other users may write it (permissions " + permissions(status.mode) + ")" + std::string(not_used);
    return std::nullopt;
}

std::optional<std::string> side_file_refusal(const DBF *side, const SideFileOwners &owners) {
    DBF_FILE_STATUS status{};
    if (db_file_status(side, &status) != 0)
        return "cannot tell its owner (" + std::string(std::strerror(errno)) + ")" + std::string(not_used);
    return side_file_refusal(status, owners);
}

bool is_side_file_refusal(std::string_view problem) { return problem.ends_with(not_used); }

void require_usable_side_file(const DBF *side, const std::string &path, const SideFileOwners &owners) {
    if (const auto refusal = side_file_refusal(side, owners)) throw TableError{path + ": " + *refusal};
}

}  // namespace wordtable
