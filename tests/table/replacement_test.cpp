// Tests of replacing a table whole: the copy beside it keeps the table's
// owner, group, permissions, ACL and attributes or the replacement is
// refused; a table another program has open is refused; a commit says when
// the change is made but the folder could not be flushed; links are followed
// or kept as documented; a new table never goes over a file made meanwhile;
// and a process killed at every system call of a replacement leaves the old
// table or the new one, whole, and nothing but a named copy beside it.
#include "table_fixture.h"
#include "test_support/process_checks.h"
#include "test_support/syscall_stops.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <vector>

using namespace table_tests;

namespace {

constexpr uid_t daemon_id = 1;  // user and group daemon, on every Debian system
constexpr uid_t nobody = 65534;
const char *const acl_name = "system.posix_acl_access";

class ReplacementTest : public TableTest {
protected:
    void SetUp() override {
        write_table(path, word_table(3));
        before = file();
        TableSpec grown = word_table(3);
        grown.records.push_back(record({20, 30, 5}, {"NEU", "NEW"}));
        after = table_bytes(grown);
    }
    // Replaces the table by one with a record more, as an import does.
    int16_t replace(const std::filesystem::path &name, DBF_UNKEPT *unkept = nullptr) {
        DBF copy{};
        DBF_REPLACEMENT *r = db_begin_replace(name.c_str(), &copy, unkept);
        if (r == nullptr) return -2;
        const char *texts[] = {"NEU", "NEW"};
        if (db_append_records(&copy, texts, 1, 2) != 0) {
            db_abort_replace(r);
            return -3;
        }
        return db_commit_replace(r);
    }
    // The names beside the table, but for the table.
    std::vector<std::string> others() const {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path() != path) names.push_back(entry.path().filename());
        return names;
    }
    std::string before, after;
};

std::string attribute(const std::filesystem::path &file, const char *name) {
    char value[256];
    const ssize_t size = getxattr(file.c_str(), name, value, sizeof value);
    return size < 0 ? "none" : std::string(value, static_cast<size_t>(size));
}

// An access ACL: the owner rw, user nobody r, the group r, others nothing.
std::string acl_bytes() {
    std::string bytes;
    const auto put = [&bytes](uint32_t v, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
    };
    put(2, 4);  // the version
    const uint32_t none = 0xFFFFFFFF;
    for (const auto &[tag, perm, id] : {std::tuple<uint32_t, uint32_t, uint32_t>{0x01, 6, none}, {0x02, 4, nobody},
                                        {0x04, 4, none}, {0x10, 4, none}, {0x20, 0, none}}) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    }
    return bytes;
}

std::string owners(const std::filesystem::path &file) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) return "missing";
    char text[64];
    std::snprintf(text, sizeof text, "%u:%u %04o", st.st_uid, st.st_gid, st.st_mode & 07777);
    return text;
}

// Runs `body` in a child as user `uid`, group `gid` with the supplementary
// `groups`; the child's exit status is what `body` returns.
template <class Body>
void as_user(uid_t uid, gid_t gid, std::vector<gid_t> groups, Body body) {
    EXPECT_EXIT(
        {
            if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0) std::_Exit(2);
            std::_Exit(body());
        },
        ::testing::ExitedWithCode(0), "");
}

#define SKIP_UNLESS_ROOT() \
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users"

TEST_F(ReplacementTest, ReplacesTheTableKeepingItsOwnerGroupPermissionsAclAndAttributes) {
    SKIP_UNLESS_ROOT();
    ASSERT_EQ(chown(path.c_str(), daemon_id, daemon_id), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const std::string acl = acl_bytes();
    const bool attributes = setxattr(path.c_str(), "user.note", "kept", 4, 0) == 0 &&
                            setxattr(path.c_str(), acl_name, acl.data(), acl.size(), 0) == 0;
    if (!attributes) GTEST_SKIP() << "no ACLs or user attributes on this file system";
    const std::string was = owners(path), held_acl = attribute(path, acl_name);
    ASSERT_EQ(replace(path), 0);
    EXPECT_EQ(file(), after);
    EXPECT_EQ(owners(path), was);
    EXPECT_EQ(attribute(path, "user.note"), "kept");
    EXPECT_EQ(attribute(path, acl_name), held_acl);
    EXPECT_TRUE(others().empty());
}

TEST_F(ReplacementTest, FollowsASymbolicLinkAndLeavesAHardLinkTheOldFile) {
    const std::filesystem::path link = dir / "link.d", hard = dir / "hard.d";
    std::filesystem::create_symlink(path.filename(), link);
    std::filesystem::create_hard_link(path, hard);
    ASSERT_EQ(replace(link), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(file(), after);
    EXPECT_EQ(read_file(hard), before) << "the rename replaces one name; the hard link keeps the old file";
}

TEST_F(ReplacementTest, RefusesATableAnotherProgramHasOpen) {
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    DBF copy{};
    errno = 0;
    EXPECT_EQ(db_begin_replace(path.c_str(), &copy, nullptr), nullptr);
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(copy.handle, -1);
    EXPECT_TRUE(others().empty());
    ASSERT_EQ(db_close(&d), 0);
    EXPECT_EQ(replace(path), 0);
}

// While the table stays open the waiting begin tells its callback once,
// after the notice time, and gives up with EBUSY once the limit has passed;
// it takes the table as soon as the other handle closes it.
TEST_F(ReplacementTest, AWaitingBeginTriesAgainUntilTheTableIsFreeOrTheLimitPasses) {
    using std::chrono::milliseconds;
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    std::vector<std::string> told;
    const auto tell = [](const char *name, void *context) { static_cast<std::vector<std::string> *>(context)->push_back(name); };
    DBF_WAIT wait{400, 100, tell, &told};
    DBF copy{};
    auto start = std::chrono::steady_clock::now();
    errno = 0;
    EXPECT_EQ(db_begin_replace_waiting(path.c_str(), &copy, nullptr, &wait), nullptr);
    EXPECT_EQ(errno, EBUSY);
    const auto gave_up = std::chrono::steady_clock::now() - start;
    EXPECT_GE(gave_up, milliseconds(400));
    EXPECT_LT(gave_up, milliseconds(3000));
    EXPECT_EQ(told, std::vector<std::string>{path.string()});
    EXPECT_EQ(copy.handle, -1);
    EXPECT_TRUE(others().empty());
    EXPECT_EQ(file(), before);

    told.clear();
    wait.limit_ms = 20000;
    start = std::chrono::steady_clock::now();
    std::thread closer([&] {
        std::this_thread::sleep_for(milliseconds(300));
        EXPECT_EQ(db_close(&d), 0);
    });
    DBF_REPLACEMENT *r = db_begin_replace_waiting(path.c_str(), &copy, nullptr, &wait);
    const auto took = std::chrono::steady_clock::now() - start;
    closer.join();
    ASSERT_NE(r, nullptr) << std::strerror(errno);
    EXPECT_GE(took, milliseconds(300));
    EXPECT_LT(took, milliseconds(3000));
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(db_abort_replace(r), 0);
    EXPECT_EQ(file(), before);
}

TEST_F(ReplacementTest, AnAbortOrAFailedCopyLeavesTheTableAndNoCopy) {
    DBF copy{};
    DBF_REPLACEMENT *r = db_begin_replace(path.c_str(), &copy, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(others().size(), 1u);
    EXPECT_EQ(db_truncate(&copy, 0, 1), 0);
    EXPECT_EQ(db_abort_replace(r), 0);
    EXPECT_EQ(file(), before);
    EXPECT_TRUE(others().empty());
    // A copy that cannot be written whole.
    EXPECT_EXIT(
        {
            if (!test_support::limit_file_size(word_offset(2))) std::_Exit(2);
            DBF inside{};
            const bool refused = db_begin_replace(path.c_str(), &inside, nullptr) == nullptr && errno == EFBIG;
            std::_Exit(refused && inside.handle == -1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(file(), before);
    EXPECT_TRUE(others().empty());
}

// A member of group daemon in a folder the group may write, on a table
// daemon:daemon 660: the copy could not be owned by daemon, so the
// replacement is refused rather than giving the table to the member.
TEST_F(ReplacementTest, RefusesToGiveAGroupSharedTableToTheMemberReplacingIt) {
    SKIP_UNLESS_ROOT();
    ASSERT_EQ(chown(dir.path().c_str(), 0, daemon_id), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0770), 0);
    ASSERT_EQ(chown(path.c_str(), daemon_id, daemon_id), 0);
    ASSERT_EQ(chmod(path.c_str(), 0660), 0);
    as_user(nobody, nobody, {daemon_id}, [this] {
        DBF_UNKEPT unkept{};
        const bool refused = replace(path, &unkept) == -2 && errno == EPERM;
        return refused && unkept.what == DBF_KEPT_NOT_OWNER && unkept.owner == daemon_id ? 0 : 1;
    });
    // The owner, not in the group of the table: the group cannot be kept.
    ASSERT_EQ(chown(path.c_str(), nobody, daemon_id), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    as_user(nobody, nobody, {}, [this] {
        DBF_UNKEPT unkept{};
        const bool refused = replace(path, &unkept) == -2 && errno == EPERM;
        return refused && unkept.what == DBF_KEPT_NOT_GROUP && unkept.group == daemon_id ? 0 : 1;
    });
    EXPECT_EQ(file(), before);
    EXPECT_EQ(owners(path), "65534:1 0660");
    EXPECT_TRUE(others().empty());
}

// A folder its user may write but not read: the new table is in place, but
// the folder cannot be opened to flush it, and the commit says so.
TEST_F(ReplacementTest, ACommitThatCannotFlushTheFolderSaysTheChangeIsMade) {
    SKIP_UNLESS_ROOT();
    ASSERT_EQ(chown(dir.path().c_str(), nobody, nobody), 0);
    ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0300), 0);
    as_user(nobody, nobody, {}, [this] { return replace(path) == 1 && errno == EACCES ? 0 : 1; });
    ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
    EXPECT_EQ(file(), after);
    EXPECT_TRUE(others().empty());
}

TEST_F(ReplacementTest, MakesANewTableOnlyWhereNoFileIs) {
    const DBF_FIELD word{"WORD", 'C', 24, 0};
    const std::filesystem::path fresh = dir / "fresh.d", pointed = dir / "pointed.d", link = dir / "link.d";
    DBF copy{};
    DBF_REPLACEMENT *r = db_begin_create(fresh.c_str(), &word, 1, &copy);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(std::filesystem::exists(fresh));
    ASSERT_EQ(db_commit_replace(r), 0);
    ASSERT_EQ(db_open(fresh.c_str(), &d), &d);
    EXPECT_EQ(db_fcount(&d), 1);

    // A dangling symbolic link: the table is made where it points.
    std::filesystem::create_symlink(pointed.filename(), link);
    r = db_begin_create(link.c_str(), &word, 1, &copy);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(db_commit_replace(r), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::is_regular_file(pointed));

    errno = 0;
    EXPECT_EQ(db_begin_create(path.c_str(), &word, 1, &copy), nullptr);
    EXPECT_EQ(errno, EEXIST);
    // A file made under the name meanwhile stays as it is.
    const std::filesystem::path late = dir / "late.d";
    r = db_begin_create(late.c_str(), &word, 1, &copy);
    ASSERT_NE(r, nullptr);
    write_file(late, "made meanwhile");
    errno = 0;
    EXPECT_EQ(db_commit_replace(r), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read_file(late), "made meanwhile");
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".replacement-"), std::string::npos) << entry.path();
}

// A replacement, and the making of a new table, killed at the entry of
// each of its system calls in turn: the table is afterwards the old one or
// the new one, byte for byte, and what stays beside it is a copy named as
// one.
TEST_F(ReplacementTest, KilledAtEveryStepLeavesTheOldTableOrTheNewOne) {
    const DBF_FIELD word{"WORD", 'C', 24, 0};
    const std::filesystem::path made = dir / "made.d";
    struct Variant {
        const char *name;
        std::filesystem::path table;
        std::function<int()> body;
        std::string old_bytes;  // "missing" for a table made anew
    };
    const Variant variants[] = {
        {"replace", path, [this] { return replace(path) == 0 ? 0 : 1; }, before},
        {"create", made,
         [&] {
             DBF copy{};
             DBF_REPLACEMENT *r = db_begin_create(made.c_str(), &word, 1, &copy);
             const char *texts[] = {"NEU"};
             return r != nullptr && db_append_records(&copy, texts, 1, 1) == 0 && db_commit_replace(r) == 0 ? 0 : 1;
         },
         "missing"},
    };
    for (const Variant &v : variants) {
        SCOPED_TRACE(v.name);
        std::string new_bytes;
        std::vector<std::pair<long, std::string>> changed;  // the kills after which the table was no longer the old one
        long kills = 0;
        for (long at = 1;; ++at) {
            const test_support::TracedRun run = test_support::run_traced(v.body, [at](long n, long) { return n == at; });
            ASSERT_NE(run.status, -1) << "the child could not be traced";
            const std::string now = std::filesystem::exists(v.table) ? read_file(v.table) : "missing";
            for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
                const std::string name = entry.path().filename();
                if (entry.path() == v.table || entry.path() == path) continue;
                EXPECT_TRUE(name.starts_with("." + v.table.filename().string() + ".replacement-")) << name;
                std::filesystem::remove(entry.path());
            }
            if (!run.killed) {
                ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "call " << at;
                new_bytes = now;
                break;
            }
            ++kills;
            if (now != v.old_bytes) changed.emplace_back(at, now);
            // Every kill starts from the old table again.
            if (v.old_bytes == "missing") std::filesystem::remove(v.table);
            else write_file(v.table, v.old_bytes);
        }
        EXPECT_GT(kills, 10);
        // Killed once the new table was in place: it is whole.
        for (const auto &[at, bytes] : changed) EXPECT_EQ(bytes, new_bytes) << "killed at call " << at;
        if (v.old_bytes != "missing") {
            EXPECT_EQ(new_bytes, after);
        } else {
            ASSERT_EQ(db_open(v.table.c_str(), &d), &d);
            EXPECT_EQ(db_lastrec(&d), 1);
            EXPECT_STREQ(db_getd(&d, 0), "NEU                     ");
            ASSERT_EQ(db_close(&d), 0);
        }
    }
}

}  // namespace
