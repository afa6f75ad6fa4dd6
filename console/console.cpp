// The console layer on a POSIX system: ANSI sequences for the screen, the C
// library's stream for output, nanosleep for delays, a linear congruential
// generator for the random values, and the terminal driver for the key wait.
#include "console.h"

#include "console_error.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <iterator>
#include <random>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace console {

namespace {

std::minstd_rand generator;

[[noreturn]] void fail(const std::string &doing) {
    const int error = errno;
    throw ConsoleError(doing + ": " + std::strerror(error), error);
}

// Waits for input through the C library's stream: buffered input, new input
// and the end of input all end the wait. The character taken is put back.
void wait_for_stream_input() {
    const int c = std::getchar();
    if (c != EOF) std::ungetc(c, stdin);
}

// Drops one line through the C library's stream. At the end of input the
// stream keeps its end flag, so the next read sees the end too.
void drop_stream_line() {
    int c;
    do c = std::getchar();
    while (c != '\n' && c != EOF);
}

// Reads and drops the bytes of one key in key mode: a character of several
// bytes or a key's escape sequence arrives as one. False when nothing could
// be read (a hung-up terminal).
bool drop_key() {
    char key[32];
    ssize_t got;
    while ((got = read(STDIN_FILENO, key, sizeof key)) < 0 && errno == EINTR) {
    }
    return got > 0;
}

// Waits up to `timeout_ms` (-1: no limit) until the terminal driver has
// input for a read. A hung-up terminal reports POLLHUP: its end of input is
// pending too. Throws ConsoleError when the wait fails.
bool terminal_input_within(int timeout_ms) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready;
    while ((ready = poll(&input, 1, timeout_ms)) < 0 && errno == EINTR) {
    }
    if (ready < 0) fail("cannot wait for a key");
    return ready > 0;
}

// While a key wait has line mode and echo off, a signal that ends the
// process (Ctrl-C, a hang-up, kill) would leave the terminal so. These
// handlers put the terminal back first, then end the process as the signal
// would have.
termios line_mode_to_restore;
constexpr int ending_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
struct sigaction actions_before[std::size(ending_signals)];

void restore_terminal_and_end(int signal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &line_mode_to_restore);  // async-signal-safe
    for (size_t i = 0; i < std::size(ending_signals); ++i)
        if (ending_signals[i] == signal) sigaction(signal, &actions_before[i], nullptr);
    raise(signal);
}

void guard_terminal(const termios &line_mode) {
    line_mode_to_restore = line_mode;
    struct sigaction guard {};
    guard.sa_handler = restore_terminal_and_end;
    sigemptyset(&guard.sa_mask);
    for (size_t i = 0; i < std::size(ending_signals); ++i) sigaction(ending_signals[i], &guard, &actions_before[i]);
}

void unguard_terminal() {
    for (size_t i = 0; i < std::size(ending_signals); ++i) sigaction(ending_signals[i], &actions_before[i], nullptr);
}

}  // namespace

void unbuffer_output() {
    // Should this fail, prompts only show late; there is nothing better to do.
    static_cast<void>(std::setvbuf(stdout, nullptr, _IONBF, 0));
}

void clear_screen() {
    std::fputs("\x1b[2J\x1b[H", stdout);
}

void delay(int32_t ms) {
    timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    int slept;
    while ((slept = nanosleep(&left, &left)) != 0 && errno == EINTR) {
    }
    if (slept != 0) fail("cannot pause for " + std::to_string(ms) + " ms");
}

void seed_random_from_clock() {
    // time() fails only without a clock; the low bits of -1 seed as well as any.
    generator.seed(static_cast<uint16_t>(std::time(nullptr)));
}

int16_t random_value() {
    // The generator gives 1 to 2^31 - 2; its top 15 bits are 0 to 32767.
    return static_cast<int16_t>(generator() >> 16);
}

void wait_for_key() {
    termios line_mode;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &line_mode) != 0) {
        wait_for_stream_input();
        return;
    }
    // A whole line or the end of input typed ahead is pending in line mode
    // already; leaving line mode would merge those lines and lose the end.
    // The C library holds nothing of the terminal's input here: a terminal
    // read gives at most one line, and the trainer reads its lines whole.
    if (terminal_input_within(0)) {
        drop_stream_line();
        return;
    }
    // In line mode the driver holds a key back until Enter. Without it one
    // key is enough; echo is off so the key does not show on the list.
    termios key_mode = line_mode;
    key_mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    key_mode.c_cc[VMIN] = 1;
    key_mode.c_cc[VTIME] = 0;
    guard_terminal(line_mode);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &key_mode) != 0) {
        unguard_terminal();
        drop_stream_line();  // a key still ends the wait, with its Enter
        return;
    }
    // TCSANOW, not TCSAFLUSH: flushing would throw keys typed after this one
    // away. Should it fail (the terminal gone), there is no other mode to go
    // back to; the reads after it still end at each line end, unechoed.
    const auto back_to_line_mode = [&] {
        static_cast<void>(tcsetattr(STDIN_FILENO, TCSANOW, &line_mode));
        unguard_terminal();
    };
    bool dropped = false;
    try {
        dropped = terminal_input_within(-1) && drop_key();
    } catch (const ConsoleError &) {
        back_to_line_mode();
        throw;
    }
    back_to_line_mode();
    // A hung-up terminal reads as the end of input through the stream, which
    // keeps it for the next read.
    if (!dropped) wait_for_stream_input();
}

}  // namespace console
