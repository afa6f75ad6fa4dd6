// Drives each reading peer tool and parses what it prints. The scripted
// readers print JSON and read every table of a test in one run; the command
// line tools print text, one run per table, with no recoding of the bytes.
#include "readers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace interop {

namespace {

std::vector<std::string> split(const std::string &line, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = line.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(line.substr(start, at - start));
    parts.push_back(line.substr(start));
    return parts;
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines = split(text, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::vector<std::string> texts_of(const nlohmann::json &row) {
    std::vector<std::string> texts;
    for (const auto &value : row) texts.push_back(latin1_from_utf8(value.get<std::string>()));
    return texts;
}

std::vector<Rows> read_with_script(const Peer &peer, const std::vector<std::string> &command,
                                   const std::vector<std::filesystem::path> &tables) {
    std::vector<std::string> argv{peer.program};
    argv.insert(argv.end(), command.begin(), command.end());
    for (const auto &t : tables) argv.push_back(t.string());
    const nlohmann::json printed = nlohmann::json::parse(run_ok(argv));
    std::vector<Rows> result;
    for (const auto &table : printed.at("tables")) {
        Rows rows;
        for (const auto &row : table.at("rows")) rows.push_back(texts_of(row));
        result.push_back(rows);
    }
    return result;
}

std::string script(const char *name) { return std::string(PEER_SCRIPTS_DIR) + "/" + name; }

std::vector<Rows> read_with_python_dbf(const std::vector<std::filesystem::path> &tables) {
    return read_with_script(python_dbf, {script("pydbf_peer.py"), "read"}, tables);
}

std::vector<Rows> read_with_dbfread(const std::vector<std::filesystem::path> &tables) {
    return read_with_script(python_dbfread, {script("dbfread_peer.py"), "read"}, tables);
}

std::vector<Rows> read_with_pyshp(const std::vector<std::filesystem::path> &tables) {
    return read_with_script(python_pyshp, {script("pyshp_peer.py"), "read"}, tables);
}

std::vector<Rows> read_with_xbase(const std::vector<std::filesystem::path> &tables) {
    return read_with_script(perl_xbase, {script("xbase_peer.pl"), "read"}, tables);
}

// One run of a command line reader per table.
std::vector<Rows> read_each(const std::vector<std::filesystem::path> &tables, Rows (*read_one)(const std::string &)) {
    std::vector<Rows> result;
    for (const auto &t : tables) result.push_back(read_one(t.string()));
    return result;
}

// dbfdump -m -r prints "Record: N", then "NAME: value" per field, then
// "(DELETED)" after a deleted record; -r keeps the stored bytes.
Rows dbfdump_rows(const std::string &table) {
    Rows rows;
    std::vector<bool> deleted;
    for (const std::string &line : lines_of(run_ok({shapelib_tools.program, "-m", "-r", table}))) {
        if (line.rfind("Record: ", 0) == 0) {
            rows.emplace_back();
            deleted.push_back(false);
        } else if (line == "(DELETED)" && !deleted.empty()) {
            deleted.back() = true;
        } else if (!rows.empty() && !line.empty()) {
            const size_t colon = line.find(": ");
            if (colon == std::string::npos) throw std::runtime_error("dbfdump printed: " + line);
            rows.back().push_back(line.substr(colon + 2));
        }
    }
    Rows live;
    for (size_t i = 0; i < rows.size(); ++i)
        if (!deleted[i]) live.push_back(rows[i]);
    return live;
}

// A cell of ogr2ogr's CSV: it quotes a text holding a comma or a quote
// (doubling the quotes inside) even when the separator is a tab.
std::string gdal_cell(const std::string &cell) {
    if (cell.size() < 2 || cell.front() != '"' || cell.back() != '"') return cell;
    std::string text;
    for (size_t i = 1; i + 1 < cell.size(); ++i) {
        text.push_back(cell[i]);
        if (cell[i] == '"') ++i;  // the second of a doubled quote
    }
    return text;
}

// ogr2ogr turns the table into tab-separated CSV on standard output; an
// empty SHAPE_ENCODING hands the bytes over unrecoded.
Rows gdal_rows(const std::string &table) {
    const std::string csv = run_ok({gdal.program, "--config", "SHAPE_ENCODING", "", "-f", "CSV", "-lco", "SEPARATOR=TAB",
                                    "-lco", "STRING_QUOTING=IF_NEEDED", "/vsistdout/", table});
    std::vector<std::string> lines = lines_of(csv);
    if (lines.empty()) throw std::runtime_error("ogr2ogr printed no header line for " + table);
    Rows rows;
    for (size_t i = 1; i < lines.size(); ++i) {
        rows.emplace_back();
        for (const std::string &cell : split(lines[i], '\t')) rows.back().push_back(gdal_cell(cell));
    }
    return rows;
}

// dbview -b prints one line per live record, each field followed by the
// delimiter.
Rows dbview_rows(const std::string &table) {
    Rows rows;
    for (const std::string &line : lines_of(run_ok({dbview.program, "-b", "-d", "\t", table}))) {
        std::vector<std::string> fields = split(line, '\t');
        fields.pop_back();  // after the last delimiter
        rows.push_back(fields);
    }
    return rows;
}

// PostgreSQL's COPY text form: tab-separated, "\N" for null, backslash
// escapes for the separator, newlines and the backslash.
std::string copy_value(const std::string &field) {
    if (field == "\\N") return "";
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        const char c = field[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// pgdbf -C -D -T prints only the data: a "\COPY" line, the rows, "\.".
Rows pgdbf_rows(const std::string &table) {
    Rows rows;
    bool in_data = false;
    for (const std::string &line : lines_of(run_ok({pgdbf.program, "-C", "-D", "-T", "-P", table}))) {
        if (line.rfind("\\COPY ", 0) == 0) {
            in_data = true;
        } else if (line == "\\.") {
            in_data = false;
        } else if (in_data) {
            std::vector<std::string> fields;
            for (const std::string &f : split(line, '\t')) fields.push_back(copy_value(f));
            rows.push_back(fields);
        }
    }
    return rows;
}

std::vector<Rows> read_with_dbfdump(const std::vector<std::filesystem::path> &tables) {
    return read_each(tables, dbfdump_rows);
}
std::vector<Rows> read_with_gdal(const std::vector<std::filesystem::path> &tables) {
    return read_each(tables, gdal_rows);
}
std::vector<Rows> read_with_dbview(const std::vector<std::filesystem::path> &tables) {
    return read_each(tables, dbview_rows);
}
std::vector<Rows> read_with_pgdbf(const std::vector<std::filesystem::path> &tables) {
    return read_each(tables, pgdbf_rows);
}

Tail tail_with_script(const Peer &peer, const char *name, const std::filesystem::path &table, int last) {
    const nlohmann::json printed =
        nlohmann::json::parse(run_ok({peer.program, script(name), "tail", table.string(), std::to_string(last)}));
    Tail tail{printed.at("count").get<int64_t>(), std::nullopt};
    if (printed.at("rows").is_null()) return tail;
    tail.rows.emplace();
    for (const auto &row : printed.at("rows")) tail.rows->push_back(texts_of(row));
    return tail;
}

Tail tail_with_dbfread(const std::filesystem::path &table, int last) {
    return tail_with_script(python_dbfread, "dbfread_peer.py", table, last);
}
Tail tail_with_pyshp(const std::filesystem::path &table, int last) {
    return tail_with_script(python_pyshp, "pyshp_peer.py", table, last);
}
Tail tail_with_xbase(const std::filesystem::path &table, int last) {
    return tail_with_script(perl_xbase, "xbase_peer.pl", table, last);
}

// ogrinfo's summary gives the count ("Feature Count: N"); ogr2ogr reads
// one record by its feature id, counted from 0.
Tail tail_with_gdal(const std::filesystem::path &table, int last) {
    const std::string summary = run_ok({"ogrinfo", "-ro", "-so", "-al", table.string()});
    const std::string label = "Feature Count: ";
    const size_t at = summary.find(label);
    if (at == std::string::npos) throw std::runtime_error("ogrinfo printed no feature count for " + table.string());
    Tail tail{std::stoll(summary.substr(at + label.size())), Rows{}};
    for (int64_t id = std::max<int64_t>(tail.count - last, 0); id < tail.count; ++id) {
        const std::vector<std::string> lines =
            lines_of(run_ok({gdal.program, "--config", "SHAPE_ENCODING", "", "-f", "CSV", "-lco", "SEPARATOR=TAB",
                             "-lco", "STRING_QUOTING=IF_NEEDED", "/vsistdout/", table.string(), "-fid",
                             std::to_string(id)}));
        if (lines.size() != 2) throw std::runtime_error("ogr2ogr printed no record " + std::to_string(id));
        tail.rows->emplace_back();
        for (const std::string &cell : split(lines[1], '\t')) tail.rows->back().push_back(gdal_cell(cell));
    }
    return tail;
}

}  // namespace

const std::vector<TailReader> &tail_readers() {
    static const std::vector<TailReader> all{
        {"dbfread", &python_dbfread, tail_with_dbfread},
        {"pyshp", &python_pyshp, tail_with_pyshp},
        {"xbase", &perl_xbase, tail_with_xbase},
        {"gdal", &gdal, tail_with_gdal},
    };
    return all;
}

void PrintTo(const TailReader &reader, std::ostream *out) { *out << reader.peer->name; }

std::string tail_reader_name(const testing::TestParamInfo<TailReader> &param) { return param.param.name; }

const std::vector<Reader> &readers() {
    static const std::vector<Reader> all{
        {"python_dbf", &python_dbf, read_with_python_dbf},
        {"dbfread", &python_dbfread, read_with_dbfread},
        {"pyshp", &python_pyshp, read_with_pyshp},
        {"xbase", &perl_xbase, read_with_xbase},
        {"dbfdump", &shapelib_tools, read_with_dbfdump},
        {"gdal", &gdal, read_with_gdal},
        {"dbview", &dbview, read_with_dbview},
        {"pgdbf", &pgdbf, read_with_pgdbf},
    };
    return all;
}

void PrintTo(const Reader &reader, std::ostream *out) { *out << reader.peer->name; }

std::string reader_name(const testing::TestParamInfo<Reader> &param) { return param.param.name; }

}  // namespace interop
