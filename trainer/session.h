// The trainer's one open word table and the order of a question's choices,
// held once for the process as `demo` and `dig`. Every step of the dialogue
// reaches them through table() and choice_order() alone, so that the steps
// can be reused by another program that links them (a typed-answer drill):
// it opens its table into table() and asks the steps it needs, and this is
// the one place that would change should the state move. The tests that
// drive the dialogue in-process open `demo` and read `dig` directly.
#ifndef TRAINER_SESSION_H
#define TRAINER_SESSION_H

#include "dbf.h"

#include <cstdint>

extern DBF demo;        // the table "data.d", open for the life of the process
extern int16_t dig[5];  // dig[i]: the answer slot shown at position i of a question

namespace session {

// The open table the dialogue works on: `demo`.
DBF *table();

// The order of the choices of the question asked: `dig`, five slots.
int16_t *choice_order();

}  // namespace session

#endif
