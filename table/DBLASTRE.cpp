// The record count of an open table, as the handle holds it: appended
// records are counted at once.
#include "dbf.h"

int32_t db_lastrec(const DBF *d) { return d->head.last_rec; }
