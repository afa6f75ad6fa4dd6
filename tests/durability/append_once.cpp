// Appends one blank record to the table "data.d" in the current folder and
// prints what db_append_blank returned, "0" or "-1". A program of its own, so
// that a file size limit or a preloaded fault injector acts on an append
// alone, exactly as it would inside the trainer.
#include "dbf.h"

#include <cstdio>
#include <cstdlib>

namespace {

DBF table;  // a global, as the trainer's: its buffers stay reachable until the process ends

}  // namespace

int main() {
    if (db_open("data.d", &table) == nullptr) {
        std::printf("not opened\n");
        return EXIT_FAILURE;
    }
    std::printf("%d\n", db_append_blank(&table));
    return 0;
}
