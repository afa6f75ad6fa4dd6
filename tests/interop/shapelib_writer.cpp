// Writes tables through shapelib's C library, linked into the tests when the
// build finds it. Each value goes through the call a shapelib user makes for
// its type; shapelib formats numbers and dates itself.
#include "writers.h"

#include <stdexcept>
#include <string>

#ifdef INTEROP_HAVE_LIBSHP
#include <shapefil.h>
#endif

namespace interop {

#ifdef INTEROP_HAVE_LIBSHP

namespace {

// shapelib takes a date as the number YYYYMMDD, a number as a double.
bool write_value(DBFHandle table, int row, int field, const Column &c, const std::string &value) {
    switch (c.type) {
    case 'C':
        return DBFWriteStringAttribute(table, row, field, value.c_str()) != 0;
    case 'L':
        return DBFWriteLogicalAttribute(table, row, field, value[0]) != 0;
    case 'D':
        return DBFWriteIntegerAttribute(table, row, field, std::stoi(value)) != 0;
    default:
        return DBFWriteDoubleAttribute(table, row, field, std::stod(value)) != 0;
    }
}

void write_table(const TableJob &job, const std::filesystem::path &dir) {
    const std::string path = table_path(job, dir).string();
    DBFHandle table = DBFCreateEx(path.c_str(), "LDID/87");
    if (table == nullptr) throw std::runtime_error("shapelib cannot create " + path);
    DBFSetWriteEndOfFileChar(table, end_mark_asked(job) ? 1 : 0);
    bool written = true;
    for (const Column &c : job.columns)
        written = DBFAddNativeFieldType(table, c.name.c_str(), c.type, c.width, c.decimals) >= 0 && written;
    for (size_t r = 0; r < job.rows.size(); ++r) {
        const int row = static_cast<int>(r);
        for (size_t k = 0; k < job.columns.size(); ++k)
            written = write_value(table, row, static_cast<int>(k), job.columns[k], job.rows[r].values[k]) && written;
        if (job.rows[r].deleted) written = DBFMarkRecordDeleted(table, row, 1) != 0 && written;
    }
    DBFClose(table);
    if (!written) throw std::runtime_error("shapelib refused a field or a value of " + path);
}

}  // namespace

void write_with_shapelib(const std::vector<TableJob> &jobs, const std::filesystem::path &dir) {
    for (const TableJob &job : jobs) write_table(job, dir);
}

#else

void write_with_shapelib(const std::vector<TableJob> &, const std::filesystem::path &) {
    throw std::logic_error("built without shapelib's C library");
}

#endif

}  // namespace interop
