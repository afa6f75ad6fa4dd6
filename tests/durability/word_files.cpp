// The durability tests' view of word tables: splitting a file by its header,
// the records a word entry may leave, the checks on the library's and the
// third-party tools' readings, and the trainer started with a fault.
#include "word_files.h"

#include "library_reading.h"
#include "table_file.h"
#include "test_support/little_endian.h"
#include "test_support/process_checks.h"
#include "test_support/upper_case.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace durability {

using test_support::get_le;
using testing_tables::read_file;

namespace {

constexpr int text_width = 24;

// Word entry upper-cases first, then cuts.
std::string upper_cut(const std::string &text) {
    std::string stored = test_support::upper_ascii(text);
    if (stored.size() > text_width) stored.resize(text_width);
    return stored;
}

// A record for messages: its bytes without trailing spaces, in quotes.
std::string shown(const std::string &record) {
    return "\"" + interop::trim_right(record) + "\"";
}

std::vector<std::string> trimmed(const std::vector<std::string> &fields) {
    std::vector<std::string> out;
    for (const std::string &f : fields) out.push_back(interop::trim_right(f));
    return out;
}

std::string joined(const interop::Rows &rows) {
    std::ostringstream out;
    for (const auto &row : rows) {
        out << "[";
        for (const std::string &f : row) out << "\"" << f << "\" ";
        out << "] ";
    }
    return out.str();
}

// The page boundaries a write of n bytes at file offset `at` crosses, as
// offsets into the write: where a kill can cut it.
std::vector<size_t> page_cuts(size_t at, size_t n) {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<size_t> cuts;
    for (size_t boundary = (at / page + 1) * page; boundary < at + n; boundary += page) cuts.push_back(boundary - at);
    return cuts;
}

// `bytes` written over `old` at offset `off` of it.
std::string written(std::string old, size_t off, const std::string &bytes) {
    if (old.size() < off + bytes.size()) old.resize(off + bytes.size(), '\0');
    return old.replace(off, bytes.size(), bytes);
}

// Whether `bytes`, at file offset `at`, are what a store of `fresh` over
// `old` leaves when a kill cuts it at a page boundary.
bool cut_at_a_page(const std::string &bytes, const std::string &fresh, const std::string &old, size_t at) {
    for (size_t cut : page_cuts(at, fresh.size()))
        if (bytes == written(old, 0, fresh.substr(0, cut))) return true;
    return false;
}

// Whether `after`, the bytes after the counted records at file offset `at`,
// is what an append's writes leave over `old` when a kill stops them, between
// two writes or (`cut`) inside one at a page boundary. The append writes the
// blank over what followed the records; where that was the end mark, it first
// writes the new mark with every byte of the blank but the first, and only
// then the first byte over the old mark, so that the file never lacks one.
bool left_by_an_append(const std::string &after, const std::string &old, size_t at, bool &cut) {
    const std::string blank = blank_record();
    std::vector<std::pair<size_t, std::string>> writes{{0, blank}};
    if (!old.empty() && old[0] == '\x1a') writes = {{1, blank.substr(1) + "\x1a"}, {0, blank.substr(0, 1)}};
    std::string state = old;
    for (const auto &[off, bytes] : writes) {
        for (size_t c : page_cuts(at + off, bytes.size()))
            if (after == written(state, off, bytes.substr(0, c))) {
                cut = true;
                return true;
            }
        state = written(state, off, bytes);
        if (after == state) return true;
    }
    return false;
}

// What the library reads of every counted record must be the record's bytes.
testing::AssertionResult library_reads(const std::filesystem::path &path, const TableState &now) {
    interop::OpenTable table(path);
    if (!table.is_open()) return testing::AssertionFailure() << "db_open refuses the file";
    if (db_lastrec(table.get()) != static_cast<int32_t>(now.records.size()))
        return testing::AssertionFailure() << "db_lastrec gives " << db_lastrec(table.get());
    for (size_t n = 1; n <= now.records.size(); ++n) {
        const std::string &bytes = now.records[n - 1];
        if (db_goto(table.get(), static_cast<int32_t>(n)) < 0)
            return testing::AssertionFailure() << "db_goto refuses record " << n;
        const std::string word = db_getd(table.get(), 0);
        const std::string meaning = db_getd(table.get(), 1);
        if (word != bytes.substr(1, text_width) || meaning != bytes.substr(1 + text_width, text_width))
            return testing::AssertionFailure() << "record " << n << " reads \"" << word << "\", \"" << meaning << "\"";
    }
    return testing::AssertionSuccess();
}

}  // namespace

const std::string clear_screen = "\x1b[2J\x1b[H";
const std::string menu = trainer_texts::menu_screen(clear_screen);

std::string keys_for(const Entry &entry) {
    return "1\r" + entry.word + "\r" + entry.meaning + "\r";
}

std::string stored(const Entry &entry) {
    return testing_tables::record({text_width, text_width}, {upper_cut(entry.word), upper_cut(entry.meaning)});
}

std::string word_only(const Entry &entry) {
    return testing_tables::record({text_width, text_width}, {upper_cut(entry.word), ""});
}

std::string blank_record() {
    return std::string(1 + 2 * text_width, ' ');
}

std::string word_table_bytes(const trainer_texts::Words &words, bool end_mark, const std::string &uncounted) {
    std::string bytes = testing_tables::table_bytes(trainer_texts::word_table(words));
    return bytes + uncounted + (end_mark ? "\x1a" : "");
}

const std::vector<Start> &starts() {
    static const trainer_texts::Words words{{"APPLE", "FRUIT"}, {"RIVER", "WATER"}, {"STONE", "ROCK"}};
    static const std::vector<Start> all{
        {"Unmarked", word_table_bytes(words, false)},
        {"Marked", word_table_bytes(words, true)},
        {"Empty", word_table_bytes({}, false)},
        {"UncountedBlank", word_table_bytes(words, false, blank_record())},
        {"MarkedUncountedBlank", word_table_bytes(words, true, blank_record())},
    };
    return all;
}

std::string TableState::end_mark() const {
    const bool marked = !after.empty() && (after.front() == '\x1a' || after.back() == '\x1a');
    return marked ? "\x1a" : "";
}

bool TableState::uncounted_bytes() const {
    return after.size() > end_mark().size();
}

TableState state_of(const std::string &bytes) {
    TableState state;
    const size_t data_off = get_le(bytes, 8, 2);
    const size_t width = get_le(bytes, 10, 2);
    state.count = get_le(bytes, 4, 4);
    state.header = bytes.substr(0, data_off);
    size_t end = data_off;
    for (size_t n = 0; n < state.count && end + width <= bytes.size(); ++n, end += width)
        state.records.push_back(bytes.substr(end, width));
    state.after = bytes.substr(std::min(end, bytes.size()));
    return state;
}

TableState state_of(const std::filesystem::path &path) {
    return state_of(read_file(path));
}

testing::AssertionResult holds_entries(const std::filesystem::path &path, const TableState &before,
                                       const std::vector<Entry> &typed, size_t completed, Progress *progress) {
    const TableState now = state_of(path);
    auto header_without_count = [](const std::string &header) { return header.substr(0, 4) + header.substr(8); };
    if (header_without_count(now.header) != header_without_count(before.header))
        return testing::AssertionFailure() << "the header changed in more than the count";

    if (now.records.size() != now.count)
        return testing::AssertionFailure() << "the file holds " << now.records.size() << " of the " << now.count
                                           << " records its header counts";
    const size_t old_count = before.records.size();
    if (now.records.size() < old_count + completed || now.records.size() > old_count + typed.size())
        return testing::AssertionFailure() << "counts " << now.records.size() << " records: " << old_count
                                           << " before, " << typed.size() << " typed, " << completed << " completed";
    for (size_t n = 0; n < old_count; ++n)
        if (now.records[n] != before.records[n])
            return testing::AssertionFailure() << "record " << n + 1 << " changed to " << shown(now.records[n]);

    Progress found;
    for (size_t i = 0; old_count + i < now.records.size(); ++i) {
        const size_t n = old_count + i;
        const std::string &record = now.records[n];
        const bool may_be_in_progress = n + 1 == now.records.size() && i >= completed;
        // A counted record's blank was written whole before the count was:
        // only a store can have been cut.
        const size_t at = now.header.size() + n * record.size();
        if (record == stored(typed[i])) {
            ++found.stored;
        } else if (may_be_in_progress && (record == blank_record() || record == word_only(typed[i]))) {
            found.in_progress = true;
        } else if (may_be_in_progress && (cut_at_a_page(record, word_only(typed[i]), blank_record(), at) ||
                                          cut_at_a_page(record, stored(typed[i]), word_only(typed[i]), at))) {
            found.in_progress = found.cut_at_a_page = true;
        } else {
            return testing::AssertionFailure() << "record " << n + 1 << " holds " << shown(record) << " where "
                                               << shown(stored(typed[i])) << " belongs";
        }
    }

    // At the first append of the run, the blank went over what followed
    // the records before it; at a later one over the end mark alone.
    const std::string mark = before.end_mark();
    const size_t records_end = now.header.size() + now.records.size() * blank_record().size();
    if (now.after != mark && now.after != before.after &&
        !left_by_an_append(now.after, before.after, records_end, found.cut_at_a_page) &&
        !left_by_an_append(now.after, mark, records_end, found.cut_at_a_page))
        return testing::AssertionFailure() << "after the records: " << testing::PrintToString(now.after);
    found.uncounted_blank = now.uncounted_bytes();

    testing::AssertionResult read = library_reads(path, now);
    if (!read) return read;
    if (progress != nullptr) *progress = found;
    return testing::AssertionSuccess();
}

void expect_tool_reads(const interop::Reader &reader, const std::vector<std::filesystem::path> &tables) {
    // The shapelib tools find a table by its extension.
    testing_tables::ScratchDir copies;
    std::vector<std::filesystem::path> named;
    for (size_t t = 0; t < tables.size(); ++t) {
        named.push_back(copies / ("table" + std::to_string(t) + ".dbf"));
        std::filesystem::copy_file(tables[t], named.back());
    }
    std::vector<interop::Rows> read;
    try {
        read = reader.read(named);
    } catch (const std::exception &e) {
        FAIL() << reader.name << ": " << e.what();
    }
    ASSERT_EQ(read.size(), tables.size()) << reader.name;
    for (size_t t = 0; t < tables.size(); ++t) {
        const TableState state = state_of(tables[t]);
        interop::Rows expected;
        for (const std::string &r : state.records)
            expected.push_back(trimmed({r.substr(1, text_width), r.substr(1 + text_width, text_width)}));
        interop::Rows rows;
        for (const auto &row : read[t]) rows.push_back(trimmed(row));
        interop::Rows with_blank = expected;
        with_blank.push_back({"", ""});
        EXPECT_TRUE(rows == expected || (state.uncounted_bytes() && rows == with_blank))
            << reader.name << " reads " << tables[t] << " as " << joined(rows) << "\nwhere the records are "
            << joined(expected);
    }
}

void expect_every_tool_reads(const std::vector<std::filesystem::path> &tables) {
    std::string missing;
    for (const interop::Reader &reader : interop::readers()) {
        if (interop::peer_installed(*reader.peer))
            expect_tool_reads(reader, tables);
        else
            missing += "\n" + interop::missing_peer_message(*reader.peer);
    }
    if (missing.empty()) return;
    if (interop::peers_required()) {
        ADD_FAILURE() << "readers missing:" << missing;
    } else {
        GTEST_SKIP() << "not read by every tool:" << missing;
    }
}

void expect_next_entry_repairs(const std::string &left, const Entry &next, const std::string &end_mark) {
    ProgramRun run(left, {});
    console_program::ConsoleProgram &trainer = run.program();
    ASSERT_TRUE(trainer.expect(menu));
    trainer.type(keys_for(next));
    ASSERT_TRUE(trainer.expect(menu)) << trainer.rest();
    trainer.kill_now();  // the entry is complete once the menu shows again
    const TableState before = state_of(left);
    EXPECT_TRUE(holds_entries(run.table(), before, {next}, 1));
    EXPECT_EQ(state_of(run.table()).after, end_mark) << "after the records once the next entry is in";
}

std::string fatal_line(const char *message, int error) {
    return std::string(message) + ": " + std::strerror(error) + "\n";
}

ProgramRun::ProgramRun(const std::string &table_bytes, const Plan &plan) {
    testing_tables::write_file(table(), table_bytes);
    const std::string errors = (dir_ / "stderr").string();
    const std::string table_path = table().string();
    const std::string report = (dir_ / "struck").string();
    const char *asan = std::getenv("ASAN_OPTIONS");
    // A sanitized program would refuse a library preloaded before its runtime.
    const std::string asan_options = std::string(asan ? asan : "") + (asan ? ":" : "") + "verify_asan_link_order=0";

    console_program::Launch launch;
    launch.program = plan.program;
    launch.before_exec = [&] {
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(126);
        if (plan.fault == Fault::file_size_limit) {
            if (!test_support::limit_file_size(plan.file_size_limit)) _exit(126);
        }
        if (plan.fault == Fault::preload) {
            const std::string at = std::to_string(plan.preload_at);
            if (setenv("LD_PRELOAD", WRITE_FAULTS_LIBRARY, 1) != 0 || setenv("FAULT_TABLE", table_path.c_str(), 1) != 0 ||
                setenv("FAULT_REPORT", report.c_str(), 1) != 0 || setenv("FAULT_MODE", plan.preload_mode.c_str(), 1) != 0 ||
                setenv("FAULT_AT", at.c_str(), 1) != 0 || setenv("ASAN_OPTIONS", asan_options.c_str(), 1) != 0)
                _exit(126);
        }
    };
    program_ = std::make_unique<console_program::ConsoleProgram>(dir_.path(), plan.console, launch);
}

std::string ProgramRun::error_output() const {
    std::error_code missing;
    return std::filesystem::exists(dir_ / "stderr", missing) ? read_file(dir_ / "stderr") : "";
}

bool ProgramRun::struck() const {
    std::error_code missing;
    return std::filesystem::exists(dir_ / "struck", missing);
}

std::vector<std::string> ProgramRun::injector_lines() const {
    std::vector<std::string> lines;
    if (!struck()) return lines;
    std::istringstream report(read_file(dir_ / "struck"));
    for (std::string line; std::getline(report, line);) lines.push_back(line);
    return lines;
}

}  // namespace durability
