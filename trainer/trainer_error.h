// How the trainer reports a failure: one exception type, whose what() is the
// whole message a person sees, after "trainer: " on standard error ("data.d:
// Permission denied"). The program entry and run_trainer say it; no failure
// passes through errno between the trainer's functions.
#ifndef TRAINER_TRAINER_ERROR_H
#define TRAINER_TRAINER_ERROR_H

#include <stdexcept>

class TrainerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

#endif
