// The current record: its number and whether it is marked deleted.
#include "dbf.h"

int32_t db_recno(DBF *d) { return d->recnum; }

int16_t db_deleted(DBF *d) { return d->record[0] == '*' ? 1 : 0; }
