/* The table library's header as a C program sees it: every call made from
 * C, on a table made here. Compiled as C99 and as C11 (where the header's
 * static assertions hold too). */
#include "c_calls.h"

#include "dbf.h"

#include <string.h>

int dbf_calls_from_c(const char *path) {
    static DBF d;
    static const DBF_FIELD fields[] = {{"WORD", 'C', 8, 0}, {"QTY", 'N', 4, 1}, {"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0}};
    const char *const texts[] = {"sun", "1.5", "20240101", "T", "moon", "22.0", "20241231", "F"};
    char copy[8];

    if (db_create(path, fields, 4, &d) != &d || db_fcount(&d) != 4 || db_lastrec(&d) != 0) return 1;
    if (db_append_records(&d, texts, 2, 4) != 0 || db_append_blank(&d) != 0) return 2;
    db_replace(&d, 0, "star");
    if (db_writable(&d) != 1 || db_flush(&d) != 0 || db_close(&d) != 0) return 3;

    if (db_open(path, &d) != &d || db_lastrec(&d) != 3 || db_bof(&d) != 0) return 4;
    if (strcmp(db_getd(&d, 1), " 1.5") != 0 || strcmp(db_getd(&d, 3), "T") != 0) return 5;
    if (db_skip(&d, 1) < 0 || strcmp(db_getd(&d, 0), "moon    ") != 0) return 6;
    if (db_goto(&d, 3) < 0 || db_skip(&d, 1) != -1 || db_eof(&d) != 1) return 7;
    db_strncpy(copy, db_getd(&d, 0), 4);
    if (strcmp(copy, "star") != 0) return 8;
    if (db_field_text(&d, NULL, 0, copy, sizeof copy) != 4 || strcmp(copy, "star") != 0) return 11;
    if (db_version()[0] == '\0' || db_code_page(&d, copy, sizeof copy) != -1) return 12;
    if (db_truncate(&d, 2, 1) != 0 || db_lastrec(&d) != 2 || db_eof(&d) != 1) return 10;
    return db_close(&d) == 0 ? 0 : 9;
}
