// A program outside the project's tree, in C++, on the installed table
// library: opens the table TABLE, prints every record's fields, appends WORD
// with MEANING into its first two fields and closes the table.
//   walk TABLE WORD MEANING
#include "dbf.h"

#include <cstdio>
#include <iostream>
#include <memory>

int main(int argc, char **argv) {
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " TABLE WORD MEANING\n";
        return 2;
    }
    const auto table = std::make_unique<DBF>();
    if (db_open(argv[1], table.get()) == nullptr) {
        std::cerr << argv[1] << ": cannot open the table\n";
        return 1;
    }
    for (int32_t n = 1; n <= db_lastrec(table.get()); ++n) {
        if (db_goto(table.get(), n) < 0) {
            std::cerr << argv[1] << ": cannot read record " << n << "\n";
            return 1;
        }
        std::cout << n;
        for (uint16_t field = 0; field < db_fcount(table.get()); ++field)
            std::cout << '|' << db_getd(table.get(), static_cast<int16_t>(field));
        std::cout << '\n';
    }
    if (db_append_blank(table.get()) != 0) {
        std::cerr << argv[1] << ": cannot append a record\n";
        return 1;
    }
    db_replace(table.get(), 0, argv[2]);
    db_replace(table.get(), 1, argv[3]);
    std::cout << "appended record " << db_lastrec(table.get()) << '\n';
    if (db_close(table.get()) != 0) {
        std::perror(argv[1]);
        return 1;
    }
}
