// Expected texts and the JSON form of table jobs for the peer scripts.
#include "table_jobs.h"

#include "peers.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace interop {

// Gives both sides of a test the same table: the JSON from which a script writes it, and the text
// each field must then read back as. jobs_json puts the result of table_path into every job, so
// the tool and the test agree on the file. expected_text and record_width work from the columns
// alone and never look at a written table.
std::string expected_text(const Column &column, const std::string &value) {
    const auto width = static_cast<size_t>(column.width);
    switch (column.type) {
    case 'C': {
        std::string text = value;
        text.resize(width, ' ');
        return text.substr(0, std::min<size_t>(width, 255));
    }
    case 'N':
        // Taking the smaller length keeps the unsigned subtraction from wrapping: in width 5, "42"
        // gets three spaces and a value of six characters gets none.
        return std::string(width - std::min(width, value.size()), ' ') + value;
    case 'M':
        return "";
    default:  // "D" and "L" are stored as given
        return value;
    }
}

std::filesystem::path table_path(const TableJob &job, const std::filesystem::path &dir) {
    return dir / (job.name + ".dbf");
}

int record_width(const std::vector<Column> &columns) {
    int width = 1;
    for (const Column &c : columns) width += c.width;
    return width;
}

std::string jobs_json(const std::vector<TableJob> &jobs, const std::filesystem::path &dir) {
    nlohmann::json list = nlohmann::json::array();
    for (const TableJob &job : jobs) {
        nlohmann::json columns = nlohmann::json::array();
        for (const Column &c : job.columns)
            columns.push_back({{"name", c.name}, {"type", std::string(1, c.type)}, {"width", c.width}, {"decimals", c.decimals}});
        nlohmann::json rows = nlohmann::json::array();
        for (const Row &r : job.rows) {
            nlohmann::json values = nlohmann::json::array();
            // dump() throws on text that is not UTF-8, so the latin-1 values are converted first.
            for (const std::string &v : r.values) values.push_back(utf8_from_latin1(v));
            rows.push_back({{"values", values}, {"deleted", r.deleted}});
        }
        list.push_back({{"path", table_path(job, dir).string()}, {"columns", columns}, {"rows", rows}});
    }
    return nlohmann::json{{"jobs", list}}.dump();
}

}  // namespace interop
