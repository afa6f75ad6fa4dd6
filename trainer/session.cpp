// The one definition of the open table and the choice order, and their accessors.
#include "session.h"

DBF demo;
int16_t dig[5];

namespace session {

DBF *table() { return &demo; }

int16_t *choice_order() { return dig; }

}  // namespace session
