// How the review layer reports a failure: one exception type, whose what()
// is the whole message a person sees ("data.log.d: cannot read: Input/output
// error"). It keeps apart the file the failure concerns, what went wrong
// with it, and the errno behind it, for a caller that words the failure in
// its own context or must tell reasons apart (ENOENT, ENOSPC, EINVAL for a
// file that is no log).
#ifndef REVIEW_REVIEW_ERROR_H
#define REVIEW_REVIEW_ERROR_H

#include <stdexcept>
#include <string>

namespace review {

class ReviewError : public std::runtime_error {
public:
    // A failure concerning the file `file` (none: empty), said as `reason`,
    // from the errno `error` (0 for one that no system call gave).
    ReviewError(const std::string &file, const std::string &reason, int error = 0)
        : std::runtime_error(file.empty() ? reason : file + ": " + reason), file_(file), reason_(reason), error_(error) {}

    const std::string &file() const { return file_; }
    // The message without the file it concerns.
    const std::string &reason() const { return reason_; }
    // The errno of the failure; 0 when no system call gave one.
    int error() const { return error_; }

private:
    std::string file_;
    std::string reason_;
    int error_;
};

}  // namespace review

#endif
