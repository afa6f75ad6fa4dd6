// The judgement of a file beside a table on the status the library gives:
// which folders make it matter, and which owners and permissions pass.
// The real programs as two real users: tests/words/side_files_test.cpp.
#include "side_file.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

constexpr uint32_t user = 1000, table_owner = 1001, stranger = 65534;

struct JudgedCase {
    const char *name;
    uint32_t folder_mode;
    uint32_t owner;
    uint32_t mode;
    std::string refusal;  // empty: used
    uint32_t name_owner = owner;  // of a symbolic link as its name: the link's
    friend void PrintTo(const JudgedCase &c, std::ostream *os) { *os << c.name; }
};

class SideFileJudgement : public testing::TestWithParam<JudgedCase> {};

TEST_P(SideFileJudgement, RefusesOnlyWhatOthersCouldHavePutOrChanged) {
    const JudgedCase &c = GetParam();
    const DBF_FILE_STATUS status{1, 2, c.owner, c.owner, c.mode, c.name_owner, 0, c.folder_mode};
    const std::optional<std::string> refusal =
        wordtable::side_file_refusal(status, wordtable::SideFileOwners{user, table_owner});
    EXPECT_EQ(refusal.value_or(""), c.refusal);
    EXPECT_TRUE(!refusal || wordtable::is_side_file_refusal(*refusal));
}

const std::string strangers = "belongs to another user (uid 65534), not used";

INSTANTIATE_TEST_SUITE_P(
    Cases, SideFileJudgement,
    testing::Values(JudgedCase{"OwnersFolderStrangersWorldWritableFile", 0755, stranger, 0666, ""},
                    JudgedCase{"OwnersFolderReadableByAll", 0711, stranger, 0644, ""},
                    JudgedCase{"StickyFolderStrangersFile", 01777, stranger, 0644, strangers},
                    JudgedCase{"OpenFolderStrangersFile", 0777, stranger, 0600, strangers},
                    JudgedCase{"GroupFolderStrangersFile", 02775, stranger, 0644, strangers},
                    JudgedCase{"StickyFolderUsersFile", 01777, user, 0600, ""},
                    JudgedCase{"StickyFolderTableOwnersFile", 01777, table_owner, 0644, ""},
                    JudgedCase{"OpenFolderStrangersLinkToUsersFile", 0777, user, 0644, strangers, stranger},
                    JudgedCase{"OpenFolderUsersLinkToTableOwnersFile", 0777, table_owner, 0644, "", user},
                    JudgedCase{"OwnersFolderStrangersLink", 0755, user, 0644, "", stranger},
                    JudgedCase{"StickyFolderUsersWorldWritableFile", 01777, user, 0646,
                               "other users may write it (permissions 0646), not used"},
                    JudgedCase{"GroupFolderTableOwnersGroupWritableFile", 0770, table_owner, 0660,
                               "other users may write it (permissions 0660), not used"}),
    [](const testing::TestParamInfo<JudgedCase> &param) { return std::string(param.param.name); });

// A table not made yet has no owner to trust: the user running alone.
TEST(SideFileOwners, OfATableNotThereAreTheUserRunningAlone) {
    const wordtable::SideFileOwners owners = wordtable::side_file_owners("/nonexistent/folder/data.d");
    EXPECT_EQ(owners.user, geteuid());
    EXPECT_FALSE(owners.table_owner.has_value());
    const DBF_FILE_STATUS theirs{1, 2, geteuid() + 1, 0, 0644, geteuid() + 1, 0, 01777};
    EXPECT_TRUE(wordtable::side_file_refusal(theirs, owners).has_value());
}

}  // namespace
