// The vocabulary trainer: the menu, word entry, the multiple-choice test and
// the word list, all on the one table "data.d" held in `demo`. Every byte of
// the table goes through the table library, every screen and timing effect
// through the console layer; texts go to standard output and typed input
// comes from standard input.
#include "trainer.h"

#include "console.h"
#include "dialogue.h"
#include "encodings.h"
#include "review_test.h"
#include "session.h"
#include "text.h"
#include "trainer_error.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace dialogue;

// Reads lines until one holds more than white space and control characters
// and gives it as UTF-8, without them and trimmed, inner spaces kept: a word
// or a meaning may be a phrase, and a key such as an arrow, which the
// terminal sends as an escape sequence, never reaches the table. False at
// the end of input before such a line.
bool read_text(std::string &typed) {
    for (;;) {
        const bool more = read_typed_line(typed);
        if (!typed.empty()) return true;
        if (!more) return false;
    }
}

}  // namespace

std::string entry_text(const std::string &typed, int16_t field, size_t most) {
    return encodings::for_table(typed, std::min(most, field_width(field)));
}

namespace {

// Word entry keeping at most `most` bytes of each text.
void add_word(size_t most) {
    std::string typed;
    console::clear_screen();
    std::printf("\n\t\t\tEnter a Word : ");
    if (!read_text(typed)) return;
    const std::string w = entry_text(typed, 0, most);
    std::printf("\n\t\t\tEnter Meaning : ");
    if (!read_text(typed)) return;
    const std::string m1 = entry_text(typed, 1, most);

    db_goto(session::table(), db_lastrec(session::table()));
    if (db_append_blank(session::table()) != 0) {
        std::printf("Cannot Add. Sorry!");
        console::delay(1000);
        return;
    }
    db_replace(session::table(), 0, w.c_str());
    db_replace(session::table(), 1, m1.c_str());
}

// Moves to a record drawn from the generator: 1 + r * count div 32768. Up to
// 32767 records this is the 32-bit formula exactly; the 64-bit product spreads
// the draws of a larger table over all of its records.
void draw_record(int32_t count) {
    const int64_t r = console::random_value();
    db_goto(session::table(), static_cast<int32_t>(1 + r * count / 32768));  // a failed move keeps the record before
}

// Whether the choice in `slot` is right: its meaning is the question's,
// ignoring case, or it comes from a record of the question's word, ignoring
// case and the spaces that fill the field (a word may be stored more than
// once, with another meaning each time).
bool is_right(const std::string ms[], const std::string words[], int slot) {
    return text::same_ignoring_case(ms[slot], ms[0]) ||
           text::same_ignoring_case(text::without_trailing_spaces(words[slot]), text::without_trailing_spaces(words[0]));
}

// One question: the word of a drawn record, its meaning among four drawn
// others, and the answer. False at the end of input.
bool ask_question(int32_t rn, int16_t &wng) {
    std::string ms[most_choices];
    std::string words[most_choices];  // the word of the record each slot's meaning came from
    for (int j = 0; j < most_choices; ++j) {
        draw_record(rn);
        words[j] = encodings::from_table(db_getd(session::table(), 0));
        ms[j] = encodings::from_table(db_getd(session::table(), 1), text_length);
    }
    draw_order();
    show_question(words[0], ms, session::choice_order(), most_choices);
    int16_t ans;
    if (!ask_answer(most_choices, ans)) return false;
    if (!is_right(ms, words, session::choice_order()[ans])) {
        show_wrong(ms[0]);
        ++wng;
    }
    show_wait();
    return true;
}

}  // namespace

void addrec() { add_word(text_length); }

void add_word_whole() { add_word(wordtable::widest_field); }

void test() {
    int16_t wng = 0;
    // The whole count, not its low 16 bits: draws reach every record of any table.
    const int32_t rn = db_lastrec(session::table());
    if (rn == 0) return say_no_words();
    int16_t n;
    if (!ask_count(n)) return;
    for (int16_t k = 0; k < n; ++k)
        if (!ask_question(rn, wng)) return;
    show_score(n - wng, n);
}

int16_t valid(int16_t nb) {
    nb = static_cast<int16_t>(nb < 0 ? -nb : nb);  // -(-32768) is 32768, which wraps back to -32768
    int16_t *order = session::choice_order();
    for (int i = 0; i < most_choices; ++i) {
        order[i] = static_cast<int16_t>(nb % 10 % 5);  // remainders keep the dividend's sign
        nb = static_cast<int16_t>(nb / 10);
    }
    for (int i = 0; i < most_choices; ++i)
        for (int j = i; j < most_choices; ++j)
            if (i != j && order[i] == order[j]) return 0;
    return 1;
}

void BROWSE() {
    console::clear_screen();
    std::printf("Word\t\t\t   Meaning\n");
    const uint16_t numfields = db_fcount(session::table());
    db_goto(session::table(), 1);
    while (db_eof(session::table()) == 0) {
        DISPLAY(numfields);
        db_skip(session::table(), 1);
    }
    std::printf("Press a Key...");
    console::wait_for_key();
}

// Each field takes as many columns as it has bytes in the table: a text that
// shows in fewer (characters of several bytes, combining marks, control
// characters shown as "?") gets the spaces it does not fill, so columns stay
// aligned; wide characters count two. The row goes out in one write, so that
// the terminal shows it whole.
void DISPLAY(uint16_t numfields) {
    std::string row;
    for (uint16_t x = 0; x < numfields; ++x) {
        const std::string_view field = db_getd(session::table(), static_cast<int16_t>(x));
        const std::string shown = encodings::for_screen(encodings::from_table(field));
        row += shown;
        row.append(field.size() - std::min(field.size(), encodings::screen_columns(shown)), ' ');
        row += "  ";
    }
    row += '\n';
    // A row that cannot be written shows nothing; the list goes on, as it
    // does for any other text it writes.
    static_cast<void>(std::fwrite(row.data(), 1, row.size(), stdout));
    console::delay(300);
}

namespace {

// Why the table could not be opened, with what to do: the message of the
// open's failure `error`.
std::string open_error(int error) {
    if (error == ENOENT)
        return std::string(table_name) + ": " + std::strerror(error) + " (make one with: words new --starter)";
    if (error == EINVAL && db_open_reason(session::table()) != nullptr)
        return std::string(table_name) + ": not a dBASE III table (" + db_open_reason(session::table()) + ")";
    return std::string(table_name) + ": " + std::strerror(error);
}

// Opens the table for reading and writing, or for reading only when it may
// not be written: the test and the list work then, and word entry cannot
// add. Throws TrainerError when it cannot be opened either way.
void open_table() {
    if (db_open(table_name, session::table()) != nullptr) return;
    const int error = errno;
    if (error != EACCES && error != EPERM && error != EROFS) throw TrainerError(open_error(error));
    if (db_open_read(table_name, session::table()) != nullptr) return;
    // What keeps it from being opened at all.
    throw TrainerError(open_error(errno == EINVAL ? EINVAL : error));
}

// Runs `step` of review mode: false, after saying why review mode stops,
// when it fails.
template <typename Step>
bool review_step(Step step) {
    try {
        step();
        return true;
    } catch (const TrainerError &e) {
        say_why_review_stops(e.what());
    } catch (const review::ReviewError &e) {
        say_why_review_stops(e.what());
    }
    return false;
}

}  // namespace

int run_trainer(TestKind kind, const std::optional<std::string> &encoding, const ReviewOptions &options) {
    console::unbuffer_output();
    try {
        open_table();
    } catch (const TrainerError &e) {
        std::printf("Can't Open Database file \n");
        std::fprintf(stderr, "trainer: %s\n", e.what());
        return EXIT_FAILURE;
    }
    try {
        encodings::settle(table_name, encoding);
    } catch (const TrainerError &e) {
        std::fprintf(stderr, "trainer: %s\n", e.what());
        return EXIT_FAILURE;
    }
    std::unique_ptr<ReviewTest> review;
    if (kind != TestKind::random_words &&
        !review_step([&] {
            review = ReviewTest::start(kind == TestKind::review ? review::Direction::word_to_meaning
                                                                : review::Direction::meaning_to_word,
                                       options);
        }))
        return EXIT_FAILURE;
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
        case 1:
            if (review == nullptr)
                addrec();
            else
                add_word_whole();
            break;
        case 2:
            if (review == nullptr)
                test();
            else if (!review_step([&] { review->run(); }))
                return EXIT_FAILURE;  // said why; no sign-off
            break;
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
