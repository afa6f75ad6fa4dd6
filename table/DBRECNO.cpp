// The current record: its number and whether it is marked deleted.
#include "dbf.h"

int32_t db_recno(const DBF *d) { return d->recnum; }

int16_t db_deleted(const DBF *d) { return d->record[0] == '*' ? 1 : 0; }
