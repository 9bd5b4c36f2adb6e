#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vellora::testing {

// Reads a job byte by byte; a command whose arguments run past the end gets
// nothing back, and the reader reports it cut off.
class ByteCursor {
public:
    explicit ByteCursor(std::string_view bytes) : bytes_(bytes) {}

    bool done() const { return at_ >= bytes_.size(); }
    std::size_t offset() const { return at_; }
    unsigned char next() { return static_cast<unsigned char>(bytes_[at_++]); }
    std::optional<unsigned char> peek() const {
        if (done()) return std::nullopt;
        return static_cast<unsigned char>(bytes_[at_]);
    }
    // The next n bytes, or nothing (and the cursor at the end) when fewer are left.
    std::optional<std::string_view> take(std::size_t n) {
        if (bytes_.size() - at_ < n) {
            at_ = bytes_.size();
            return std::nullopt;
        }
        const std::string_view taken = bytes_.substr(at_, n);
        at_ += n;
        return taken;
    }
    std::optional<unsigned char> byte() {
        if (done()) return std::nullopt;
        return next();
    }
    // The bytes up to `end` (not included), the end byte consumed; nothing
    // when it never comes.
    std::optional<std::string_view> until(char end) {
        const std::size_t found = bytes_.find(end, at_);
        if (found == std::string_view::npos) {
            at_ = bytes_.size();
            return std::nullopt;
        }
        const std::string_view taken = bytes_.substr(at_, found - at_);
        at_ = found + 1;
        return taken;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace vellora::testing
