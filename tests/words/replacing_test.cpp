// What `words` says and keeps when it replaces a table: the owner, group,
// ACL and attributes of the table kept or the change refused naming who
// could make it; a change made whose folder cannot be flushed, or whose
// report finds standard output full, is exit status 3 with a warning; and a
// table its user may only read is read by export, info and check and
// refused by the commands that would change it. Run as root, with the
// commands that need another user run as user nobody (65534).
#include "table_file.h"
#include "words_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

using namespace words_run;
using testing_tables::read_file;
using testing_tables::ScratchDir;

namespace {

constexpr uid_t daemon_id = 1;
constexpr uid_t nobody = 65534;

#define SKIP_UNLESS_ROOT() \
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run words as other users"

class Replacing : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(run_words(dir.path(), {"new", "--starter", "t.d"}).status, 0);
        write_list(dir.path(), "l.tsv", "sun\tsoleil\n");
        before = read_file(table);
    }
    // Whether the list's word is in the table.
    bool imported() const { return read_records(table).back() == std::vector<std::string>{"SUN", "SOLEIL"}; }
    std::string owners() const {
        struct stat st {};
        if (stat(table.c_str(), &st) != 0) return "missing";
        return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " + std::to_string(st.st_mode & 0777);
    }
    ScratchDir dir;
    const std::filesystem::path table = dir / "t.d";
    std::string before;
};

// A member of group daemon imports into the group's table daemon:daemon
// 660 in a folder the group may write: the table would become the member's.
TEST_F(Replacing, AGroupSharedTableIsNotGivenToTheMemberReplacingIt) {
    SKIP_UNLESS_ROOT();
    ASSERT_EQ(chown(dir.path().c_str(), 0, daemon_id), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0770), 0);
    ASSERT_EQ(chown(table.c_str(), daemon_id, daemon_id), 0);
    ASSERT_EQ(chmod(table.c_str(), 0660), 0);
    const interop::RunResult r = run_words_as({nobody, {daemon_id}, ""}, dir.path(), {"import", "l.tsv", "t.d"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "words: t.d: cannot keep its owner daemon: only root or daemon can replace it\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(table), before);
    EXPECT_EQ(owners(), "1:1 432");  // daemon:daemon 0660
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"l.tsv", "t.d"}));
}

TEST_F(Replacing, KeepsTheOwnerGroupAclAndAttributes) {
    SKIP_UNLESS_ROOT();
    ASSERT_EQ(chown(table.c_str(), daemon_id, daemon_id), 0);
    ASSERT_EQ(chmod(table.c_str(), 0640), 0);
    // user::rw- user:nobody:r-- group::r-- mask::r-- other::---
    const unsigned char acl[] = {2, 0, 0, 0, 1, 0, 6, 0, 255, 255, 255, 255, 2, 0, 4, 0, 254, 255, 0, 0,
                                 4, 0, 4, 0, 255, 255, 255, 255, 16, 0, 4, 0, 255, 255, 255, 255, 32, 0, 0, 0, 255, 255, 255, 255};
    if (setxattr(table.c_str(), "user.origin", "a class list", 12, 0) != 0 ||
        setxattr(table.c_str(), "system.posix_acl_access", acl, sizeof acl, 0) != 0)
        GTEST_SKIP() << "no ACLs or user attributes on this file system";
    const auto attribute = [this](const char *name) {
        char value[128];
        const ssize_t size = getxattr(table.c_str(), name, value, sizeof value);
        return size < 0 ? std::string("none") : std::string(value, static_cast<size_t>(size));
    };
    const std::string acl_before = attribute("system.posix_acl_access"), owners_before = owners();
    const interop::RunResult r = run_words(dir.path(), {"import", "l.tsv", "t.d"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(imported());
    EXPECT_EQ(owners(), owners_before);
    EXPECT_EQ(attribute("system.posix_acl_access"), acl_before);
    EXPECT_EQ(attribute("user.origin"), "a class list");
}

TEST_F(Replacing, AFullStandardOutputAfterTheChangeIsStatus3) {
    const interop::RunResult r = run_words_as({std::nullopt, {}, "/dev/full"}, dir.path(), {"import", "l.tsv", "t.d"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "words: standard output: No space left on device\n"
                     "words: warning: t.d: the words are added, but this report could not be written\n");
    EXPECT_TRUE(imported());
}

// A folder its user may write but not read: the new table is in place, but
// the folder cannot be opened to be flushed to the disk.
TEST_F(Replacing, AFolderThatCannotBeFlushedAfterTheChangeIsStatus3) {
    SKIP_UNLESS_ROOT();
    ASSERT_EQ(chown(dir.path().c_str(), nobody, nobody), 0);
    ASSERT_EQ(chown(table.c_str(), nobody, nobody), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0300), 0);
    const interop::RunResult r = run_words_as({nobody, {}, ""}, dir.path(), {"import", "l.tsv", "t.d"});
    ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "words: warning: t.d: the change is made, but its folder could not be flushed to the disk "
                     "(Permission denied): a crash of the system may still undo it\n");
    EXPECT_EQ(r.out, "added 1 word to t.d (0 already there)\n" "the first line was taken as a word: SUN = SOLEIL (--header if it names the columns)\n");
    EXPECT_TRUE(imported());
}

// A table user nobody may read but not write.
TEST_F(Replacing, ATableThatMayOnlyBeReadIsReadAndNotChanged) {
    SKIP_UNLESS_ROOT();
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    ASSERT_EQ(chmod(table.c_str(), 0644), 0);
    for (const std::vector<std::string> &reading : {std::vector<std::string>{"export", "t.d"}, {"info", "t.d"}, {"check", "t.d"}}) {
        const interop::RunResult r = run_words_as({nobody, {}, ""}, dir.path(), reading);
        EXPECT_EQ(r.status, 0) << reading[0] << ": " << r.err;
        EXPECT_EQ(r.out, run_words(dir.path(), reading).out) << reading[0];
    }
    for (const std::vector<std::string> &writing :
         {std::vector<std::string>{"import", "l.tsv", "t.d"}, {"check", "--repair", "t.d"}, {"convert", "--to", "cp850", "t.d"}}) {
        const interop::RunResult r = run_words_as({nobody, {}, ""}, dir.path(), writing);
        EXPECT_EQ(r.status, 1) << writing[0];
        EXPECT_EQ(r.err, "words: t.d: may not be written (Permission denied)\n") << writing[0];
    }
    EXPECT_EQ(read_file(table), before);
}

}  // namespace
