/*
 * Settles which encoding a table's texts are in, and keeps the marks that say so, the
 * language-driver byte and the .cpg file, in agreement with it. Claims are gathered from the
 * command line, the .cpg file and the table's own byte, and text::claimed_encoding picks among
 * them; only when it finds none are the texts themselves read and judged. For a table about to be
 * written, marks_for first works out which marks are needed, and commit_marked then sets them on
 * the replacement before committing it.
 */
#include "table_encoding.h"

#include "code_page_file.h"
#include "messages.h"
#include "text.h"

#include <cstring>
#include <filesystem>
#include <vector>

namespace words {
namespace {

std::optional<std::string> known_encoding_option(const Arguments &arguments, std::string_view name) {
    const auto given = arguments.value(name);
    if (!given) return std::nullopt;
    // An option not given is no error and yields nothing; an unknown name is a usage error. A
    // known one is returned in its canonical spelling.
    if (!text::encoding_known(*given))
        throw UsageError{std::string(name) + ": no encoding named " + words::quoted(*given) +
                         " is known here (iconv --list names those that are)"};
    return text::canonical_encoding(*given);
}

// The contents of the .cpg file of the table `table`, or nothing when there
// is none; throws TableError when it cannot be read.
std::optional<std::string> read_cpg(const std::string &table) {
    text::CodePageFile read = text::read_code_page_file_of(table);
    if (read.error != 0)
        throw TableError{text::code_page_file_path(table) + ": cannot read: " + std::strerror(read.error)};
    // Returning a member of a local copies it unless it is moved explicitly.
    return std::move(read.contents);
}

// Needs only a path, so it also serves a table that does not exist yet. The language-driver byte
// is left unset here; encoding_claims adds it from an open table.
text::EncodingClaims claims_beside(const std::string &path, const std::optional<std::string> &option) {
    text::EncodingClaims claims;
    claims.option = option;
    claims.cpg = read_cpg(path);
    claims.cpg_name = text::code_page_file_path(path);
    return claims;
}

}  // namespace

// Stricter than the option for a list: in UTF-16, for one, a space takes two bytes, which a
// table's fields could not hold as ASCII.
std::optional<std::string> table_encoding_option(const Arguments &arguments, std::string_view name) {
    auto encoding = known_encoding_option(arguments, name);
    if (encoding && !text::keeps_ascii(*encoding))
        throw UsageError{std::string(name) + ": a table cannot be in " + *encoding +
                         ": spaces, digits and other ASCII would not be ASCII's bytes"};
    return encoding;
}

std::optional<std::string> list_encoding_option(const Arguments &arguments) {
    return known_encoding_option(arguments, "--encoding");
}

text::EncodingClaims encoding_claims(const Table &table, const std::optional<std::string> &option) {
    text::EncodingClaims claims = claims_beside(table.path(), option);
    claims.language_driver = table.language();
    return claims;
}

// An empty name means that nothing claims an encoding; the texts are not looked at.
std::string claimed_encoding_name(const Table &table, const std::optional<std::string> &option) {
    const auto claimed = text::claimed_encoding(encoding_claims(table, option));
    return claimed ? claimed->name : std::string();
}

// A .cpg file already beside the path counts as a claim even though the table is new. Without any
// claim the table is in UTF-8.
std::string new_table_encoding(const std::string &path, const std::optional<std::string> &option) {
    const auto claimed = text::claimed_encoding(claims_beside(path, option));
    return claimed ? claimed->name : std::string(text::utf8_name);
}

// Returns how many texts were printable ASCII and hands each of the others to take_text with its
// place. take_piece may be empty; take_text may not.
int64_t each_text_beyond_ascii(const Table &table, int32_t first, int32_t last, const TextTaker &take_text,
                               const PieceTaker &take_piece) {
    std::vector<uint16_t> fields;
    for (uint16_t f = 0; f < table.field_count(); ++f)
        if (table.field_type(f) == 'C') fields.push_back(f);
    const auto width = static_cast<size_t>(table.record_width());
    int64_t plain = 0;
    // A whole piece of printable ASCII is told in one pass; only the records
    // of other pieces are looked at one by one.
    table.read_records(first, last, [&](int32_t number, const char *records, int32_t count) {
        if (take_piece) take_piece(number, records, count);
        // The pass covers whole records, so an odd byte in a field of another type also sends the
        // piece to the slower loop, with the same result. A plain piece of 100 records with 3 text
        // fields adds 300 at once.
        if (text::printable_ascii({records, static_cast<size_t>(count) * width})) {
            plain += int64_t{count} * static_cast<int64_t>(fields.size());
            return true;
        }
        // `number` is the piece's first record: in a piece starting at 101, k = 2 is record 103.
        for (int32_t k = 0; k < count; ++k) {
            const char *record = records + static_cast<size_t>(k) * width;
            for (const uint16_t f : fields) {
                const std::string_view stored = table.text(record, f);
                if (text::printable_ascii(stored))
                    ++plain;
                else
                    take_text(stored, {number + k, f});
            }
        }
        return true;
    });
    return plain;
}

// A claim saves reading the table. Otherwise the census gets each text beyond ASCII by itself and
// the plain ones only as a count.
text::TableEncoding decide_encoding(const Table &table, const text::EncodingClaims &claims) {
    if (auto claimed = text::claimed_encoding(claims)) return *claimed;
    text::TextCensus census(claims);
    census.add_ascii(each_text_beyond_ascii(table, 1, table.count(),
                                            [&](std::string_view text, text::TextPlace place) { census.add(text, place); }));
    return text::decide_table_encoding(claims, census);
}

EncodingMarks marks_for(const std::string &table, const std::string &encoding) {
    EncodingMarks marks;
    marks.encoding = encoding;
    const auto driver = text::language_driver_for(encoding);
    marks.language_driver = driver.value_or(0);
    const std::string cpg = text::code_page_file_path(table);
    const auto contents = read_cpg(table);
    // Compared by canonical name, so that another spelling of the same encoding in the file is not
    // taken for a mismatch.
    const bool cpg_right = contents && text::cpg_encoding(*contents) == text::canonical_encoding(encoding);
    // A .cpg file is written when the present one names another encoding, or when there is none
    // and no driver byte can name this one. Otherwise cpg_path stays empty, which tells
    // commit_marked and marks_said to leave the file out.
    if ((contents && !cpg_right) || (!contents && !driver)) {
        marks.cpg_path = cpg;
        marks.cpg_contents = text::cpg_contents(encoding);
    }
    return marks;
}

// Both marks are set before the commit, so that they go in with the table they describe.
bool commit_marked(Replacement &replacement, const EncodingMarks &marks) {
    if (replacement.table().language() != marks.language_driver) replacement.table().set_language(marks.language_driver);
    if (!marks.cpg_path.empty())
        replacement.set_code_page(marks.cpg_contents, "it names another encoding than the table's, " + marks.encoding +
                                                          "; write " + words::quoted(marks.cpg_contents) + " into it");
    return replacement.commit();
}

std::string marks_said(const EncodingMarks &marks) {
    std::string said = "language-driver byte " + hex_byte(marks.language_driver);
    if (!marks.cpg_path.empty()) said += ", " + marks.cpg_path + " " + words::quoted(marks.cpg_contents);
    return said;
}

}  // namespace words
