// The header's date of last update, as stored.
#include "dbf.h"

#include <cstring>

void db_date(const DBF *d, uint8_t date[3]) { std::memcpy(date, d->head.ymd, sizeof d->head.ymd); }
