// Tests of the .cpg file beside a table: the name it is found under, what
// reading it gives (its bytes, or the refusal of what is no small regular
// file), and its change with a replacement: committed with the table, kept
// as the table's attributes are, told apart when the table is in place but
// the .cpg is not, and never the new .cpg beside the old table, whatever
// system call the process is killed at.
#include "table_fixture.h"
#include "test_support/syscall_stops.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <functional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>

using namespace table_tests;

namespace {

std::string cpg_name(const std::filesystem::path &table) {
    char name[512];
    const int32_t size = db_code_page_name(table.c_str(), name, sizeof name);
    return size < 0 ? "error" : std::string(name, static_cast<size_t>(size));
}

struct NameCase {
    const char *name;
    std::string table;                 // in the scratch folder
    std::vector<std::string> present;  // files made there first
    std::string expected;
    friend void PrintTo(const NameCase &c, std::ostream *os) { *os << c.name; }
};

class CodePageName : public testing::TestWithParam<NameCase> {};

TEST_P(CodePageName, IsTheTablesNameWithItsExtension) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "w.x");
    for (const std::string &file : GetParam().present) write_file(dir / file, "850");
    EXPECT_EQ(cpg_name(dir / GetParam().table), (dir / GetParam().expected).string());
}

INSTANTIATE_TEST_SUITE_P(Names, CodePageName,
                         testing::Values(NameCase{"ExtensionReplaced", "data.d", {}, "data.cpg"},
                                         NameCase{"NoExtension", "t", {}, "t.cpg"},
                                         NameCase{"DotInTheFolderOnly", "w.x/data", {}, "w.x/data.cpg"},
                                         NameCase{"HiddenNameHasNoExtension", ".t", {}, ".t.cpg"},
                                         NameCase{"LastDotCounts", "a.b.dbf", {}, "a.b.cpg"},
                                         NameCase{"UpperCaseWhereOnlyThatIsThere", "T.DBF", {"T.CPG"}, "T.CPG"},
                                         NameCase{"LowerCaseWhereBothAre", "t.dbf", {"t.cpg", "t.CPG"}, "t.cpg"}),
                         CaseName());

TEST(CodePageName, MeasuresAndCutsLikeAFieldText) {
    char name[4] = "???";
    EXPECT_EQ(db_code_page_name("folder/data.d", nullptr, 0), 15);
    EXPECT_EQ(db_code_page_name("folder/data.d", name, sizeof name), 15);
    EXPECT_STREQ(name, "fol");
}

class CodePageTest : public TableTest {
protected:
    void SetUp() override { ASSERT_TRUE(open_table(word_table(2))); }
    // What db_code_page gives: the bytes, or "errno N".
    std::string read(size_t size = DBF_CODE_PAGE_MAX + 1) {
        std::string buffer(size, '\x7f');
        errno = 0;
        const int32_t got = db_code_page(&d, buffer.data(), buffer.size());
        if (got < 0) return "errno " + std::to_string(errno);
        EXPECT_EQ(buffer[static_cast<size_t>(got)], '\0');
        return buffer.substr(0, static_cast<size_t>(got));
    }
    const std::filesystem::path cpg = dir / "t.cpg";
};

TEST_F(CodePageTest, ReadsTheBytesOrRefusesWhatIsNoSmallRegularFile) {
    EXPECT_EQ(read(), "errno " + std::to_string(ENOENT));
    write_file(dir / "t.CPG", "1252\r\n");
    EXPECT_EQ(read(), "1252\r\n");  // only the upper-case one is there
    write_file(cpg, std::string("UTF-8\0x", 7));
    EXPECT_EQ(read(), std::string("UTF-8\0x", 7));  // bytes as they are, a zero among them
    EXPECT_EQ(read(7), "errno " + std::to_string(ERANGE));
    EXPECT_EQ(read(8), std::string("UTF-8\0x", 7));
    write_file(cpg, std::string(DBF_CODE_PAGE_MAX, ' '));
    EXPECT_EQ(read().size(), size_t{DBF_CODE_PAGE_MAX});
    write_file(cpg, std::string(DBF_CODE_PAGE_MAX + 1, ' '));
    EXPECT_EQ(read(), "errno " + std::to_string(EFBIG));
    std::filesystem::remove(cpg);
    ASSERT_EQ(mkfifo(cpg.c_str(), 0600), 0);
    EXPECT_EQ(read(), "errno " + std::to_string(EINVAL));  // a FIFO without a writer: no wait
    std::filesystem::remove(cpg);
    std::filesystem::create_directory(cpg);
    EXPECT_EQ(read(), "errno " + std::to_string(EISDIR));
}

TEST_F(CodePageTest, AHandleOpenedByANameItCutCannotName) {
    DBF closed{};
    closed.handle = -1;
    char buffer[8];
    errno = 0;
    EXPECT_EQ(db_code_page(&closed, buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, EBADF);
    // A name of 300 characters through "./" repeated: the handle keeps 254.
    std::string name;
    while (name.size() + path.string().size() < 300) name += "./";
    name = dir.path().string() + "/" + name + "t.d";
    DBF cut{};
    ASSERT_EQ(db_open(name.c_str(), &cut), &cut);
    errno = 0;
    EXPECT_EQ(db_code_page(&cut, buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    write_file(cpg, "850");
    EXPECT_EQ(db_read_code_page(name.c_str(), buffer, sizeof buffer), 3);  // by the whole name it is found
    EXPECT_EQ(db_close(&cut), 0);
}

// Whether system call `nr` renames a file, as rename(3) calls one.
bool renames_a_file(long nr) {
#ifdef SYS_rename
    if (nr == SYS_rename) return true;
#endif
    return nr == SYS_renameat || nr == SYS_renameat2;
}

// The names beside the table that a replacement leaves, the table and its
// .cpg left out.
std::vector<std::string> leftovers(const ScratchDir &dir) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename();
        if (name != "t.d" && name != "t.cpg" && name != "t.CPG") names.push_back(name);
    }
    return names;
}

// Replaces the table with one record more and the .cpg with `contents`
// (null: removed); what the commit returns, or -2 when it could not begin.
int16_t replace_with(const std::filesystem::path &path, const char *contents, DBF_UNKEPT *unkept = nullptr) {
    DBF copy{};
    DBF_REPLACEMENT *r = db_begin_replace(path.c_str(), &copy, nullptr);
    if (r == nullptr) return -2;
    const char *texts[] = {"NEU", "NEW"};
    if (db_append_records(&copy, texts, 1, 2) != 0 ||
        db_set_code_page(r, contents, contents == nullptr ? 0 : std::strlen(contents), unkept) != 0) {
        const int failure = errno;
        db_abort_replace(r);
        errno = failure;
        return -3;
    }
    return db_commit_replace(r);
}

TEST_F(CodePageTest, ACommitPutsTheCpgInPlaceWithTheTableOrRemovesIt) {
    ASSERT_EQ(db_close(&d), 0);
    ASSERT_EQ(replace_with(path, "UTF-8"), 0);
    EXPECT_EQ(read_file(cpg), "UTF-8");
    ASSERT_EQ(replace_with(path, "1252"), 0);
    EXPECT_EQ(read_file(cpg), "1252");
    ASSERT_EQ(replace_with(path, nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(cpg));
    ASSERT_EQ(replace_with(path, nullptr), 0);  // none to remove
    ASSERT_EQ(db_open(path.c_str(), &d), &d);
    EXPECT_EQ(db_lastrec(&d), 6);
    ASSERT_EQ(db_close(&d), 0);
    EXPECT_TRUE(leftovers(dir).empty());

    // Only the upper-case one there: that one is replaced.
    write_file(dir / "t.CPG", "850");
    ASSERT_EQ(replace_with(path, "UTF-8"), 0);
    EXPECT_EQ(read_file(dir / "t.CPG"), "UTF-8");
    EXPECT_FALSE(std::filesystem::exists(cpg));
}

TEST_F(CodePageTest, ALinkedCpgIsFollowedAndANewOneGetsTheTablesMode) {
    ASSERT_EQ(db_close(&d), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(replace_with(path, "UTF-8"), 0);
    struct stat st {};
    ASSERT_EQ(stat(cpg.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    std::filesystem::create_directory(dir / "real");
    std::filesystem::rename(cpg, dir / "real" / "x.cpg");
    std::filesystem::create_symlink("real/x.cpg", cpg);
    ASSERT_EQ(replace_with(path, "1252"), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(cpg));
    EXPECT_EQ(read_file(dir / "real" / "x.cpg"), "1252");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "real"), {}), 1);  // no copy left there
}

TEST_F(CodePageTest, AnOldCpgsOwnerModeAclAndAttributesAreKept) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
    ASSERT_EQ(db_close(&d), 0);
    write_file(cpg, "850");
    ASSERT_EQ(chown(cpg.c_str(), 1, 1), 0);
    ASSERT_EQ(chmod(cpg.c_str(), 0604), 0);
    if (setxattr(cpg.c_str(), "user.note", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system: " << std::strerror(errno);
    ASSERT_EQ(replace_with(path, "UTF-8"), 0);
    struct stat st {};
    ASSERT_EQ(stat(cpg.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1u);
    EXPECT_EQ(st.st_gid, 1u);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    char value[8];
    const ssize_t size = getxattr(cpg.c_str(), "user.note", value, sizeof value);
    EXPECT_EQ(std::string(value, static_cast<size_t>(std::max<ssize_t>(size, 0))), "kept");
    EXPECT_TRUE(leftovers(dir).empty());
}

// A .cpg of another owner, which the user replacing the table may write but
// could not give that owner again: the change is refused, nothing changed.
TEST_F(CodePageTest, RefusesACpgWhoseOwnerCannotBeKept) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
    ASSERT_EQ(db_close(&d), 0);
    constexpr uid_t nobody = 65534;
    ASSERT_EQ(chown(dir.path().c_str(), nobody, nobody), 0);
    ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0);
    write_file(cpg, "850");
    ASSERT_EQ(chown(cpg.c_str(), 1, 1), 0);
    ASSERT_EQ(chmod(cpg.c_str(), 0666), 0);
    const std::string table = file();
    const auto refused_as_nobody = [this] {
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) return 2;
        DBF_UNKEPT unkept{};
        const bool refused = replace_with(path, "UTF-8", &unkept) == -3 && errno == EPERM;
        return refused && unkept.what == DBF_KEPT_NOT_OWNER && unkept.owner == 1 ? 0 : 1;
    };
    EXPECT_EXIT(std::_Exit(refused_as_nobody()), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(file(), table);
    EXPECT_EQ(read_file(cpg), "850");
    EXPECT_TRUE(leftovers(dir).empty());
}

// What cannot be set changes nothing: the replacement goes on, or is given
// up, with the table and the .cpg as they were and no file left.
TEST_F(CodePageTest, ASetThatFailsChangesNothing) {
    ASSERT_EQ(db_close(&d), 0);
    const std::string table = file();
    std::filesystem::create_directory(cpg);
    errno = 0;
    EXPECT_EQ(replace_with(path, "UTF-8"), -3);
    EXPECT_EQ(errno, EISDIR);
    std::filesystem::remove(cpg);
    write_file(cpg, "850");
    DBF copy{};
    DBF_REPLACEMENT *r = db_begin_replace(path.c_str(), &copy, nullptr);
    ASSERT_NE(r, nullptr);
    errno = 0;
    EXPECT_EQ(db_set_code_page(r, "x", DBF_CODE_PAGE_MAX + 1, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(db_set_code_page(r, "UTF-8", 5, nullptr), 0);
    EXPECT_EQ(leftovers(dir).size(), 2u);  // the table's copy and the new .cpg's
    EXPECT_EQ(db_abort_replace(r), 0);
    EXPECT_EQ(file(), table);
    EXPECT_EQ(read_file(cpg), "850");
    EXPECT_TRUE(leftovers(dir).empty());
}

// The table goes in place, but the .cpg cannot: the commit says so apart
// from both "done" and "nothing changed".
TEST_F(CodePageTest, ACpgThatCannotFollowTheTableIsToldApart) {
    ASSERT_EQ(db_close(&d), 0);
    write_file(cpg, "850");
    for (const char *contents : {"UTF-8", static_cast<const char *>(nullptr)}) {
        SCOPED_TRACE(contents == nullptr ? "removed" : "written");
        const std::string table = file();
        DBF copy{};
        DBF_REPLACEMENT *r = db_begin_replace(path.c_str(), &copy, nullptr);
        ASSERT_NE(r, nullptr);
        const char *texts[] = {"NEU", "NEW"};
        ASSERT_EQ(db_append_records(&copy, texts, 1, 2), 0);
        ASSERT_EQ(db_set_code_page(r, contents, contents == nullptr ? 0 : 5, nullptr), 0);
        // A folder full of files comes in its place meanwhile: no rename or
        // removal goes over it.
        std::filesystem::remove(cpg);
        std::filesystem::create_directory(cpg);
        write_file(cpg / "inside", "");
        errno = 0;
        EXPECT_EQ(db_commit_replace(r), 2);
        EXPECT_TRUE(errno == EISDIR || errno == ENOTEMPTY) << std::strerror(errno);
        EXPECT_NE(file(), table);  // the new table is in place
        EXPECT_TRUE(std::filesystem::exists(cpg / "inside"));
        EXPECT_TRUE(leftovers(dir).empty());
        std::filesystem::remove_all(cpg);
        write_file(cpg, "850");
    }
}

// A replacement of the table and its .cpg killed at the entry of each of
// its system calls in turn: the table and the .cpg are afterwards both old,
// both new, or the new table beside the old .cpg (killed between the two
// renames), never the old table beside the new .cpg.
TEST_F(CodePageTest, KilledAtEveryStepNeverLeavesTheNewCpgBesideTheOldTable) {
    ASSERT_EQ(db_close(&d), 0);
    write_file(cpg, "850");
    const std::string old_table = file();
    const auto replace = [this] { return replace_with(path, "UTF-8") == 0 ? 0 : 1; };
    // What a run killed where `kill_at` says left: the table old or new, and the .cpg.
    const auto killed = [&](const std::function<bool(long, long)> &kill_at, bool &finished) {
        const test_support::TracedRun run = test_support::run_traced(replace, kill_at);
        EXPECT_NE(run.status, -1) << "the child could not be traced";
        finished = !run.killed && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
        const std::string state = (file() == old_table ? "old table, " : "new table, ") + read_file(cpg);
        for (const std::string &name : leftovers(dir)) {
            EXPECT_TRUE(name.starts_with(".t.d.replacement-") || name.starts_with(".t.cpg.replacement-")) << name;
            std::filesystem::remove(dir / name);
        }
        write_file(path, old_table);
        write_file(cpg, "850");
        return state;
    };
    bool finished = false;
    for (long at = 1; !finished && at < 10000; ++at) {
        const std::string state = killed([at](long n, long) { return n == at; }, finished);
        if (finished) EXPECT_EQ(state, "new table, UTF-8");
        else EXPECT_NE(state, "old table, UTF-8") << "killed at call " << at;
    }
    EXPECT_TRUE(finished);
    // Killed at the second rename, the .cpg's: the new table beside the old .cpg.
    long renames = 0;
    EXPECT_EQ(killed([&renames](long, long nr) { return renames_a_file(nr) && ++renames == 2; }, finished), "new table, 850");
    EXPECT_EQ(renames, 2);
}

}  // namespace

namespace {

// The status of the file open on `fd` as the tests compare it.
std::string said(const DBF_FILE_STATUS &s) {
    char text[128];
    std::snprintf(text, sizeof text, "owner %u group %u mode %04o, folder owner %u mode %04o", s.owner, s.group, s.mode,
                  s.folder_owner, s.folder_mode);
    return text;
}

std::string said_of(const std::filesystem::path &file, const std::filesystem::path &folder) {
    struct stat f {}, g {};
    if (stat(file.c_str(), &f) != 0 || stat(folder.c_str(), &g) != 0) return "cannot stat";
    return said(DBF_FILE_STATUS{0, 0, f.st_uid, f.st_gid, f.st_mode & 07777u, f.st_uid, g.st_uid, g.st_mode & 07777u});
}

}  // namespace

TEST_F(CodePageTest, TheStatusIsTheOpenFilesAndItsFolders) {
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
    DBF_FILE_STATUS status{};
    ASSERT_EQ(db_file_status(&d, &status), 0);
    EXPECT_EQ(said(status), said_of(path, dir.path()));
    EXPECT_EQ(status.mode, 0640u);
    EXPECT_EQ(status.folder_mode, 01777u);
    // The file opened, not what the name leads to now.
    const struct stat before = [&] { struct stat st {}; stat(path.c_str(), &st); return st; }();
    std::filesystem::rename(path, dir / "moved.d");
    write_file(path, "another");
    ASSERT_EQ(db_file_status(&d, &status), 0);
    EXPECT_EQ(status.inode, static_cast<uint64_t>(before.st_ino));
    DBF closed{};
    closed.handle = -1;
    errno = 0;
    EXPECT_EQ(db_file_status(&closed, &status), -1);
    EXPECT_EQ(errno, EBADF);

    // A .cpg read with its status: the file a link leads to, in the folder of the link.
    std::filesystem::create_directory(dir / "real");
    ASSERT_EQ(chmod((dir / "real").c_str(), 0700), 0);
    write_file(dir / "real" / "x.cpg", "850");
    ASSERT_EQ(chmod((dir / "real" / "x.cpg").c_str(), 0604), 0);
    std::filesystem::create_symlink("real/x.cpg", cpg);
    const bool root = geteuid() == 0;  // only root gives a link to another user
    if (root) {
        ASSERT_EQ(lchown(cpg.c_str(), 65534, 65534), 0);
    }
    char buffer[DBF_CODE_PAGE_MAX + 1];
    status = DBF_FILE_STATUS{};
    EXPECT_EQ(db_read_code_page_status(path.c_str(), buffer, sizeof buffer, &status), 3);
    EXPECT_EQ(std::string(buffer), "850");
    EXPECT_EQ(status.mode, 0604u);
    EXPECT_EQ(status.owner, geteuid());
    EXPECT_EQ(status.name_owner, root ? 65534u : geteuid());
    EXPECT_EQ(status.folder_mode, 01777u);
    errno = 0;
    EXPECT_EQ(db_read_code_page_status((dir / "none.d").c_str(), buffer, sizeof buffer, &status), -1);
    EXPECT_EQ(errno, ENOENT);
}

// The new .cpg a kill left between the table's rename and the .cpg's: found
// only while no copy of the table lies beside it, read with its status, and
// put in place or removed, the folder flushed; nothing else is taken for one.
TEST_F(CodePageTest, ALeftoverCpgIsFoundAndFinishedOrRemoved) {
    ASSERT_EQ(db_close(&d), 0);
    write_file(cpg, "850");
    struct Found {
        int32_t got;
        int error;
        std::string name, bytes;
        DBF_FILE_STATUS status;
    };
    const auto leftover = [this](int32_t which) {
        Found found{};
        char name[PATH_MAX + 1], bytes[DBF_CODE_PAGE_MAX + 1];
        errno = 0;
        found.got = db_code_page_leftover(path.c_str(), which, name, sizeof name, bytes, sizeof bytes, &found.status);
        found.error = errno;
        if (found.got >= 0) {
            found.name = name;
            found.bytes.assign(bytes, static_cast<size_t>(found.got));
        }
        return found;
    };
    EXPECT_EQ(leftover(0).error, ENOENT);

    // Killed at the second rename, the .cpg's, as a replacement is.
    long renames = 0;
    const test_support::TracedRun run = test_support::run_traced(
        [this] { return replace_with(path, "UTF-8") == 0 ? 0 : 1; },
        [&renames](long, long nr) { return renames_a_file(nr) && ++renames == 2; });
    ASSERT_TRUE(run.killed);
    EXPECT_EQ(read_file(cpg), "850");
    // Things that look like one and are not: a folder, a link, a longer name.
    std::filesystem::create_directory(dir / ".t.cpg.replacement-aaaaaa");
    std::filesystem::create_symlink("t.cpg", dir / ".t.cpg.replacement-aaaaab");
    write_file(dir / ".t.cpg.replacement-aaaaaaa", "1252");
    const Found found = leftover(0);
    ASSERT_EQ(found.got, 5) << std::strerror(found.error);
    EXPECT_EQ(found.bytes, "UTF-8");
    EXPECT_TRUE(found.name.starts_with((dir / ".t.cpg.replacement-").string())) << found.name;
    EXPECT_EQ(said(found.status), said_of(found.name, dir.path()));
    EXPECT_EQ(leftover(1).error, ENOENT);
    EXPECT_EQ(leftover(-1).error, EINVAL);
    char small[4];
    EXPECT_EQ(db_code_page_leftover(path.c_str(), 0, small, sizeof small, small, sizeof small, nullptr), -1);
    EXPECT_EQ(errno, ERANGE);

    // A copy of the table beside it: a replacement may be under way.
    write_file(dir / ".t.d.replacement-bbbbbb", "");
    EXPECT_EQ(leftover(0).error, EBUSY);
    errno = 0;
    EXPECT_EQ(db_finish_code_page(path.c_str(), found.name.c_str(), &found.status, 1), -1);
    EXPECT_EQ(errno, EBUSY);
    std::filesystem::remove(dir / ".t.d.replacement-bbbbbb");

    // No leftover's name, or another file under it now: nothing changes.
    for (const std::string &other : {(dir / ".t.cpg.replacement-aaaaaaa").string(), (dir / "t.cpg").string(),
                                     (dir / "real" / ".t.cpg.replacement-cccccc").string()}) {
        errno = 0;
        EXPECT_EQ(db_finish_code_page(path.c_str(), other.c_str(), nullptr, 1), -1) << other;
        EXPECT_EQ(errno, EINVAL) << other;
    }
    const std::string held = found.name + ".held";
    std::filesystem::rename(found.name, held);
    write_file(found.name, "1252");
    errno = 0;
    EXPECT_EQ(db_finish_code_page(path.c_str(), found.name.c_str(), &found.status, 1), -1);
    EXPECT_EQ(errno, ESTALE);
    EXPECT_EQ(read_file(cpg), "850");
    std::filesystem::rename(held, found.name);

    EXPECT_EQ(db_finish_code_page(path.c_str(), found.name.c_str(), &found.status, 1), 0);
    EXPECT_EQ(read_file(cpg), "UTF-8");
    EXPECT_FALSE(std::filesystem::exists(found.name));
    EXPECT_EQ(leftover(0).error, ENOENT);

    // Removed instead: the .cpg stays as it is.
    write_file(dir / ".t.cpg.replacement-dddddd", "1252");
    const Found second = leftover(0);
    ASSERT_EQ(second.got, 4);
    EXPECT_EQ(db_finish_code_page(path.c_str(), second.name.c_str(), nullptr, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(second.name));
    EXPECT_EQ(read_file(cpg), "UTF-8");
}

// A linked .cpg's replacement makes its copy where the link leads: its
// leftover is found and finished there, the link kept.
TEST_F(CodePageTest, ALeftoverOfALinkedCpgIsWhereTheLinkLeads) {
    ASSERT_EQ(db_close(&d), 0);
    std::filesystem::create_directory(dir / "real");
    write_file(dir / "real" / "x.cpg", "850");
    std::filesystem::create_symlink("real/x.cpg", cpg);
    write_file(dir / "real" / ".x.cpg.replacement-eeeeee", "UTF-8");
    write_file(dir / ".t.cpg.replacement-ffffff", "1252");  // beside the link: no copy of that .cpg
    char name[PATH_MAX + 1], bytes[DBF_CODE_PAGE_MAX + 1];
    DBF_FILE_STATUS status{};
    ASSERT_EQ(db_code_page_leftover(path.c_str(), 0, name, sizeof name, bytes, sizeof bytes, &status), 5);
    EXPECT_TRUE(std::string(name).ends_with("/real/.x.cpg.replacement-eeeeee")) << name;
    EXPECT_EQ(db_code_page_leftover(path.c_str(), 1, name, sizeof name, bytes, sizeof bytes, &status), -1);
    ASSERT_EQ(db_code_page_leftover(path.c_str(), 0, name, sizeof name, bytes, sizeof bytes, &status), 5);
    EXPECT_EQ(db_finish_code_page(path.c_str(), name, &status, 1), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(cpg));
    EXPECT_EQ(read_file(dir / "real" / "x.cpg"), "UTF-8");
}
