/* A conversion module of the C library's iconv that loads but cannot start:
 * its init asks for more memory than there is, as any module's init that
 * cannot get the room for its state fails, and reports __GCONV_NOMEM, which
 * iconv_open gives the caller with mmap's ENOMEM in errno. The tests name it
 * for cp1252 in a gconv-modules file of its own (GCONV_PATH), so that iconv
 * fails on a name it knows for a reason other than not knowing it. (A
 * module that cannot be read or is no shared object does not show this: the
 * C library reports it as EINVAL, as it does a name it does not know.) */
#include <gconv.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/mman.h>

int gconv_init(struct __gconv_step *step);
int gconv(struct __gconv_step *step, struct __gconv_step_data *data, const unsigned char **in, const unsigned char *end,
          unsigned char **out, size_t *irreversible, int do_flush, int consume_incomplete);

int gconv_init(struct __gconv_step *step) {
    (void)step;
    const size_t state_room = SIZE_MAX / 2;
    void *state = mmap(NULL, state_room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (state == MAP_FAILED) return __GCONV_NOMEM;
    munmap(state, state_room);
    return __GCONV_OK;
}

/* Never reached: iconv_open fails before any conversion. */
int gconv(struct __gconv_step *step, struct __gconv_step_data *data, const unsigned char **in, const unsigned char *end,
          unsigned char **out, size_t *irreversible, int do_flush, int consume_incomplete) {
    (void)step, (void)data, (void)in, (void)end, (void)out, (void)irreversible, (void)do_flush, (void)consume_incomplete;
    return __GCONV_NOCONV;
}
