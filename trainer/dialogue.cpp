// The dialogue steps the menu and both tests share. Texts go to standard
// output and typed input comes from standard input; clears, pauses and the
// generator are the console layer's.
#include "dialogue.h"

#include "console.h"
#include "encodings.h"
#include "session.h"
#include "text.h"
#include "trainer.h"

#include <cctype>
#include <cstdio>

namespace dialogue {

namespace {

// getchar hands out bytes as values from 0 to 255, which std::isspace is defined for. A newline
// counts as space too, so skip_spaces runs on over empty lines.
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

}  // namespace

Input read_number(int32_t &value) {
    // Once the magnitude reaches this, further digits are read but no longer added. The largest
    // result is therefore 999999 * 10 + 9 = 9999999, which fits in 32 bits: 99999999999 typed
    // gives 9999999, still outside every 16-bit range.
    constexpr int32_t beyond_any_prompt = 1000000;
    int c = skip_spaces();
    if (c == EOF) return Input::ended;
    const bool negative = c == '-';
    if (c == '-' || c == '+') c = std::getchar();
    // c goes along because it may already be the newline, as after a lone "-"; reading on from
    // there would swallow the next line.
    if (!is_digit(c)) return drop_line(c);
    int32_t magnitude = 0;
    for (; is_digit(c); c = std::getchar())
        if (magnitude < beyond_any_prompt) magnitude = magnitude * 10 + (c - '0');
    drop_line(c);  // an end of input right after the number shows at the next read
    value = negative ? -magnitude : magnitude;
    return Input::taken;
}

bool ask_number(const char *prompt, int32_t low, int32_t high, int16_t &value) {
    for (;;) {
        std::printf("%s", prompt);
        int32_t number = 0;
        const Input got = read_number(number);
        if (got == Input::ended) return false;
        if (got == Input::taken && number >= low && number <= high) {
            // The range check makes this cast lossless as long as low and high lie within 16 bits
            // themselves, as those of ask_count and ask_answer do.
            value = static_cast<int16_t>(number);
            return true;
        }
    }
}

bool ask_count(int16_t &count) {
    return ask_number("\t\t\tHow many words : ", INT16_MIN, INT16_MAX, count);
}

size_t field_width(int16_t field) {
    DBF_FIELD_INFO info{};
    return db_field(session::table(), field, &info) == 0 ? static_cast<size_t>(info.width) : 0;
}

std::string cut(std::string_view s, size_t width) {
    return std::string(s.substr(0, text::cut_length(s, width)));
}

bool read_typed_line(std::string &typed) {
    std::string line;
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    // Conversion comes first, since without_controls knows C1 characters only in valid UTF-8.
    // Trimming comes last, since a removed control may leave spaces at an end. trim_spaces returns
    // a view into a temporary string that lives until this statement ends, so the assignment must
    // copy it here.
    typed = text::trim_spaces(text::without_controls(encodings::from_keyboard(line)));
    return c != EOF;
}

void say_no_words() {
    std::printf("\t\t\tThere are no words yet: choose 1 to enter one.\n");
    console::delay(1500);
}

// r * 44444 div 32768 reaches 44442; kept in 16 bits, 32768 and above wrap
// to negative values.
void draw_order() {
    int16_t flag;
    do {
        const int32_t r = console::random_value();
        // With r = 10000 valid gets 13563; with r = 30000 the quotient is 40689, which arrives as
        // -24847. A result of 0 means the draw was refused and another is made.
        flag = valid(static_cast<int16_t>(r * 44444 / 32768));
    } while (flag == 0);
}

void show_question(std::string_view asked, const std::string slots[], const int16_t order[], int count) {
    console::clear_screen();
    std::printf("\n\n\t\t\t%s\n", encodings::for_screen(asked).c_str());
    std::printf("\n\t\t\t");
    // The order maps screen positions to slots: with order 2, 0, 1 the line "0]" shows slots[2]
    // and the right choice, slot 0, stands at position 1. The first count entries of order must be
    // valid indexes into slots.
    for (int i = 0; i < count; ++i) std::printf("%d] %s \n\t\t\t", i, encodings::for_screen(slots[order[i]]).c_str());
    std::printf("\n");
    std::printf("\n");
}

bool ask_answer(int count, int16_t &position) {
    std::string prompt = "\t\t\tEnter Answer 0";
    for (int i = 1; i < count; ++i) prompt += "," + std::to_string(i);
    prompt += " : ";
    // prompt stays alive for the whole call, so its characters remain valid however often
    // ask_number shows them.
    return ask_number(prompt.c_str(), 0, count - 1, position);
}

void show_wrong(const std::string &right) {
    std::printf("\n");
    std::printf("Sorry the answer is wrong \n The correct answer is : ");
    std::printf("%s\n", encodings::for_screen(right).c_str());
}

void show_typed_question(std::string_view asked, const char *what) {
    console::clear_screen();
    std::printf("\n\n\t\t\t%s\n", encodings::for_screen(asked).c_str());
    std::printf("\n\t\t\tType its %s (Enter alone: I don't know) : ", what);
}

void show_almost(const std::string &right) {
    std::printf("\n");
    std::printf("Almost right: mind the marks and letters \n The correct answer is : ");
    std::printf("%s\n", encodings::for_screen(right).c_str());
}

void show_wait() {
    std::printf("\t\t\tWait...  ");
    console::delay(500);
}

bool wait_for_enter() {
    std::printf("\t\t\tPress Enter to go on ");
    // For Enter alone the first character is the newline and drop_line reads nothing more. Its
    // not_a_number just means that the line ended normally here.
    return drop_line(std::getchar()) != Input::ended;
}

void show_score(int32_t right, int32_t asked) {
    console::clear_screen();
    std::printf("\n\t\tYour overall score is %d out of %d", right, asked);
    std::printf("\n\t\t\tWait...  ");
    console::delay(2500);
}

}  // namespace dialogue
