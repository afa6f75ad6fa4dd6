// The steps of the trainer's dialogue that the menu, the test of random
// words and the review test share: reading a number, the texts of a table as
// a test shows them, and the screens of a question, its verdict, the pause
// after it and the score. For trainer/ alone.
#ifndef TRAINER_DIALOGUE_H
#define TRAINER_DIALOGUE_H

#include "word_table_shape.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dialogue {

inline constexpr const char *table_name = wordtable::default_table;
inline constexpr size_t text_length = wordtable::typed_width;  // bytes kept of a typed word, a meaning or a choice
inline constexpr int most_choices = 5;     // choices of a question; slot 0 holds the right one

enum class Input { taken, not_a_number, ended };

// Reads a whole number from one line: white space, empty lines included, is
// skipped, then an optional sign and digits. The rest of that line is dropped
// whether a number came or not, so that nothing typed at one prompt meets the
// next. A number far beyond 16 bits stays out of range rather than wrapping.
Input read_number(int32_t &value);

// Shows `prompt` and reads a number from `low` to `high`, showing the prompt
// again after anything else. False at the end of input.
bool ask_number(const char *prompt, int32_t low, int32_t high, int16_t &value);

// The prompt for the number of questions, which takes any 16-bit number
// (0 or less asks none). False at the end of input.
bool ask_count(int16_t &count);

// The bytes of field `field` in the open table `demo`; 0 for a field it lacks.
size_t field_width(int16_t field);

// `s` cut to `width` bytes at a whole character.
std::string cut(std::string_view s, size_t width);

// Reads one line of typed text and gives it as UTF-8, without control
// characters and trimmed, inner spaces kept (the empty text for an empty
// line). False at the end of input, `typed` then holding what came before it.
bool read_typed_line(std::string &typed);

// Choice 2 on a table without records: says how to add a word, and pauses.
void say_no_words();

// Draws orders of five choices from the generator until `valid` accepts
// one, into `dig`.
void draw_order();

// A question on a cleared screen: the text asked, whole, then positions 0
// to `count` - 1, position i showing the choice in slot order[i]. The texts
// are UTF-8 (encodings::from_table); they show in the terminal's encoding,
// their control characters as "?", so that no table can drive the terminal.
void show_question(std::string_view asked, const std::string slots[], const int16_t order[], int count);

// The answer prompt naming the `count` positions ("Enter Answer 0,1,2 : "),
// shown again until one of them is typed. False at the end of input.
bool ask_answer(int count, int16_t &position);

// A wrong answer's verdict: the right choice (UTF-8) as the table stores it
// (a table imported with --keep-case keeps its case).
void show_wrong(const std::string &right);

// Review mode's question to be answered by typing, on a cleared screen: the
// text asked, whole, then the prompt naming what to type (`what`: "meaning"
// or "word").
void show_typed_question(std::string_view asked, const char *what);

// A typed answer's verdict when it was almost right (a mark or a letter
// off): the right text (UTF-8) as the table stores it.
void show_almost(const std::string &right);

// The pause after each question.
void show_wait();

// Review mode's wait after a correction, on the line after it: "Press Enter
// to go on", then the rest of a line read and dropped. False at the end of
// input.
bool wait_for_enter();

// The score of `asked` questions of which `right` were answered right, and
// the pause before the menu.
void show_score(int32_t right, int32_t asked);

}  // namespace dialogue

#endif
