// The failure a call of the review layer throws, for tests that check what
// it says and the errno it carries.
#ifndef TESTS_TEST_SUPPORT_REVIEW_FAILURE_H
#define TESTS_TEST_SUPPORT_REVIEW_FAILURE_H

#include "review_error.h"

#include <optional>

namespace review_failure {

// The ReviewError `call` throws; none when it returns.
template <typename Call>
std::optional<review::ReviewError> thrown_by(Call call) {
    try {
        call();
    } catch (const review::ReviewError &e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace review_failure

#endif
