#pragma once

#include <stdexcept>
#include <string>

namespace vellora {

// A receipt that cannot be composed. The text is French: the print routes
// hand it to the caller as it is.
class ReceiptError : public std::runtime_error {
public:
    explicit ReceiptError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vellora
