// The trainer's dialogue in-process on tables in code pages, on a UTF-8
// terminal: the table's texts shown as the characters they are, compared and
// upper-cased as Unicode, and typed text stored in the table's encoding, cut
// to the field's bytes at a whole character of it. The encoding comes from
// the table's language-driver byte, as the program finds it.
#include "dialogue_fixture.h"

#include <gtest/gtest.h>
#include <string>

using namespace dialogue_fixture;
using namespace testing_tables;
using namespace trainer_texts;
using scripted_console::randoms_left;
using scripted_console::script_randoms;

namespace {

constexpr uint8_t cp850 = 0x02, cp1252 = 0x03, cp932 = 0x13;

std::string marked_bytes(const testing_tables::TableSpec &spec, uint8_t language) {
    std::string bytes = table_bytes(spec);
    bytes[29] = static_cast<char>(language);
    return bytes;
}

std::string as_shown(std::string text) { return text; }

// The word of record 2, ÉTÉ, is that of record 1, été, in upper case only
// as Unicode sees it: its meaning is a right answer for record 1. A meaning
// stored in lower case is shown as stored after a wrong answer.
TEST_F(Dialogue, TestOfACp850TableComparesAndShowsUnicode) {
    write(word_table({{"\x82t\x82", "saison"}, {"\x90T\x90", "summer"}, {"HIVER", "glac\x82"}}), cp850);
    script_randoms({0, 11000, 32767, 32767, 32767, 910,  // été; the order 4, 3, 2, 1, 0
                    32767, 0, 0, 0, 0, 910});            // HIVER
    const std::string output = run_program("2\n2\n3\n0\n4\n");
    const std::string glace = "glac\xC3\xA9";
    EXPECT_EQ(output, "<SEED>" + menu + count_prompt +
                          question("\xC3\xA9t\xC3\xA9", {glace, glace, glace, "summer", "saison"}, pad24_characters) +
                          wait_line +
                          question("HIVER", {"saison", "saison", "saison", "saison", glace}, pad24_characters) +
                          wrong(glace, pad24_characters) + wait_line + score(1, 2) + menu + sign_off);
    EXPECT_EQ(randoms_left(), 0u);
}

// Bytes 0x80 to 0x9F are letters in cp850 (0x90 É, 0x9B ø), not controls;
// a real control still shows as "?". Columns are filled by the characters
// shown.
TEST_F(Dialogue, ListOfACp850TableShowsItsLettersAndHidesControls) {
    write(word_table({{"\x90T\x90", "\x9B\x07"}}), cp850);
    EXPECT_EQ(run_program("3\n4\n"), "<SEED>" + menu + "<CLEAR>Word\t\t\t   Meaning\n" +
                                          pad24_characters("\xC3\x89T\xC3\x89") + "  " + pad24_characters("\xC3\xB8?") +
                                          "  \n<PAUSE 300>Press a Key...<KEY WAIT>" + menu + sign_off);
}

// 24 characters of cp1252 fill its 24-byte field; a character cp1252 lacks
// is stored as "?", one it has (€) as its byte; the record before keeps its
// bytes.
TEST_F(Dialogue, WordEntryStoresTheTableEncoding) {
    write(word_table({{"APPLE", "FRUIT"}}), cp1252);
    std::string e24;
    for (int k = 0; k < 24; ++k) e24 += "\xC3\xA9";
    run_program("1\n\xC3\xA9t\xC3\xA9\n" + e24 + "x\n1\n\xE2\x82\xAC \xE6\x97\xA5 ok\n\xC3\xA7\xC3\xA0\n4\n");
    EXPECT_EQ(table(), marked_bytes(word_table({{"APPLE", "FRUIT"},
                                                {"\xC9T\xC9", std::string(24, '\xC9')},
                                                {"\x80 ? OK", "\xC7\xC0"}}),
                                    cp1252));
}

// In cp932 a kanji takes two bytes: a text cut to a field's bytes, typed or
// shown as a choice, keeps whole ones; the list gives each two columns.
TEST_F(Dialogue, AMultibyteTableIsCutAtAWholeCharacter) {
    const std::string nichi = "\xE6\x97\xA5", nichi_cp932 = "\x93\xFA";  // 日
    std::string typed = "a", stored = "A", listed = "A", meaning = "b", listed_meaning = "b", choice = "b";
    for (int k = 0; k < 14; ++k) {
        if (k < 12) typed += nichi;
        if (k < 11) stored += nichi_cp932, listed += nichi, choice += nichi;
        meaning += nichi_cp932;
        listed_meaning += nichi;
    }
    const TableSpec spec{.fields = {{"WORD", 'C', 24}, {"MEANING", 'C', 30}},
                         .records = {record({24, 30}, {"NICHI", meaning})}};
    write(spec, cp932);
    script_randoms({0, 0, 0, 0, 0, 910});
    const std::string output = run_program("1\n" + typed + "\nx\n2\n1\n0\n3\n4\n");
    EXPECT_NE(output.find(question(pad24("NICHI"), std::vector<std::string>(5, choice), as_shown) + wait_line), std::string::npos)
        << output;
    // 29 and 23 columns of 30 and 24
    EXPECT_NE(output.find("Meaning\n" + pad24("NICHI") + "  " + listed_meaning + "   \n<PAUSE 300>" + listed + "   X" +
                          std::string(29, ' ') + "  \n<PAUSE 300>"),
              std::string::npos)
        << output;
    EXPECT_EQ(randoms_left(), 0u);
    TableSpec after = spec;
    after.records.push_back(record({24, 30}, {stored, "X"}));
    EXPECT_EQ(table(), marked_bytes(after, cp932));
}

}  // namespace
