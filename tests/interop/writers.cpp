// Drives each writing peer tool. The script-driven tools take every job of
// a test in one run, so that a test starts one interpreter, not one per table.
#include "writers.h"

#include "table_file.h"

#include <algorithm>

namespace interop {

namespace {

// Runs the peer tools on table jobs and records what each of them can write. A test takes a Writer
// from writers(), asks can_write whether a job suits it, and calls its write pointer with jobs and
// a folder. The script-driven writers share one function that hands over the jobs as JSON, while
// gdal's makes a CSV file and a type line for each job and converts them. writes_end_mark then
// tells the test which ending to expect, by the same end_mark_asked that sets the option for
// ogr2ogr.
void write_with_script(const Peer &peer, const std::string &script, const std::vector<TableJob> &jobs,
                       const std::filesystem::path &dir) {
    const std::filesystem::path job_file = dir / "jobs.json";
    testing_tables::write_file(job_file, jobs_json(jobs, dir));
    run_ok({peer.program, std::string(PEER_SCRIPTS_DIR) + "/" + script, "write", job_file.string()});
}

void write_with_python_dbf(const std::vector<TableJob> &jobs, const std::filesystem::path &dir) {
    write_with_script(python_dbf, "pydbf_peer.py", jobs, dir);
}

void write_with_xbase(const std::vector<TableJob> &jobs, const std::filesystem::path &dir) {
    write_with_script(perl_xbase, "xbase_peer.pl", jobs, dir);
}

void write_with_pyshp(const std::vector<TableJob> &jobs, const std::filesystem::path &dir) {
    write_with_script(python_pyshp, "pyshp_peer.py", jobs, dir);
}

std::string csv_quoted(const std::string &text) {
    std::string out = "\"";
    // A quote inside the text is doubled, as CSV asks: a"b becomes "a""b".
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The CSV driver's column types: these give ogr2ogr's "C", "N" and "D".
std::string csv_type(const Column &c) {
    if (c.type == 'C') return "String(" + std::to_string(c.width) + ")";
    if (c.type == 'D') return "Date";
    // Whatever is not "C" or "D" is taken as a number. "L" and "M" would land here too; can_write
    // turns such jobs down for gdal, whose logical and memo flags are false.
    if (c.decimals == 0) return "Integer(" + std::to_string(c.width) + ")";
    return "Real(" + std::to_string(c.width) + "." + std::to_string(c.decimals) + ")";
}

std::string csv_value(const Column &c, const std::string &value) {
    if (c.type == 'C') return csv_quoted(utf8_from_latin1(value));
    // 20261222 becomes 2026/12/22. The value needs its eight digits: on an empty one, substr(4, 2)
    // throws.
    if (c.type == 'D') return value.substr(0, 4) + "/" + value.substr(4, 2) + "/" + value.substr(6, 2);
    return value;
}

// ogr2ogr converts a CSV file with its .csvt type line into a table; the
// CSV is UTF-8 and the table gets latin-1.
void write_with_gdal(const std::vector<TableJob> &jobs, const std::filesystem::path &dir) {
    for (const TableJob &job : jobs) {
        std::string header, types;
        for (const Column &c : job.columns) {
            header += (header.empty() ? "" : ",") + c.name;
            types += (types.empty() ? "" : ",") + csv_quoted(csv_type(c));
        }
        std::string csv = header + "\n";
        for (const Row &row : job.rows) {
            std::string line;
            // The comma goes by the index, not by whether the line is still empty as for the
            // header, since an empty first value would otherwise lose its comma and shift the row.
            for (size_t k = 0; k < job.columns.size(); ++k)
                line += (k == 0 ? "" : ",") + csv_value(job.columns[k], row.values[k]);
            csv += line + "\n";
        }
        const std::filesystem::path source = dir / (job.name + "_source.csv");
        testing_tables::write_file(source, csv);
        // The CSV driver looks for the types under the base name of the CSV file, so the two names
        // must stay in step and both files must exist before the run.
        testing_tables::write_file(dir / (job.name + "_source.csvt"), types + "\n");
        run_ok({gdal.program, "-f", "ESRI Shapefile", "-lco", "ENCODING=ISO-8859-1", "-lco",
                std::string("DBF_EOF_CHAR=") + (end_mark_asked(job) ? "YES" : "NO"), table_path(job, dir).string(),
                source.string()});
    }
}

}  // namespace

const std::vector<Writer> &writers() {
    // The three flags are logical, memo and deleted, in that order. every_writer hands out
    // pointers to these entries, so the vector must stay as built.
    static const std::vector<Writer> all{
        {"python_dbf", &python_dbf, true, true, true, EndMark::always, 255, write_with_python_dbf},
        {"xbase", &perl_xbase, true, true, true, EndMark::always, 65535, write_with_xbase},
        {"pyshp", &python_pyshp, true, false, false, EndMark::never, 255, write_with_pyshp},
        {"gdal", &gdal, false, false, false, EndMark::either, 254, write_with_gdal},
        {"shapelib", &shapelib_library, true, false, true, EndMark::either, 255, write_with_shapelib},
    };
    return all;
}

std::vector<const Writer *> every_writer() {
    std::vector<const Writer *> all;
    for (const Writer &w : writers()) all.push_back(&w);
    return all;
}

std::string writer_name(const testing::TestParamInfo<const Writer *> &param) { return param.param->name; }

bool end_mark_asked(const TableJob &job) { return job.end_mark.value_or(true); }

bool writes_end_mark(const Writer &writer, const TableJob &job) {
    return writer.end_mark == EndMark::either ? end_mark_asked(job) : writer.end_mark == EndMark::always;
}

bool can_write(const Writer &writer, const TableJob &job) {
    const auto uses = [&job](char type) {
        return std::any_of(job.columns.begin(), job.columns.end(), [type](const Column &c) { return c.type == type; });
    };
    const bool wide_enough = std::all_of(job.columns.begin(), job.columns.end(),
                                         [&writer](const Column &c) { return c.type != 'C' || c.width <= writer.widest_char; });
    const bool any_deleted = std::any_of(job.rows.begin(), job.rows.end(), [](const Row &r) { return r.deleted; });
    // A job with end_mark unset passes the last test for every tool. One that asks for no mark is
    // turned down for xbase, which always writes it, and accepted for pyshp, which never does. For
    // an "either" tool the comparison always holds, because writes_end_mark returns the job's own
    // wish.
    return wide_enough && (writer.logical || !uses('L')) && (writer.memo || !uses('M')) &&
           (writer.deleted || !any_deleted) &&
           (!job.end_mark || *job.end_mark == writes_end_mark(writer, job));
}

}  // namespace interop
