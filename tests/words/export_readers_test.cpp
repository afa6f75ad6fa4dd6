// `words export --tsv --no-header --plain` read back by the importers of
// programs that read tab-separated text literally, as they are: Mnemosyne's
// (its own Python modules, without its window) and that of KDE's vocabulary
// document library, which KWordQuiz and Parley open lists with
// (read_vocabulary.cpp, built where the build finds the library). Every
// text comes back exact: accented, ß, CJK, the mixed case of a table
// imported with --keep-case, quotes inside a text and at its start.
#include "words_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace words_run;
using testing_tables::ScratchDir;

namespace {

#ifdef VOCABULARY_READER
constexpr bool vocabulary_reader_built = true;
constexpr const char *vocabulary_reader = VOCABULARY_READER;
#else
constexpr bool vocabulary_reader_built = false;
constexpr const char *vocabulary_reader = "";
#endif
const interop::Peer keduvocdocument{"KDE's vocabulary document library (read_vocabulary, built with it)",
                                    "libkeduvocdocument-dev", "", {}, vocabulary_reader_built};

// The pairs, as a TSV list writes them (the quoted cell is "Faust" in
// quotes) and as the table keeps them with --keep-case.
const char *const list = "été\tsummer\n"
                         "Straße\tstreet\n"
                         "日本語\tJapanese\n"
                         "Zitat\tsay \"hi\"\n"
                         "\"\"\"Faust\"\"\"\tFaust, a play\n"
                         "McDonald's\tiPhone\n"
                         "naïve Café\tNAÏVE\n";
const char *const pairs = "été\tsummer\n"
                          "Straße\tstreet\n"
                          "日本語\tJapanese\n"
                          "Zitat\tsay \"hi\"\n"
                          "\"Faust\"\tFaust, a play\n"
                          "McDonald's\tiPhone\n"
                          "naïve Café\tNAÏVE\n";

class ExportReadBy : public testing::Test {
protected:
    void SetUp() override {
        write_list(dir.path(), "list.tsv", list);
        const auto imported = run_words(dir.path(), {"import", "--keep-case", "--no-header", "list.tsv", "t.d"});
        ASSERT_EQ(imported.status, 0) << imported.err;
        const auto exported = run_words(dir.path(), {"export", "--tsv", "--no-header", "--plain", "t.d"});
        ASSERT_EQ(exported.status, 0) << exported.err;
        ASSERT_EQ(exported.out, pairs);
        write_list(dir.path(), "words.tsv", exported.out);
    }
    ScratchDir dir;
};

TEST_F(ExportReadBy, MnemosynesImporterTakesEveryTextExact) {
    REQUIRE_PEER(mnemosyne);
    std::filesystem::create_directory(dir / "scratch");
    const auto [run, facts, answers] = import_into_mnemosyne(dir / "words.tsv", dir / "scratch");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(facts, pairs);
    EXPECT_EQ(answers, "");
}

TEST_F(ExportReadBy, KdesVocabularyLibraryTakesEveryTextExact) {
    REQUIRE_PEER(keduvocdocument);
    // KWordQuiz opens such a list as CSV, its delimiter a tab; Parley by its .tsv name alike.
    for (const char *name : {"words.csv", "words.tsv"}) {
        SCOPED_TRACE(name);
        if (!std::filesystem::exists(dir / name)) std::filesystem::copy_file(dir / "words.tsv", dir / name);
        const auto run = interop::run({vocabulary_reader, (dir / name).string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, pairs);
    }
}

}  // namespace
