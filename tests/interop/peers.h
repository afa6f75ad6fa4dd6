// The third-party dBASE tools that the interoperation tests run as peers:
// which are installed, how a test skips (or, in CI, fails) without one, and
// how a tool's process is run. Also the text conversions their outputs need.
#ifndef TESTS_INTEROP_PEERS_H
#define TESTS_INTEROP_PEERS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace interop {

// One third-party tool, named as a user knows it, with the Debian package
// that brings it. A tool is installed when its program is found and the probe
// arguments, if any, make it exit 0; a library linked into the tests is
// installed when the build found it.
struct Peer {
    std::string name;
    std::string package;
    std::string program;             // an absolute path, or a name looked up in PATH
    std::vector<std::string> probe;  // arguments that make the program exit 0 when the tool works
    bool linked = false;             // a library linked in: no program, found by the build or not
};

extern const Peer python_dbf;
extern const Peer python_dbfread;
extern const Peer python_pyshp;
extern const Peer perl_xbase;
extern const Peer gdal;
extern const Peer shapelib_tools;
extern const Peer shapelib_library;
extern const Peer dbview;
extern const Peer pgdbf;

bool peer_installed(const Peer &peer);

// True when REQUIRE_PEERS=1 in the environment, as CI sets it: a test that
// would skip for a missing tool then fails.
bool peers_required();

std::string missing_peer_message(const Peer &peer);

// Skips the running test when `peer` is missing, or fails it when peers are
// required. A macro, since only the test body itself can skip or fail.
#define REQUIRE_PEER(peer)                                                       \
    do {                                                                         \
        if (!::interop::peer_installed(peer)) {                                  \
            if (::interop::peers_required()) FAIL() << ::interop::missing_peer_message(peer); \
            GTEST_SKIP() << ::interop::missing_peer_message(peer);               \
        }                                                                        \
    } while (0)

struct RunResult {
    int status;  // the exit status, or -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Runs argv[0] (looked up in PATH) with the arguments, no shell between,
// standard input read from the file `input` (empty unless given); collects
// both output streams.
RunResult run(const std::vector<std::string> &argv, const std::string &input = "/dev/null");

// Runs a command that must succeed: its standard output, or an exception
// carrying the command and its error output.
std::string run_ok(const std::vector<std::string> &argv);

// The tools print and read texts as UTF-8 or JSON; the tables hold latin-1.
std::string utf8_from_latin1(const std::string &latin1);
std::string latin1_from_utf8(const std::string &utf8);

std::string trim_right(const std::string &text);

}  // namespace interop

#endif
