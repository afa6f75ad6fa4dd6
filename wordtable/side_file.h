// The files a program finds beside a table and uses with it: the review log
// (NAME.log.d), the settings (NAME.settings.d), the .cpg and the new .cpg a
// kill left under its copy's name. In a folder that users other than its
// owner may write (a shared folder, sticky or not), anyone may have put
// such a file there, for the table's owner to record answers into or to
// take a wrong encoding from: there a file is used only when it belongs to
// the user running or to the table's owner, and no other user (its group,
// everyone) may write it, as ssh judges the files it trusts. The file
// judged is the one the library opened (its status from its descriptor),
// never the name looked up again. In a folder only its owner may write,
// every file beside a table is used as it is.
#ifndef WORDTABLE_SIDE_FILE_H
#define WORDTABLE_SIDE_FILE_H

#include "dbf.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace wordtable {

// Who the files beside a table may belong to.
struct SideFileOwners {
    uint32_t user = geteuid();            // the user running
    std::optional<uint32_t> table_owner;  // the table's; none for a table not made yet
};

// The owners for the table named `table_path`: the user running, and the
// owner of the file the name leads to now, if any.
SideFileOwners side_file_owners(const std::string &table_path);

// Why the file the library opened, whose status is `status`, is not to be
// used, as a message says it after the file's name: "belongs to another
// user (uid 65534), not used" (the file, or a symbolic link to it as its
// name), "other users may write it (permissions 0666), not used"; nothing
// when it may be used.
std::optional<std::string> side_file_refusal(const DBF_FILE_STATUS &status, const SideFileOwners &owners);

// The same for the table open in `side` (a log, the settings); a status
// that cannot be had refuses it too ("cannot tell its owner (REASON), not
// used").
std::optional<std::string> side_file_refusal(const DBF *side, const SideFileOwners &owners);

// Whether `problem` is one of side_file_refusal's reasons.
bool is_side_file_refusal(std::string_view problem);

// Throws TableError "PATH: REASON" when side_file_refusal refuses the table
// open in `side` as `path`.
void require_usable_side_file(const DBF *side, const std::string &path, const SideFileOwners &owners);

}  // namespace wordtable

#endif
