#include "words_run.h"

#include "dbf.h"
#include "table_file.h"

#include <stdexcept>

namespace words_run {

interop::RunResult run_words(const std::filesystem::path &folder, const std::vector<std::string> &args,
                             const std::string &input) {
    const std::filesystem::path in = folder / ".standard-input";
    testing_tables::write_file(in, input);
    std::vector<std::string> argv{"/bin/sh", "-c", "dir=$1; in=$2; shift 2; cd \"$dir\" && exec \"$@\" <\"$in\"",
                                  "sh", folder.string(), in.string(), WORDS_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    interop::RunResult result = interop::run(argv);
    std::filesystem::remove(in);
    return result;
}

std::filesystem::path write_list(const std::filesystem::path &folder, const std::string &name,
                                 const std::string &bytes) {
    const std::filesystem::path path = folder / name;
    testing_tables::write_file(path, bytes);
    return path;
}

std::vector<std::vector<std::string>> read_records(const std::filesystem::path &table) {
    DBF d{};
    if (db_open(table.c_str(), &d) == nullptr) throw std::runtime_error("cannot open " + table.string());
    std::vector<std::vector<std::string>> records;
    for (int32_t n = 1; n <= db_lastrec(&d); ++n) {
        if (db_goto(&d, n) < 0) throw std::runtime_error("cannot read " + table.string());
        std::vector<std::string> fields;
        for (uint16_t f = 0; f < db_fcount(&d); ++f)
            fields.push_back(interop::trim_right(db_getd(&d, static_cast<int16_t>(f))));
        records.push_back(fields);
    }
    db_close(&d);
    return records;
}

}  // namespace words_run
