// The harness of the in-process dialogue tests: standard input comes from a
// script file, standard output is captured, and the scripted console records
// clears, pauses and key waits as markers and hands out scripted generator
// values; each test runs in a scratch folder of its own, which holds its
// table. Also the screens those tests expect, built as the trainer shows them.
#ifndef TESTS_TRAINER_DIALOGUE_FIXTURE_H
#define TESTS_TRAINER_DIALOGUE_FIXTURE_H

#include "encodings.h"
#include "scripted_console.h"
#include "table_file.h"
#include "trainer.h"
#include "trainer_texts.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace dialogue_fixture {

using trainer_texts::pad24;

inline const std::string menu = trainer_texts::menu_screen("<CLEAR>");
inline const std::string sign_off = trainer_texts::sign_off_screen("<CLEAR>") + "<PAUSE 2000>";
inline const std::string word_prompts = "<CLEAR>\n\t\t\tEnter a Word : \n\t\t\tEnter Meaning : ";
inline const std::string count_prompt = "\t\t\tHow many words : ";
inline const std::string answer_prompt = "\t\t\tEnter Answer 0,1,2,3,4 : ";
inline const std::string wait_line = "\t\t\tWait...  <PAUSE 500>";
inline const std::string enter_wait = "\t\t\tPress Enter to go on ";
inline const std::string no_words = "\t\t\tThere are no words yet: choose 1 to enter one.\n<PAUSE 1500>";

// How a text of a 24-byte field shows: by default as a UTF-8 table keeps it,
// filled with spaces to 24 bytes.
using Filled = std::string (*)(std::string);

// One question screen: the text asked, the choices as shown (each in a
// column of 24), the answer prompt naming as many positions.
inline std::string question(const std::string &asked, const std::vector<std::string> &shown, Filled filled = pad24) {
    std::string out = "<CLEAR>\n\n\t\t\t" + filled(asked) + "\n\n\t\t\t";
    std::string positions;
    for (size_t i = 0; i < shown.size(); ++i) {
        out += std::to_string(i) + "] " + filled(shown[i]) + " \n\t\t\t";
        positions += (i == 0 ? "" : ",") + std::to_string(i);
    }
    return out + "\n\n\t\t\tEnter Answer " + positions + " : ";
}

inline std::string wrong(const std::string &right_meaning, Filled filled = pad24) {
    return "\nSorry the answer is wrong \n The correct answer is : " + filled(right_meaning) + "\n";
}

inline std::string score(int right, int n) {
    return "<CLEAR>\n\t\tYour overall score is " + std::to_string(right) + " out of " + std::to_string(n) +
           "\n\t\t\tWait...  <PAUSE 2500>";
}

class Dialogue : public testing::Test {
protected:
    void SetUp() override {
        // The global table starts zeroed, handle 0 included: unopened, so that
        // closing it never closes standard input.
        demo.handle = -1;
        home_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        scripted_console::script_randoms({});
        // A UTF-8 terminal, whatever the locale of the one running the tests,
        // and a table taken as it is until a test or run_trainer says more.
        if (const char *locale = std::getenv("LC_ALL")) saved_locale_ = locale;
        setenv("LC_ALL", "C.UTF-8", 1);
        encodings::use(std::nullopt, "UTF-8");
    }

    void TearDown() override {
        close_demo();
        std::filesystem::current_path(home_);
        if (saved_locale_)
            setenv("LC_ALL", saved_locale_->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

    // Runs `step` with `input` as standard input and returns what it wrote on
    // standard output, the console's markers included.
    std::string run(const std::string &input, const std::function<void()> &step) {
        testing_tables::write_file(dir_ / "input", input);
        if (std::freopen((dir_ / "input").c_str(), "r", stdin) == nullptr) throw std::runtime_error("freopen stdin");
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        const int capture = open((dir_ / "output").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (saved < 0 || capture < 0 || dup2(capture, STDOUT_FILENO) < 0) throw std::runtime_error("capture stdout");
        close(capture);
        step();
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        return testing_tables::read_file(dir_ / "output");
    }

    std::string run_program(const std::string &input, TestKind kind = TestKind::random_words, const ReviewOptions &options = {}) {
        return run(input, [this, kind, &options] { status_ = run_trainer(kind, std::nullopt, options); });
    }

    void open_demo() {
        ASSERT_EQ(db_open("data.d", &demo), &demo);
    }

    // The program never closes its table; between tests the harness does.
    static void close_demo() { EXPECT_EQ(db_close(&demo), 0); }

    std::string table() const { return testing_tables::read_file(dir_ / "data.d"); }
    void write(const testing_tables::TableSpec &spec) const { testing_tables::write_table(dir_ / "data.d", spec); }
    // The table with its language-driver byte set through the library, which
    // names its encoding (0x02 cp850, 0x03 cp1252, ...).
    void write(const testing_tables::TableSpec &spec, uint8_t language) const {
        write(spec);
        DBF table{};
        ASSERT_EQ(db_open((dir_ / "data.d").c_str(), &table), &table);
        ASSERT_EQ(db_set_language(&table, language), 0);
        ASSERT_EQ(db_close(&table), 0);
    }
    const std::filesystem::path &dir() const { return dir_.path(); }

    int status_ = -1;

private:
    testing_tables::ScratchDir dir_;
    std::filesystem::path home_;
    std::optional<std::string> saved_locale_;
};

}  // namespace dialogue_fixture

#endif
