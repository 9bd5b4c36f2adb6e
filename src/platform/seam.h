#pragma once

#include <atomic>
#include <memory>

namespace vellora::platform {

// Each seam has one process-wide implementation, the system's own unless a
// test put a double in its place.
template <class Seam>
struct SeamReplacement {
    static inline std::atomic<Seam*> current{nullptr};
};

template <class Seam>
Seam& current_seam(std::unique_ptr<Seam> (*make_system)()) {
    if (Seam* replacement = SeamReplacement<Seam>::current.load()) return *replacement;
    static const std::unique_ptr<Seam> system = make_system();
    return *system;
}

// Puts a double in the seam's place while it lives.
template <class Seam>
class ScopedSeamOverride {
public:
    explicit ScopedSeamOverride(Seam& replacement) : previous_(SeamReplacement<Seam>::current.exchange(&replacement)) {}
    ~ScopedSeamOverride() { SeamReplacement<Seam>::current.store(previous_); }
    ScopedSeamOverride(const ScopedSeamOverride&) = delete;
    ScopedSeamOverride& operator=(const ScopedSeamOverride&) = delete;

private:
    Seam* previous_;
};

}  // namespace vellora::platform
