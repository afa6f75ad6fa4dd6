// The seed of a random review test: REVIEW_SEED when it is set, so that a
// failing run can be replayed, otherwise a fresh one. Every test that draws
// from it prints it.
#ifndef TESTS_REVIEW_REVIEW_SEED_H
#define TESTS_REVIEW_REVIEW_SEED_H

#include <cstdint>
#include <cstdlib>
#include <random>

inline uint64_t review_seed() {
    if (const char *given = std::getenv("REVIEW_SEED")) return std::strtoull(given, nullptr, 10);
    return std::random_device{}();
}

#endif
