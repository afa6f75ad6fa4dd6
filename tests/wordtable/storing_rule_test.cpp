// The one storing rule, seen from both programs: the same typed texts,
// entered with the real trainer's word entry (on pipes) and imported with the
// real `words import --cut`, give the same bytes in a UTF-8 table and in a
// cp850 one. A text cp850 cannot hold is refused by import, which names it,
// and stored by word entry with "?" where the character was.
#include "console_program.h"
#include "table_file.h"
#include "words_run.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace console_program;
using namespace testing_tables;

namespace {

struct Typed {
    std::string text;                       // as typed, UTF-8
    std::optional<std::string> cp850_entry;  // set: cp850 cannot hold it; what word entry stores instead
};

const std::vector<Typed> typed_texts = {
    {"word", std::nullopt},
    {"été", std::nullopt},
    {"µg", std::nullopt},                  // µ's upper case (Greek Μ) is no character of cp850: µ stays
    {"straße", std::nullopt},
    {"ÿes", std::nullopt},                 // cp850 has ÿ, not Ÿ
    {"éééééééééééééééééééééééééééé", std::nullopt},  // beyond 24 bytes in UTF-8: cut at a whole character
    {"日本語", std::string("???")},
    {"µ日g", std::string("\xE6?G")},
};

// Makes `folder`/data.d as `words new` makes it, in `encoding` unless empty.
void new_table(const std::filesystem::path &folder, const std::string &encoding) {
    std::vector<std::string> args{"new"};
    if (!encoding.empty()) args.insert(args.end(), {"--encoding", encoding});
    args.push_back("data.d");
    const auto made = words_run::run_words(folder, args);
    ASSERT_EQ(made.status, 0) << made.err;
}

// The words of data.d in `folder`, as stored.
std::vector<std::string> stored_words(const std::filesystem::path &folder) {
    std::vector<std::string> words;
    for (const auto &record : words_run::read_records(folder / "data.d")) words.push_back(record.at(0));
    return words;
}

// Enters every text of `texts` as a word (its meaning "m") with the trainer.
void enter_with_trainer(const std::filesystem::path &folder, const std::vector<std::string> &texts) {
    ConsoleProgram trainer(folder, Console::pipes);
    std::string keys;
    for (const std::string &text : texts) keys += "1\n" + text + "\nm\n";
    trainer.type(keys + "4\n");
    trainer.end_input();
    ASSERT_EQ(trainer.exit_status(), 0) << trainer.output();
}

class StoringRule : public testing::TestWithParam<std::string> {};

TEST_P(StoringRule, WordEntryAndImportStoreTheSameBytes) {
    const std::string encoding = GetParam();
    const bool cp850 = encoding == "cp850";
    ScratchDir entered_dir, imported_dir;
    new_table(entered_dir.path(), encoding);
    new_table(imported_dir.path(), encoding);

    std::vector<std::string> typed;
    for (const Typed &t : typed_texts) typed.push_back(t.text);
    enter_with_trainer(entered_dir.path(), typed);
    const std::vector<std::string> entered = stored_words(entered_dir.path());
    ASSERT_EQ(entered.size(), typed_texts.size());

    // One import per text, so that a refused text leaves the others alone.
    size_t imported_row = 0;
    for (size_t k = 0; k < typed_texts.size(); ++k) {
        const Typed &t = typed_texts[k];
        words_run::write_list(imported_dir.path(), "l.tsv", t.text + "\tm\n");
        const auto imported = words_run::run_words(imported_dir.path(), {"import", "--cut", "l.tsv", "data.d"});
        const std::vector<std::string> now = stored_words(imported_dir.path());
        if (cp850 && t.cp850_entry) {
            EXPECT_NE(imported.status, 0) << t.text;
            EXPECT_NE(imported.err.find("cannot hold"), std::string::npos) << imported.err;
            EXPECT_NE(imported.err.find(": \"" + t.text + "\""), std::string::npos) << "the refusal names the text: " << imported.err;
            EXPECT_EQ(now.size(), imported_row) << t.text;
            EXPECT_EQ(entered[k], *t.cp850_entry) << "word entry of " << t.text;
            continue;
        }
        ASSERT_EQ(imported.status, 0) << t.text << ": " << imported.err;
        ASSERT_EQ(now.size(), imported_row + 1) << t.text;
        EXPECT_EQ(entered[k], now[imported_row]) << "stored from " << t.text;
        ++imported_row;
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, StoringRule, testing::Values("", "cp850"),
                         [](const testing::TestParamInfo<std::string> &param) {
                             return param.param.empty() ? std::string("utf8") : param.param;
                         });

// The bytes the rule gives in cp850, against what each program stored
// before they shared it: µ stays µ (0xE6) beside its upper-cased neighbours.
TEST(StoringRule, Cp850KeepsALetterWhoseUpperCaseItCannotHold) {
    ScratchDir dir;
    new_table(dir.path(), "cp850");
    enter_with_trainer(dir.path(), {"µg", "ÿes"});
    EXPECT_EQ(stored_words(dir.path()), (std::vector<std::string>{"\xE6G", "\x98" "ES"}));
}

}  // namespace
