// The vocabulary trainer: the menu, word entry, the multiple-choice test and
// the word list, all on the one table "data.d" held in `demo`. Every byte of
// the table goes through the table library, every screen and timing effect
// through the console layer; texts go to standard output and typed input
// comes from standard input.
#include "trainer.h"

#include "console.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

DBF demo;
int16_t dig[5];

namespace {

constexpr int text_length = 24;  // characters kept of a typed word, a meaning or a choice
constexpr int slot_count = 5;    // choices per question; slot 0 holds the right meaning
using Text = char[text_length + 1];

enum class Input { taken, not_a_number, ended };

bool is_space(int c) {
    return c != EOF && std::isspace(c) != 0;
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

int skip_spaces() {
    int c;
    do c = std::getchar();
    while (is_space(c));
    return c;
}

// Drops the rest of the line that `c` was taken from, so that the same
// characters never meet the next read.
Input drop_line(int c) {
    while (c != '\n' && c != EOF) c = std::getchar();
    return c == EOF ? Input::ended : Input::not_a_number;
}

// Reads a whole number as "%d" takes it: white space, line ends included, is
// skipped, then an optional sign and digits; the character after them stays
// waiting. Anything else drops its line. The magnitude stops growing far past
// 16 bits, so an overlong number stays out of range rather than wrapping.
Input read_number(int32_t &value) {
    constexpr int32_t beyond_any_prompt = 1000000;
    int c = skip_spaces();
    if (c == EOF) return Input::ended;
    const bool negative = c == '-';
    if (c == '-' || c == '+') c = std::getchar();
    if (!is_digit(c)) return drop_line(c);
    int32_t magnitude = 0;
    for (; is_digit(c); c = std::getchar())
        if (magnitude < beyond_any_prompt) magnitude = magnitude * 10 + (c - '0');
    if (c != EOF) std::ungetc(c, stdin);
    value = negative ? -magnitude : magnitude;
    return Input::taken;
}

// Shows `prompt` and reads a number from `low` to `high`, showing the prompt
// again after anything else. False at the end of input.
bool ask_number(const char *prompt, int32_t low, int32_t high, int16_t &value) {
    for (;;) {
        std::printf("%s", prompt);
        int32_t number = 0;
        const Input got = read_number(number);
        if (got == Input::ended) return false;
        if (got == Input::taken && number >= low && number <= high) {
            value = static_cast<int16_t>(number);
            return true;
        }
    }
}

// Reads one white-space-delimited word as "%s" takes it and keeps its first
// 24 characters; the rest of a longer word is dropped, never left for the
// next prompt. False at the end of input.
bool read_word(Text &text) {
    int c = skip_spaces();
    if (c == EOF) return false;
    int kept = 0;
    for (; c != EOF && !is_space(c); c = std::getchar())
        if (kept < text_length) text[kept++] = static_cast<char>(c);
    text[kept] = '\0';
    if (c != EOF) std::ungetc(c, stdin);
    return true;
}

void to_upper(char *text) {
    for (; *text != '\0'; ++text)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

// Moves to a record drawn from the generator: 1 + r * count div 32768. Up to
// 32767 records this is the 32-bit formula exactly; the 64-bit product spreads
// the draws of a larger table over all of its records.
void draw_record(int32_t count) {
    const int64_t r = console::random_value();
    db_goto(&demo, static_cast<int32_t>(1 + r * count / 32768));  // a failed move keeps the record before
}

// Draws orders of the choices until `valid` accepts one. r * 44444 div 32768
// reaches 44442; kept in 16 bits, 32768 and above wrap to negative values.
void draw_order() {
    int16_t flag;
    do {
        const int32_t r = console::random_value();
        flag = valid(static_cast<int16_t>(r * 44444 / 32768));
    } while (flag == 0);
}

// One question: the word of a drawn record, its meaning among four drawn
// others, and the answer. False at the end of input.
bool ask_question(int32_t rn, int16_t &wng) {
    Text ms[slot_count];
    console::clear_screen();
    draw_record(rn);
    std::printf("\n\n\t\t\t%s\n", db_getd(&demo, 0));
    db_strncpy(ms[0], db_getd(&demo, 1), text_length);
    for (int j = 1; j < slot_count; ++j) {
        draw_record(rn);
        db_strncpy(ms[j], db_getd(&demo, 1), text_length);
    }
    draw_order();

    std::printf("\n\t\t\t");
    for (int i = 0; i < slot_count; ++i) std::printf("%d] %s \n\t\t\t", i, ms[dig[i]]);
    std::printf("\n");
    std::printf("\n");
    int16_t ans;
    if (!ask_number("\t\t\tEnter Answer 0,1,2,3,4 : ", 0, slot_count - 1, ans)) return false;

    char *chosen = ms[dig[ans]];
    to_upper(chosen);
    to_upper(ms[0]);
    if (std::strcmp(chosen, ms[0]) != 0) {  // both upper case: equal ignoring case
        std::printf("\n");
        std::printf("Sorry the answer is wrong \n The correct answer is : ");
        std::printf("%s\n", ms[0]);
        ++wng;
    }
    std::printf("\t\t\tWait...  ");
    console::delay(500);
    return true;
}

}  // namespace

void addrec() {
    Text w;
    Text m1;
    console::clear_screen();
    std::printf("\n\t\t\tEnter a Word : ");
    if (!read_word(w)) return;
    to_upper(w);
    std::printf("\n\t\t\tEnter Meaning : ");
    if (!read_word(m1)) return;
    to_upper(m1);

    db_goto(&demo, db_lastrec(&demo));
    if (db_append_blank(&demo) != 0) {
        std::printf("Cannot Add. Sorry!");
        console::delay(1000);
        return;
    }
    db_replace(&demo, 0, w);
    db_replace(&demo, 1, m1);
}

void test() {
    int16_t wng = 0;
    // The whole count, not its low 16 bits: draws reach every record of any table.
    const int32_t rn = db_lastrec(&demo);
    if (rn == 0) {
        std::printf("\t\t\tThere are no words yet: choose 1 to enter one.\n");
        console::delay(1500);
        return;
    }
    int16_t n;
    if (!ask_number("\t\t\tHow many words : ", INT16_MIN, INT16_MAX, n)) return;
    for (int16_t k = 0; k < n; ++k)
        if (!ask_question(rn, wng)) return;

    console::clear_screen();
    std::printf("\n\t\tYour overall score is %d out of %d", n - wng, n);
    std::printf("\n\t\t\tWait...  ");
    console::delay(2500);
}

int16_t valid(int16_t nb) {
    nb = static_cast<int16_t>(nb < 0 ? -nb : nb);  // -(-32768) is 32768, which wraps back to -32768
    for (int i = 0; i < slot_count; ++i) {
        dig[i] = static_cast<int16_t>(nb % 10 % 5);  // remainders keep the dividend's sign
        nb = static_cast<int16_t>(nb / 10);
    }
    for (int i = 0; i < slot_count; ++i)
        for (int j = i; j < slot_count; ++j)
            if (i != j && dig[i] == dig[j]) return 0;
    return 1;
}

void BROWSE() {
    console::clear_screen();
    std::printf("Word\t\t\t   Meaning\n");
    const uint16_t numfields = db_fcount(&demo);
    db_goto(&demo, 1);
    while (db_eof(&demo) == 0) {
        DISPLAY(numfields);
        db_skip(&demo, 1);
    }
    std::printf("Press a Key...");
    console::wait_for_key();
}

void DISPLAY(uint16_t numfields) {
    for (uint16_t x = 0; x < numfields; ++x) std::printf("%s  ", db_getd(&demo, static_cast<int16_t>(x)));
    std::printf("\n");
    console::delay(300);
}

// The tests build this module a second time with `main` renamed, since a
// program may not call its own `main`; that keeps this one unchanged and lets
// the whole menu run in-process.
int main() {
    console::unbuffer_output();
    DBF *p = db_open("data.d", &demo);
    if (p == nullptr) {
        std::printf("Can't Open Database file \n");
        return EXIT_FAILURE;
    }
    console::seed_random_from_clock();

    int16_t flag;
    do {
        flag = 1;
        console::clear_screen();
        std::printf("\n\n\n\n\n\n\n\n\n");
        std::printf("\t\t\t1] Enter New Word \n");
        std::printf("\t\t\t2] Take a TEST \n");
        std::printf("\t\t\t3] Take a Look\n");
        std::printf("\t\t\t4] Take a break\n\n");
        std::printf("\t\t\tChoose Option : ");
        int32_t choice = 0;
        const Input got = read_number(choice);
        // A number beyond 16 bits, like input that is no number, picks no option.
        const int16_t a = got == Input::taken && choice >= INT16_MIN && choice <= INT16_MAX ? static_cast<int16_t>(choice) : 0;
        switch (a) {
        case 1: addrec(); break;
        case 2: test(); break;
        case 3: BROWSE(); break;
        case 4: flag = 0; break;
        default: break;
        }
        if (got == Input::ended || std::feof(stdin)) flag = 0;  // the end of input ends the program as choice 4
    } while (flag == 1);

    console::clear_screen();
    std::printf("\t\t\tThat is all for today.\n");
    std::printf("\t\t\tSee you at your next break!\n");
    console::delay(2000);
    return 0;
}
