// The library's bounded copy: at most n bytes, stopping after a zero byte,
// and always one terminating zero behind them.
#include "dbf.h"

void db_strncpy(char *dst, const char *src, int16_t n) {
    for (int16_t i = 0; i < n; ++i) {
        const char c = *src++;
        *dst++ = c;
        if (c == '\0') break;
    }
    *dst = '\0';
}
