// The C program of the header check (c_calls.c), called from the tests.
#ifndef TESTS_TABLE_C_CALLS_H
#define TESTS_TABLE_C_CALLS_H

#ifdef __cplusplus
extern "C" {
#endif

// Creates the table `path`, fills it, reads it back and closes it through
// every call of the library: 0 when each did what it promises, else the
// number of the step that failed.
int dbf_calls_from_c(const char *path);

#ifdef __cplusplus
}
#endif

#endif
