// A table's encoding claims gathered from the option, the .cpg file and the
// header, decided, and marked on a replacement.
#include "table_encoding.h"

#include "code_page_file.h"
#include "language_driver.h"
#include "quoted.h"
#include "side_file.h"
#include "warning.h"
#include "text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

namespace wordtable {
namespace {

// The contents of the .cpg file of the table `table`, or nothing when there
// is none; throws TableError when it cannot be read.
std::optional<std::string> read_cpg(const std::string &table) {
    // The reader reports a failure in `problem` instead of throwing. Here it becomes an exception,
    // so that an unreadable file is never taken for an absent one, which gives empty contents and
    // no problem.
    CodePageFile read = read_code_page_file_of(table);
    if (!read.problem.empty()) throw TableError{code_page_file_path(table) + ": " + read.problem};
    return std::move(read.contents);
}

// Gathers the claims that need no open table, so it serves a table not made yet too;
// `language_driver` keeps its default. The .cpg file is read even when an option is given, so an
// unreadable one throws in that case as well.
EncodingClaims claims_beside(const std::string &path, const std::optional<std::string> &option) {
    EncodingClaims claims;
    claims.option = option;
    claims.cpg = read_cpg(path);
    claims.cpg_name = code_page_file_path(path);
    return claims;
}

}  // namespace

EncodingClaims encoding_claims(const Table &table, const std::optional<std::string> &option) {
    EncodingClaims claims = claims_beside(table.path(), option);
    claims.language_driver = table.language();
    return claims;
}

std::string claimed_encoding_name(const Table &table, const std::optional<std::string> &option) {
    const auto claimed = claimed_encoding(encoding_claims(table, option));
    return claimed ? claimed->name : std::string();
}

// Unlike encoding_claims, this needs only a path and a byte, and reports a .cpg failure through
// its result instead of an exception. With an option given the .cpg file is not touched, so an
// unreadable one cannot make the call fail. On false, `encoding` is left as the caller had it.
bool claimed_encoding_at(std::string_view path, uint8_t language_driver, const std::optional<std::string> &option,
                         std::optional<std::string> &encoding, std::string &why) {
    EncodingClaims claims{.option = option, .cpg = {}, .cpg_name = code_page_file_path(path), .language_driver = language_driver};
    if (!option) {
        CodePageFile cpg = read_code_page_file_of(path);
        if (!cpg.problem.empty()) {
            why = claims.cpg_name + ": " + cpg.problem;
            return false;
        }
        claims.cpg = std::move(cpg.contents);
    }
    const std::optional<TableEncoding> claimed = claimed_encoding(claims);
    encoding = claimed ? std::optional<std::string>(claimed->name) : std::nullopt;
    return true;
}

// No header exists yet, so no language-driver byte takes part: the claims hold the option and the
// .cpg file only.
std::string new_table_encoding(const std::string &path, const std::optional<std::string> &option) {
    const auto claimed = claimed_encoding(claims_beside(path, option));
    return claimed ? claimed->name : std::string(text::utf8_name);
}

int64_t each_text_beyond_ascii(const Table &table, int32_t first, int32_t last, const TextTaker &take_text,
                               const PieceTaker &take_piece) {
    // Only type C fields hold texts to judge. Their numbers are gathered once, so that the loop
    // over records need not ask for each field's type again.
    std::vector<uint16_t> fields;
    for (uint16_t f = 0; f < table.field_count(); ++f)
        if (table.field_type(f) == 'C') fields.push_back(f);
    const auto width = static_cast<size_t>(table.record_width());
    int64_t plain = 0;
    // Most records of a real vocabulary are printable ASCII: the piece is
    // searched for the next byte that is not, and the records before its
    // record are told whole; only the texts of that record are looked at.
    table.read_records(first, last, [&](int32_t number, const char *records, int32_t count) {
        // Called before any text of the piece is handed on, so a taker of both sees the records
        // first.
        if (take_piece) take_piece(number, records, count);
        const std::string_view piece(records, static_cast<size_t>(count) * width);
        const auto records_in_piece = static_cast<size_t>(count);
        for (size_t next = 0; next < records_in_piece;) {  // `next`: the first record not told yet
            const size_t found = text::first_unprintable(piece.substr(next * width));
            // `found` counts from the start of record `next`, so dividing by the width gives whole
            // records to skip. With width 20, `next` 3 and `found` 47, k is 3 + 2 = 5: records 3
            // and 4 are plain, and record 5 holds the byte.
            const size_t k = found == std::string_view::npos ? records_in_piece : next + found / width;
            // Each skipped record counts once per character field: two records with four such
            // fields add 8.
            plain += static_cast<int64_t>((k - next) * fields.size());
            if (k == records_in_piece) break;
            const char *record = records + k * width;
            for (const uint16_t f : fields) {
                const std::string_view stored = table.text(record, f);
                // The byte found may lie in another field, even one that is not a character field,
                // so each text of the record is tested by itself.
                if (text::printable_ascii(stored))
                    ++plain;
                else
                    take_text(stored, {number + static_cast<int32_t>(k), f});
            }
            // Record k is fully dealt with, by count or by hand-over; starting again at k would
            // find the same byte and never end.
            next = k + 1;
        }
        return true;
    });
    return plain;
}

TableEncoding decide_encoding(const Table &table, const EncodingClaims &claims) {
    // A claim settles it without reading a record; the census below costs a pass over the whole
    // table.
    if (auto claimed = claimed_encoding(claims)) return *claimed;
    TextCensus census(claims);
    // The texts handed on enter the census one by one during the pass, and the returned count adds
    // the rest, so that every text is counted exactly once.
    census.add_ascii(each_text_beyond_ascii(table, 1, table.count(),
                                            [&](std::string_view text, TextPlace place) { census.add(text, place); }));
    return decide_table_encoding(claims, census);
}

EncodingMarks marks_for(const std::string &table, const std::string &encoding) {
    EncodingMarks marks;
    marks.encoding = encoding;
    const auto driver = language_driver_for(encoding);
    marks.language_driver = driver.value_or(0);
    const std::string cpg = code_page_file_path(table);
    const auto contents = read_cpg(table);
    // Compared by canonical name, so that another spelling of the same encoding in `encoding` does
    // not cause the file to be rewritten.
    const bool cpg_right = contents && cpg_encoding(*contents) == text::canonical_encoding(encoding);
    // A .cpg file that disagrees is replaced even when the byte can name the encoding, since it
    // would contradict the byte. With no .cpg file, one is made only when there is no byte for the
    // encoding. A file that agrees stays, and `cpg_path` stays empty.
    if ((contents && !cpg_right) || (!contents && !driver)) {
        marks.cpg_path = cpg;
        marks.cpg_contents = cpg_contents(encoding);
    }
    return marks;
}

bool commit_marked(Replacement &replacement, const EncodingMarks &marks) {
    // Both marks are handed to the replacement before commit(), which puts them in place with the
    // copy; the byte is written only when it differs.
    if (replacement.table().language() != marks.language_driver) replacement.table().set_language(marks.language_driver);
    if (!marks.cpg_path.empty())
        replacement.set_code_page(marks.cpg_contents, "it names another encoding than the table's, " + marks.encoding +
                                                          "; write " + wordtable::quoted(marks.cpg_contents) + " into it");
    return replacement.commit();
}

namespace {

// Whether the .cpg `contents` that a kill left unplaced beside `table` are
// believed: the table's language-driver byte is the one their encoding
// gives, and its texts do not contradict it as words check judges them.
// Gives the encoding they name when they are.
std::optional<std::string> believed_encoding(const Table &table, const std::string &contents, const std::string &copy) {
    std::optional<std::string> encoding = cpg_encoding(contents);
    // An encoding without a byte of its own counts as 0, so it matches only a table whose byte is
    // 0. This cheap test comes first: a mismatch is settled without reading the texts.
    if (!encoding || language_driver_for(*encoding).value_or(0) != table.language()) return std::nullopt;
    const EncodingClaims claims{.option = {}, .cpg = contents, .cpg_name = copy, .language_driver = table.language()};
    TextCensus census(claims);
    census.add_ascii(each_text_beyond_ascii(table, 1, table.count(), [&](std::string_view text, TextPlace place) { census.add(text, place); }));
    const std::vector<EncodingProblem> problems = encoding_problems(claims, census);
    // Only the problems that set the texts against the encoding count here; any other kind leaves
    // the copy believed.
    const bool doubted = std::any_of(problems.begin(), problems.end(), [](const EncodingProblem &p) {
        return p.kind == EncodingProblem::Kind::texts_not_utf8 || p.kind == EncodingProblem::Kind::texts_not_in_encoding ||
               p.kind == EncodingProblem::Kind::texts_look_utf8;
    });
    return doubted ? std::nullopt : encoding;
}

}  // namespace

std::optional<UnplacedCodePageFile> unplaced_code_page_file(const Table &table) {
    const std::string cpg_path = code_page_file_path(table.path());
    const SideFileOwners owners = side_file_owners(table.path());
    std::string name(PATH_MAX + 1, '\0');
    std::string contents(DBF_CODE_PAGE_MAX + 1, '\0');
    // Walks the leftover copies by index until one is believed or the library has no more. A copy
    // not believed is passed over, but one refused by its owner or permissions ends the search
    // with an exception.
    for (int32_t which = 0;; ++which) {
        DBF_FILE_STATUS status{};
        const int32_t got = db_code_page_leftover(table.path().c_str(), which, name.data(), name.size(), contents.data(),
                                                  contents.size(), &status);
        if (got < 0 && (errno == ENOENT || errno == EBUSY)) return std::nullopt;  // none, or a replacement under way
        if (got < 0) {
            const std::string folder = std::filesystem::path(cpg_path).parent_path().string();
            throw TableError{(folder.empty() ? std::string(".") : folder) + ": cannot read: " + std::strerror(errno)};
        }
        // Both buffers are used again for the next copy, so the name is taken up to its
        // terminating zero, and the contents below only for the `got` bytes just read.
        const std::string copy = name.c_str();
        if (const auto refusal = side_file_refusal(status, owners)) throw TableError{copy + ": " + *refusal};
        const std::string bytes = contents.substr(0, static_cast<size_t>(got));
        if (const auto encoding = believed_encoding(table, bytes, copy))
            return UnplacedCodePageFile{table.path(), copy, cpg_path, bytes, *encoding, status};
    }
}

bool put_in_place(const UnplacedCodePageFile &unplaced) {
    // Three outcomes: negative, nothing was put in place; 0, done and flushed; positive, in place
    // but the folder not flushed. The status passed along is that of the file judged earlier,
    // which ties this step to that same file.
    const int16_t put = db_finish_code_page(unplaced.table.c_str(), unplaced.copy.c_str(), &unplaced.status, 1);
    if (put < 0)
        throw TableError{unplaced.cpg_path + ": cannot put " + unplaced.copy + " in place: " + std::strerror(errno)};
    if (put == 0) return true;
    warn(unplaced.cpg_path + ": put in place, but its folder could not be flushed to the disk (" + std::strerror(errno) +
         "): a crash of the system may still undo it");
    return false;
}

// States the encoding as a fact, which holds only for a copy that unplaced_code_page_file
// returned, since believed_encoding has checked it against the byte and the texts.
std::string unplaced_said(const UnplacedCodePageFile &unplaced) {
    return unplaced.copy + ", naming " + unplaced.encoding + " (" + wordtable::quoted(unplaced.contents) +
           "), is the new " + unplaced.cpg_path + " of a change a kill stopped after the table was replaced: the texts are in " +
           unplaced.encoding;
}

std::string marks_said(const EncodingMarks &marks) {
    std::string said = "language-driver byte " + hex_byte(marks.language_driver);
    if (!marks.cpg_path.empty()) said += ", " + marks.cpg_path + " " + wordtable::quoted(marks.cpg_contents);
    return said;
}

}  // namespace wordtable
