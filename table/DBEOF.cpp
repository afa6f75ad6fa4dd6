// The begin and end flags that the last move left.
#include "dbf.h"

int16_t db_eof(const DBF *d) { return d->eof; }

int16_t db_bof(const DBF *d) { return d->bof; }
