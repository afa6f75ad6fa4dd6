// The library's version as a text, from the macros of dbf.h.
#include "dbf.h"

#define DBF_TEXT(x) #x
#define DBF_NUMBER_TEXT(x) DBF_TEXT(x)

const char *db_version(void) {
    return DBF_NUMBER_TEXT(DBF_VERSION_MAJOR) "." DBF_NUMBER_TEXT(DBF_VERSION_MINOR) "." DBF_NUMBER_TEXT(DBF_VERSION_PATCH);
}
