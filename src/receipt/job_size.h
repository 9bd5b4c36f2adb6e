#pragma once

#include <cstddef>
#include <string>

#include "receipt/receipt_error.h"

namespace vellora {

// Largest composed job. A real receipt, logos included, stays far below; a
// request that repeats a large text (a separator's `char` is printed
// max_width times) must not grow the buffer without end.
inline constexpr std::size_t MAX_JOB_BYTES = std::size_t{16} << 20;

// A job that would pass MAX_JOB_BYTES. The section loop lets it through, so
// the whole composition fails rather than one section.
class JobTooLarge : public ReceiptError {
public:
    JobTooLarge();
};

// Throws JobTooLarge when `extra` more bytes would take the job past the bound.
inline void ensure_job_room(const std::string& commands, std::size_t extra) {
    if (extra > MAX_JOB_BYTES || commands.size() > MAX_JOB_BYTES - extra) throw JobTooLarge();
}

}  // namespace vellora
