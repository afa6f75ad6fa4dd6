// The language-driver bytes of dBASE's own table and the encodings they
// name, looked up both ways.
#include "language_driver.h"

#include "encoding.h"

#include <algorithm>
#include <iterator>

namespace wordtable {
namespace {

// The language-driver bytes and the encodings they name: those of dBASE's
// own table, one "written" entry per encoding for the tables this system
// writes. Every encoding here is one glibc's iconv converts.
struct Driver {
    uint8_t byte;
    const char *encoding;
    bool written;
};

constexpr Driver drivers[] = {
    {0x01, "cp437", true},  {0x02, "cp850", true},  {0x03, "cp1252", true}, {0x04, "MACINTOSH", true},
    {0x08, "cp865", false}, {0x09, "cp437", false}, {0x0A, "cp850", false}, {0x0B, "cp437", false},
    {0x0D, "cp437", false}, {0x0E, "cp850", false}, {0x0F, "cp437", false}, {0x10, "cp850", false},
    {0x11, "cp437", false}, {0x12, "cp850", false}, {0x13, "cp932", true},  {0x14, "cp850", false},
    {0x15, "cp437", false}, {0x16, "cp850", false}, {0x17, "cp865", false}, {0x18, "cp437", false},
    {0x19, "cp437", false}, {0x1A, "cp850", false}, {0x1B, "cp437", false}, {0x1C, "cp863", true},
    {0x1D, "cp850", false}, {0x1F, "cp852", false}, {0x22, "cp852", false}, {0x23, "cp852", false},
    {0x24, "cp860", true},  {0x25, "cp850", false}, {0x26, "cp866", false}, {0x37, "cp850", false},
    {0x40, "cp852", false}, {0x4D, "cp936", true},  {0x4E, "cp949", true},  {0x4F, "cp950", true},
    {0x50, "cp874", true},  {0x57, "cp1252", false}, {0x58, "cp1252", false}, {0x59, "cp1252", false},
    {0x64, "cp852", true},  {0x65, "cp866", true},  {0x66, "cp865", true},  {0x67, "cp861", true},
    {0x6A, "cp737", true},  {0x6B, "cp857", true},  {0x6C, "cp863", false}, {0x78, "cp950", false},
    {0x79, "cp949", false}, {0x7A, "cp936", false}, {0x7B, "cp932", false}, {0x7C, "cp874", false},
    {0x7D, "cp1255", true}, {0x7E, "cp1256", true}, {0x86, "cp737", false}, {0x87, "cp852", false},
    {0x88, "cp857", false}, {0x96, "MAC-CYRILLIC", true}, {0x97, "MAC-CENTRALEUROPE", true},
    {0xC8, "cp1250", true}, {0xC9, "cp1251", true}, {0xCA, "cp1254", true}, {0xCB, "cp1253", true},
    {0xCC, "cp1257", true},
};

}  // namespace

std::optional<std::string> language_driver_encoding(uint8_t byte) {
    const auto found = std::find_if(std::begin(drivers), std::end(drivers), [byte](const Driver &d) { return d.byte == byte; });
    if (found == std::end(drivers)) return std::nullopt;
    return found->encoding;
}

std::optional<uint8_t> language_driver_for(std::string_view encoding) {
    if (text::is_utf8_name(encoding)) return 0;
    const auto found = std::find_if(std::begin(drivers), std::end(drivers), [encoding](const Driver &d) {
        return d.written && text::same_encoding(d.encoding, encoding);
    });
    if (found == std::end(drivers)) return std::nullopt;
    return found->byte;
}

}  // namespace wordtable
