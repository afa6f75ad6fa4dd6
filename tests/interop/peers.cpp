// The peer tools, their probes, and the process runner the peers share: one
// posix_spawn per tool run, both output streams collected through poll so
// that neither pipe can fill up and stall the tool.
#include "peers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Finds out which peer tools can be used and runs them as child processes. peer_installed asks
// probe once per tool and remembers the answer; probe looks for the program with in_path and, if
// there are probe arguments, executes it through run. run connects two pipes, spawns the process,
// lets collect drain them and only then waits for the exit status. run_ok builds on run and turns
// any status but 0 into an exception. The text conversions at the end keep no state.
extern char **environ;

namespace interop {

// Debian's own Python and Perl: python3-dbf, python3-dbfread, python3-pyshp
// and XBase.pm
// live there, whatever other interpreter PATH may name first.
const Peer python_dbf{"python3-dbf", "python3-dbf", "/usr/bin/python3", {"-c", "import dbf"}};
const Peer python_dbfread{"python3-dbfread", "python3-dbfread", "/usr/bin/python3", {"-c", "import dbfread"}};
const Peer python_pyshp{"python3-pyshp", "python3-pyshp", "/usr/bin/python3", {"-c", "import shapefile"}};
const Peer perl_xbase{"XBase.pm", "libdbd-xbase-perl", "/usr/bin/perl", {"-MXBase", "-MJSON::PP", "-e", "1"}};
const Peer gdal{"GDAL ogr2ogr", "gdal-bin", "ogr2ogr", {"--version"}};
// With no probe arguments, finding the program is enough to count it as installed.
const Peer shapelib_tools{"shapelib dbfdump", "shapelib", "dbfdump", {}};
#ifdef INTEROP_HAVE_LIBSHP
// The empty program name makes probe return the linked flag, which this build setting decides,
// instead of looking for anything to run.
const Peer shapelib_library{"shapelib C library", "libshp-dev", "", {}, true};
#else
const Peer shapelib_library{"shapelib C library", "libshp-dev", "", {}, false};
#endif
const Peer dbview{"dbview", "dbview", "dbview", {"--version"}};
const Peer pgdbf{"pgdbf", "pgdbf", "pgdbf", {"-h"}};

namespace {

bool in_path(const std::string &program) {
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // For "/usr/bin:/bin" (13 characters) the first pass ends at 8 and the second starts at 9 and
    // ends at 13; start then becomes 14 and the loop stops.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool probe(const Peer &peer) {
    if (peer.program.empty()) return peer.linked;
    if (!in_path(peer.program)) return false;
    if (peer.probe.empty()) return true;
    std::vector<std::string> argv{peer.program};
    argv.insert(argv.end(), peer.probe.begin(), peer.probe.end());
    // A tool that cannot be started or is killed by a signal has status -1, so it counts as
    // missing too.
    return run(argv).status == 0;
}

// Reads both pipes until the process has closed them.
void collect(int out_fd, int err_fd, std::string &out, std::string &err) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string *sinks[2] = {&out, &err};
    int open_pipes = 2;
    char buffer[65536];
    while (open_pipes > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        }
        for (int i = 0; i < 2; ++i) {
            // A closed pipe has descriptor -1, which poll ignores. Any other event leads to a
            // read, including a hang-up, which poll reports although only POLLIN was asked for.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            // End of file and a read error both finish the pipe. This function closes the read
            // ends, so the caller must not close them again.
            if (got <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
                continue;
            }
            sinks[i]->append(buffer, static_cast<size_t>(got));
        }
    }
}

// The posix_spawn functions return the error number instead of setting errno, so the result itself
// goes to strerror.
void check(int result, const char *what) {
    if (result != 0) throw std::runtime_error(std::string(what) + ": " + std::strerror(result));
}

}  // namespace

bool peer_installed(const Peer &peer) {
    // Keyed by the peer's name, so two peers must not share one. A tool installed during the run
    // is not noticed once the answer is stored.
    static std::map<std::string, bool> known;
    auto found = known.find(peer.name);
    if (found == known.end()) found = known.emplace(peer.name, probe(peer)).first;
    return found->second;
}

bool peers_required() {
    const char *value = std::getenv("REQUIRE_PEERS");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

std::string missing_peer_message(const Peer &peer) {
    return "needs " + peer.name + " (Debian package " + peer.package + "), which is not installed" +
           (peers_required() ? "; REQUIRE_PEERS=1 makes that a failure" : "");
}

RunResult run(const std::vector<std::string> &argv, const std::string &input) {
    int out_pipe[2], err_pipe[2];
    // Close-on-exec keeps the original pipe ends out of the tool. The copies that dup2 makes as
    // descriptors 1 and 2 do not carry the flag and survive.
    if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        throw std::runtime_error("pipe failed");
    }

    posix_spawn_file_actions_t actions;
    check(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
    check(posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0), "addopen");
    check(posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1), "adddup2");
    check(posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2), "adddup2");

    std::vector<char *> args;
    // The pointers refer to the caller's strings, which outlive the spawn call. argv must hold at
    // least the program name, since args[0] is what gets looked up.
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends before collecting; while it held them, the pipes would
    // never reach end of file and collect would not return.
    close(out_pipe[1]);
    close(err_pipe[1]);

    RunResult result{-1, {}, {}};
    // Comes before waitpid because a tool blocked on a full pipe would never exit.
    collect(out_pipe[0], err_pipe[0], result.out, result.err);
    // No child exists in this case, so there is nothing to wait for; status stays -1 and the
    // reason goes into err.
    if (spawned != 0) {
        result.err = argv[0] + ": " + std::strerror(spawned);
        return result;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
    }
    // Death by a signal is not a normal exit and leaves the -1 set above.
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

std::string run_ok(const std::vector<std::string> &argv) {
    RunResult result = run(argv);
    if (result.status == 0) return result.out;
    std::string command;
    for (const std::string &a : argv) command += (command.empty() ? "" : " ") + a;
    throw std::runtime_error(command + " exited with " + std::to_string(result.status) + ": " + result.err);
}

std::string utf8_from_latin1(const std::string &latin1) {
    std::string out;
    for (const char byte : latin1) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // Splits the byte into its top two and low six bits: 0xE9 becomes 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string latin1_from_utf8(const std::string &utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if ((c & 0xE0) == 0xC0 && c <= 0xC3 && i + 1 < utf8.size()) {
            // Joins the two parts again, so 0xC3 0xA9 gives 0xE9; ++i steps over the second byte.
            // Lead bytes above 0xC3 would give a code beyond 0xFF and end in the exception, as
            // does a sequence cut off at the end.
            out.push_back(static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F)));
        } else {
            throw std::runtime_error("text outside latin-1: " + utf8);
        }
    }
    return out;
}

std::string trim_right(const std::string &text) {
    // Only spaces are trimmed, not tabs or line ends. An empty or all-space text finds no position
    // and gives an empty string.
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace interop
