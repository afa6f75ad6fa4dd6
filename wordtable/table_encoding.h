// The encoding of an open word table as a program learns it: the option a
// person gives, the .cpg file beside the table, the language-driver byte,
// and the texts themselves (encoding_decision.h decides); and the marks a
// table gets when a program makes it, or converts it, in an encoding.
#ifndef WORDTABLE_TABLE_ENCODING_H
#define WORDTABLE_TABLE_ENCODING_H

#include "encoding_decision.h"
#include "word_table.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace wordtable {

// What says which encoding `table` is in: `option`, the .cpg file beside
// it, its language-driver byte. Throws TableError when the .cpg file is
// there but cannot be read.
EncodingClaims encoding_claims(const Table &table, const std::optional<std::string> &option);

// The encoding in which `table`'s texts are converted, as the option or the
// table's marks claim it (UTF-8 included); empty when nothing claims one,
// and the texts are taken byte for byte. Throws TableError as
// encoding_claims does.
std::string claimed_encoding_name(const Table &table, const std::optional<std::string> &option);

// The encoding the table at `path`, whose header holds the language-driver
// byte `language_driver`, is claimed to be in, strongest first: `option` (a
// name iconv knows: the caller checks), the .cpg file beside the table,
// read only when no option is given, and the byte; nothing when none names
// an encoding iconv knows. False, with `why` naming the .cpg file and the
// reason ("data.cpg: Is a directory"), when that file is there but cannot
// be read: a program must not guess then, or it could store texts in an
// encoding other than the table's.
bool claimed_encoding_at(std::string_view path, uint8_t language_driver, const std::optional<std::string> &option,
                         std::optional<std::string> &encoding, std::string &why);

// The encoding a table not made yet at `path` is made in: `option`, else
// the one a .cpg file left there names, else UTF-8.
std::string new_table_encoding(const std::string &path, const std::optional<std::string> &option);

// The encoding of `table` decided from its claims, reading every text of
// its character fields only when no claim settles it.
TableEncoding decide_encoding(const Table &table, const EncodingClaims &claims);

// Reads records `first` to `last` in large pieces and hands every text of a
// character field that holds more than printable ASCII (a byte from 0x80, a
// control character), as Table::text gives it, with its place to
// `take_text`; and each piece of records (the number of its first, its
// records, how many) before its texts to `take_piece` when there is one,
// so that a command that looks at records too reads the table once. The
// texts of printable ASCII alone, nearly all in most tables, are only
// counted: returns how many texts were not handed on.
using TextTaker = std::function<void(std::string_view text, TextPlace place)>;
using PieceTaker = std::function<void(int32_t first, const char *records, int32_t count)>;
int64_t each_text_beyond_ascii(const Table &table, int32_t first, int32_t last, const TextTaker &take_text,
                               const PieceTaker &take_piece = {});

// What tells other tools a table's encoding once it is in `encoding`: the
// language-driver byte (the encoding's, or 0 where it has none), and the
// .cpg file to write, if any: the one beside the table when it names another
// encoding, or a new one where the byte cannot name the encoding.
struct EncodingMarks {
    std::string encoding;
    uint8_t language_driver = 0;
    std::string cpg_path;      // empty: no .cpg file to write
    std::string cpg_contents;
};
EncodingMarks marks_for(const std::string &table, const std::string &encoding);

// Puts `replacement` (a copy of a table, or a new table) in place with
// `marks`: the byte set on the copy, the .cpg file written and flushed
// beside through the library, the copy committed, and the .cpg renamed over
// the old one right after, by the same commit. A failure before the commit
// changes nothing. Returns false, with a warning shown, when the change is
// made but not sure: the folder not flushed, or the .cpg file not put in
// place (it then names the old encoding, which words check reports against
// the texts and the byte).
bool commit_marked(Replacement &replacement, const EncodingMarks &marks);

// A new .cpg file that a kill left unplaced beside `table`'s .cpg name:
// the table's copy was renamed into place (no copy of the table is left
// beside it, so no replacement of it is under way), the .cpg's copy not yet.
// The library finds and reads it (db_code_page_leftover); it is judged as
// every file beside a table (side_file.h): refused, a TableError naming it
// says why. Such a copy is believed only when the table's language-driver
// byte is the one its encoding gives, and the texts do not contradict it
// as words check judges them: then the table is in that encoding, and the
// copy belongs in place. Throws TableError too when the folder cannot be
// read.
struct UnplacedCodePageFile {
    std::string table;     // the table's name
    std::string copy;      // ".NAME.cpg.replacement-XXXXXX"
    std::string cpg_path;  // where it goes
    std::string contents;
    std::string encoding;  // what it names
    DBF_FILE_STATUS status;  // the file read, which alone is put in place
};
std::optional<UnplacedCodePageFile> unplaced_code_page_file(const Table &table);

// Puts `unplaced` in place through the library (db_finish_code_page), or
// throws TableError naming it when nothing changed. Returns false, with a
// warning shown, when it is in place but its folder could not be flushed to
// the disk.
[[nodiscard]] bool put_in_place(const UnplacedCodePageFile &unplaced);

// The sentences that name it, for a report.
std::string unplaced_said(const UnplacedCodePageFile &unplaced);

// The marks as a report says them: "language-driver byte 0x02",
// "language-driver byte 0x00, t.cpg".
std::string marks_said(const EncodingMarks &marks);

}  // namespace wordtable

#endif
