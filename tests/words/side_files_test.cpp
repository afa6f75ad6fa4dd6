// The files beside a table from two real users: user nobody (65534) runs
// `words` on a table of its own in a folder others may write (sticky, as
// /tmp is, or not), where root has put the review log, the .cpg, the
// settings or the new .cpg a kill leaves under its copy's name, or where
// nobody's own files may be written by others. Such a
// file is refused by name, nothing changed; nobody's own files are used,
// as every file is in a folder only its owner may write. Run as root.
#include "settings.h"
#include "table_file.h"
#include "test_support/logged_answers.h"
#include "words_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace words_run;
using testing_tables::read_file;
using testing_tables::ScratchDir;
using testing_tables::write_file;

namespace {

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

// The folder the table lies in.
enum class Folder { shared_sticky, shared_open, the_owners };

// The file beside the table, and the command that uses it with what it
// shows when it does; `leftover` is the new .cpg a kill left under its
// copy's name, which check --repair puts in place.
enum class Side { log, cpg, settings, leftover };

struct SideCase {
    const char *name;
    Folder folder;
    Side side;
    uid_t owner;       // of the file beside the table
    mode_t mode;
    std::string refusal;  // what words says of the file; empty: used
    bool as_root = false;  // root runs words, the table still nobody's
    std::vector<std::string> command = {};  // another command than command_for(side)'s
    friend void PrintTo(const SideCase &c, std::ostream *os) { *os << c.name; }
};

const char *file_of(Side side) {
    switch (side) {
    case Side::log: return "t.log.d";
    case Side::cpg: return "t.cpg";
    case Side::settings: return "t.settings.d";
    case Side::leftover: break;
    }
    return ".t.cpg.replacement-Ab12Cd";
}

std::vector<std::string> command_for(Side side) {
    switch (side) {
    case Side::log: return {"stats", "t.d"};
    case Side::cpg: return {"import", "l.tsv", "t.d"};
    case Side::settings: return {"settings", "t.d"};
    case Side::leftover: break;
    }
    return {"check", "--repair", "t.d"};
}

// The language-driver byte of cp1252, which the leftover names.
constexpr uint8_t cp1252_driver = 0x03;

// Skips unless this is root: root is no peer to install, and the suite run
// by a user (CI's own run as one) skips it as the library's tests of other
// users' files do.
#define REQUIRE_ROOT()                                                                                \
    do {                                                                                              \
        if (geteuid() != 0) {                                                                         \
            GTEST_SKIP() << "needs root to run words as user nobody beside root's files";             \
        }                                                                                             \
    } while (0)

class SideFiles : public testing::TestWithParam<SideCase> {
protected:
    void SetUp() override {
        REQUIRE_ROOT();
        std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
        std::filesystem::create_directory(folder);
        const Folder kind = GetParam().folder;
        ASSERT_EQ(chmod(folder.c_str(), kind == Folder::shared_sticky ? 01777 : kind == Folder::shared_open ? 0777 : 0755), 0);
        if (kind == Folder::the_owners) {
            ASSERT_EQ(chown(folder.c_str(), nobody, nogroup), 0);
        }
        write_table(folder / "t.d", word_table({{"SUN", "SOLEIL"}}, GetParam().side == Side::leftover ? cp1252_driver : 0));
        write_list(folder, "l.tsv", "caf\xC3\xA9\tcoffee\n");
        ASSERT_EQ(chown((folder / "t.d").c_str(), nobody, nogroup), 0);
    }

    // Makes the file beside the table, as root, then gives it its owner and mode.
    void make_side_file() {
        const SideCase &c = GetParam();
        const std::filesystem::path side = folder / file_of(c.side);
        if (c.side == Side::log) {
            auto log = review::ReviewLog::open_or_create(side.string(), 24, 24);
            ASSERT_NE(log, nullptr);
            logged_answers::append_all(*log, {{"SUN", "SOLEIL", 20810, 0, review::Direction::word_to_meaning, true}});
            log->close();
        } else if (c.side == Side::cpg || c.side == Side::leftover) {
            write_file(side, "1252");
        } else {
            review::Settings settings;
            settings.retention = 0.8;
            review::write_settings(side.string(), settings);
        }
        ASSERT_EQ(chown(side.c_str(), c.owner, c.owner == nobody ? nogroup : 0), 0);
        ASSERT_EQ(chmod(side.c_str(), c.mode), 0);
    }

    ScratchDir dir;
    const std::filesystem::path folder = dir / "words";
};

TEST_P(SideFiles, AreRefusedByNameOrUsed) {
    const SideCase &c = GetParam();
    make_side_file();
    const std::string table_before = read_file(folder / "t.d"), side_before = read_file(folder / file_of(c.side));
    const std::vector<std::string> command = c.command.empty() ? command_for(c.side) : c.command;
    const interop::RunResult r = c.as_root ? run_words(folder, command) : run_words_as({nobody, {}, ""}, folder, command);
    if (!c.refusal.empty()) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "words: " + std::string(file_of(c.side)) + ": " + c.refusal + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file(folder / "t.d"), table_before);
        EXPECT_EQ(read_file(folder / file_of(c.side)), side_before);
        return;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    switch (c.side) {
    case Side::log: EXPECT_NE(r.out.find("t.log.d (1 answer)"), std::string::npos) << r.out; break;
    case Side::cpg:  // the .cpg names cp1252: the word is stored in it
        EXPECT_EQ(read_records(folder / "t.d").back(), (std::vector<std::string>{"CAF\xC9", "COFFEE"}));
        break;
    case Side::settings: EXPECT_NE(r.out.find("desired retention: 0.8\n"), std::string::npos) << r.out; break;
    case Side::leftover:
        EXPECT_NE(r.out.find("t.d: repaired: put .t.cpg.replacement-Ab12Cd in place as t.cpg\n"), std::string::npos) << r.out;
        EXPECT_EQ(read_file(folder / "t.cpg"), "1252");
        break;
    }
}

// A symbolic link that root put in a folder anyone may write, leading to a
// log of nobody's own: the link counts as root's file, not as the log.
TEST(SideFileLinks, AnotherUsersLinkToTheOwnersFileIsRefused) {
    REQUIRE_ROOT();
    ScratchDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    const std::filesystem::path folder = dir / "words";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    write_table(folder / "t.d", word_table({{"SUN", "SOLEIL"}}));
    {
        auto log = review::ReviewLog::open_or_create((folder / "other.log.d").string(), 24, 24);
        ASSERT_NE(log, nullptr);
        log->close();
    }
    for (const char *file : {"t.d", "other.log.d"}) ASSERT_EQ(chown((folder / file).c_str(), nobody, nogroup), 0);
    std::filesystem::create_symlink("other.log.d", folder / "t.log.d");
    const interop::RunResult r = run_words_as({nobody, {}, ""}, folder, {"stats", "t.d"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "words: t.log.d: belongs to another user (uid 0), not used\n");
    ASSERT_EQ(lchown((folder / "t.log.d").c_str(), nobody, nogroup), 0);  // nobody's own link: used
    EXPECT_EQ(run_words_as({nobody, {}, ""}, folder, {"stats", "t.d"}).status, 0);
}

// check names a log it does not use among the table's problems.
class CheckOfSideFiles : public SideFiles {};

TEST_P(CheckOfSideFiles, ReportsALogItDoesNotUse) {
    make_side_file();
    const interop::RunResult r = run_words_as({nobody, {}, ""}, folder, {"check", "t.d"});
    if (GetParam().refusal.empty()) {
        EXPECT_EQ(r.out, "t.d: no problems found\n");
        return;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "t.d: review log t.log.d: " + GetParam().refusal + "\n");
}

const std::string others = "belongs to another user (uid 0), not used";
const std::string world_writable = "other users may write it (permissions 0666), not used";

INSTANTIATE_TEST_SUITE_P(
    Folders, SideFiles,
    testing::Values(SideCase{"StickyFolderRootsLog", Folder::shared_sticky, Side::log, 0, 0644, others},
                    SideCase{"StickyFolderRootsCpg", Folder::shared_sticky, Side::cpg, 0, 0644, others},
                    SideCase{"StickyFolderRootsSettings", Folder::shared_sticky, Side::settings, 0, 0644, others},
                    SideCase{"OpenFolderRootsLog", Folder::shared_open, Side::log, 0, 0644, others},
                    // The commands that change the log with the table, or write the settings.
                    SideCase{"StickyFolderRootsLogFix", Folder::shared_sticky, Side::log, 0, 0666, others, false,
                             {"fix", "--table", "t.d", "SUN", "--word", "STERN"}},
                    SideCase{"StickyFolderRootsLogConvert", Folder::shared_sticky, Side::log, 0, 0666, others, false,
                             {"convert", "--to", "cp1252", "t.d"}},
                    SideCase{"StickyFolderRootsLogWiden", Folder::shared_sticky, Side::log, 0, 0644, others, false,
                             {"widen", "--width", "30", "t.d"}},
                    SideCase{"StickyFolderRootsSettingsTune", Folder::shared_sticky, Side::settings, 0, 0644, others, false,
                             {"tune", "t.d"}},
                    SideCase{"StickyFolderRootsSettingsChanged", Folder::shared_sticky, Side::settings, 0, 0666, others, false,
                             {"settings", "--retention", "0.85", "t.d"}},
                    SideCase{"StickyFolderWorldWritableLog", Folder::shared_sticky, Side::log, nobody, 0666, world_writable},
                    SideCase{"StickyFolderWorldWritableCpg", Folder::shared_sticky, Side::cpg, nobody, 0666, world_writable},
                    SideCase{"StickyFolderWorldWritableSettings", Folder::shared_sticky, Side::settings, nobody, 0666,
                             world_writable},
                    SideCase{"StickyFolderRootsLeftoverCpg", Folder::shared_sticky, Side::leftover, 0, 0644, others},
                    SideCase{"StickyFolderWorldWritableLeftoverCpg", Folder::shared_sticky, Side::leftover, nobody, 0666,
                             world_writable},
                    SideCase{"StickyFolderOwnLeftoverCpg", Folder::shared_sticky, Side::leftover, nobody, 0644, ""},
                    SideCase{"OwnersFolderRootsLeftoverCpg", Folder::the_owners, Side::leftover, 0, 0644, ""},
                    SideCase{"StickyFolderGroupWritableCpg", Folder::shared_sticky, Side::cpg, nobody, 0664,
                             "other users may write it (permissions 0664), not used"},
                    SideCase{"StickyFolderOwnLog", Folder::shared_sticky, Side::log, nobody, 0644, ""},
                    SideCase{"StickyFolderOwnCpg", Folder::shared_sticky, Side::cpg, nobody, 0644, ""},
                    SideCase{"StickyFolderOwnSettings", Folder::shared_sticky, Side::settings, nobody, 0644, ""},
                    SideCase{"StickyFolderTableOwnersLogRunByRoot", Folder::shared_sticky, Side::log, nobody, 0644, "", true},
                    SideCase{"OwnersFolderRootsLog", Folder::the_owners, Side::log, 0, 0644, ""},
                    SideCase{"OwnersFolderRootsCpg", Folder::the_owners, Side::cpg, 0, 0666, ""},
                    SideCase{"OwnersFolderRootsSettings", Folder::the_owners, Side::settings, 0, 0644, ""}),
    [](const testing::TestParamInfo<SideCase> &param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Logs, CheckOfSideFiles,
    testing::Values(SideCase{"StickyFolderRootsLog", Folder::shared_sticky, Side::log, 0, 0644, others},
                    SideCase{"StickyFolderWorldWritableLog", Folder::shared_sticky, Side::log, nobody, 0666, world_writable},
                    SideCase{"StickyFolderOwnLog", Folder::shared_sticky, Side::log, nobody, 0644, ""}),
    [](const testing::TestParamInfo<SideCase> &param) { return std::string(param.param.name); });

}  // namespace
