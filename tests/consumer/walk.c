/* A program outside the project's tree, in C, on the installed table
 * library: opens the table TABLE, prints every record's fields, appends WORD
 * with MEANING into its first two fields and closes the table.
 *   walk TABLE WORD MEANING */
#include "dbf.h"

#include <stdio.h>

int main(int argc, char **argv) {
    static DBF table; /* large: kept off the stack */
    int32_t n;
    if (argc != 4) {
        fprintf(stderr, "usage: %s TABLE WORD MEANING\n", argv[0]);
        return 2;
    }
    if (db_open(argv[1], &table) == NULL) {
        fprintf(stderr, "%s: cannot open the table\n", argv[1]);
        return 1;
    }
    for (n = 1; n <= db_lastrec(&table); ++n) {
        uint16_t field;
        if (db_goto(&table, n) < 0) {
            fprintf(stderr, "%s: cannot read record %ld\n", argv[1], (long)n);
            return 1;
        }
        printf("%ld", (long)n);
        for (field = 0; field < db_fcount(&table); ++field) printf("|%s", db_getd(&table, (int16_t)field));
        printf("\n");
    }
    if (db_append_blank(&table) != 0) {
        fprintf(stderr, "%s: cannot append a record\n", argv[1]);
        return 1;
    }
    db_replace(&table, 0, argv[2]);
    db_replace(&table, 1, argv[3]);
    printf("appended record %ld\n", (long)db_lastrec(&table));
    if (db_close(&table) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
